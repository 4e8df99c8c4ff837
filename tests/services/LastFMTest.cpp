/*
 * Tests the TLastFM client against the fake. Each API method name under "/2.0/" is routed for both
 * GET and POST. The tests check exact query strings (parameter order, percent-encoding, leaving
 * out empty values), md5 signatures, multipart form bodies for removal, how error replies map to
 * return codes or exceptions, the choice and decoding of image addresses, and that nothing is sent
 * without keys. Parsed replies are read back through TJsonObject accessors on the client's result
 * members, such as Info, Similar and Session.
 */
#include "ImageBytes.h"
#include "ServiceTestBase.h"

#include "services/LastFM.h"
#include "services/ServiceErrors.h"
#include "support/HttpClient.h"

#include <QJsonDocument>

namespace {

// The expected api_sig values below are computed over these exact strings, so changing any of them
// invalidates those assertions.
const QString Key = "0123456789abcdef0123456789abcdef";
const QString Secret = "fedcba9876543210fedcba9876543210";
const QString SessionKey = "sessionkey0123";

// Routes one API method of "/2.0/" to a reply.
void Method(TFakeService &fake, const QString &method, const TFakeReply &reply)
{
    // Both verbs are routed because signed calls are POSTed and reads use GET. The "method" filter
    // still works for POSTs because the method name stays in the query string.
    fake.Route("GET", "/2.0/", reply, {{"method", method}});
    fake.Route("POST", "/2.0/", reply, {{"method", method}});
}

TFakeReply Json(const QByteArray &body, int status = 200)
{
    return TFakeReply::Text(body, status, "application/json");
}

TJsonObject Doc(const QByteArray &json)
{
    // Invalid JSON gives a null document, whose object() is empty, so Doc never throws.
    return TJsonObject(QJsonDocument::fromJson(json).object());
}

} // namespace

class LastFMTest : public TServiceTest {
protected:
    TLastFM LastFM{Key, Secret};
};

TEST_F(LastFMTest, ArtistInfoSendsOnlyGivenParameters)
{
    Method(Fake, "artist.getinfo", TFakeReply::Fixture("lastfm/artist.getInfo.json"));
    // The empty mbid is left out of the query entirely; a result of 0 means success.
    EXPECT_EQ(LastFM.Artist.GetInfo("Земфира", QString(), "ru"), 0);

    const TFakeRequest r = Fake.LastRequest();
    EXPECT_EQ(r.RawQuery, "method=artist.getinfo&api_key=" + Key
                              + "&format=json&artist=%D0%97%D0%B5%D0%BC%D1%84%D0%B8%D1%80%D0%B0&lang=ru");
    EXPECT_EQ(r.Header("User-Agent"), ExpectedUserAgent());
    // The name comes from the fixture and differs from the artist asked for; the client stores the
    // reply as given.
    EXPECT_EQ(LastFM.Artist.Info.Obj("artist").Str("name"), "Frightened Rabbit");
}

TEST_F(LastFMTest, SimilarArtistsLimitAndValuesWithReservedCharacters)
{
    Method(Fake, "artist.getsimilar", TFakeReply::Fixture("lastfm/artist.getSimilar.json"));
    // The third argument is autocorrect and the empty fourth (limit) is omitted. Param decodes, so
    // the exact round trip shows that the apostrophe, "&" and "+" were escaped.
    EXPECT_EQ(LastFM.Artist.GetSimilar("Guns N' Roses & Slash+", QString(), "1"), 0);
    EXPECT_FALSE(Fake.LastRequest().HasParam("limit"));
    EXPECT_EQ(Fake.LastRequest().Param("artist"), "Guns N' Roses & Slash+");
    EXPECT_EQ(Fake.LastRequest().Param("autocorrect"), "1");

    // Here autocorrect is empty and so omitted, while mbid and limit follow the artist in argument
    // order.
    LastFM.Artist.GetSimilar("Slash", "some-mbid", QString(), "10");
    EXPECT_TRUE(Fake.LastRequest().RawQuery.endsWith("&artist=Slash&mbid=some-mbid&limit=10"));
    EXPECT_EQ(LastFM.Artist.Similar.Obj("similarartists").Arr("artist").Obj(0).Str("name"), "Slash");
}

TEST_F(LastFMTest, ErrorReplies)
{
    const struct {
        TFakeReply Reply;
        int Code; // -1: raises
    } cases[] = {
        {TFakeReply::Fixture("lastfm/error-6-artist-not-found.json"), 6},
        // Sent with an error status: the code still comes back.
        {TFakeReply::Fixture("lastfm/error-http400-invalid-method.json", 400), 3},
        // This capture starts with a byte order mark.
        {TFakeReply::Fixture("lastfm/error-4-bad-auth.json", 403), 4},
        {TFakeReply::Text("<html>Bad Gateway</html>", 502), -1},
        {Json("{\"artist\": "), -1},
    };
    for (const auto &c : cases) {
        Method(Fake, "artist.getinfo", c.Reply);
        if (c.Code >= 0) {
            // GetInfo returns the code from the JSON body even when the HTTP status is 400 or 403.
            EXPECT_EQ(LastFM.Artist.GetInfo("x"), c.Code) << c.Reply.Body.constData();
        } else {
            // A non-JSON body or truncated JSON cannot yield a code and throws instead.
            EXPECT_THROW(LastFM.Artist.GetInfo("x"), EError) << c.Reply.Body.constData();
        }
    }
    // An error status with a non-JSON body throws the narrower EHttpStatusError, which carries the
    // status.
    Method(Fake, "artist.getinfo", TFakeReply::Text("down", 503));
    try {
        LastFM.Artist.GetInfo("x");
        ADD_FAILURE() << "no exception";
    } catch (const EHttpStatusError &e) {
        EXPECT_EQ(e.Status(), 503);
    }
}

TEST_F(LastFMTest, LookupRaisesTheServiceError)
{
    Method(Fake, "chart.getTopArtists", TFakeReply::Fixture("lastfm/chart.getTopArtists.json"));
    // Chart calls return the parsed object instead of a code, with page and then limit in the
    // query.
    const TJsonObject chart = LastFM.Chart.GetTopArtists(2, 10);
    EXPECT_EQ(Fake.LastRequest().RawQuery, "method=chart.getTopArtists&api_key=" + Key + "&format=json&page=2&limit=10");
    EXPECT_EQ(chart.Obj("artists").Arr("artist").Obj(0).Str("name"), "Arctic Monkeys");

    Method(Fake, "chart.getTopTracks", TFakeReply::Fixture("lastfm/chart.getTopTracks.json"));
    EXPECT_TRUE(LastFM.Chart.GetTopTracks(1, 5).Has("tracks"));

    // Unlike GetInfo, an error reply to Search throws ELastFMException carrying the code and
    // message.
    Method(Fake, "artist.search", TFakeReply::Fixture("lastfm/error-http400-invalid-method.json", 400));
    try {
        LastFM.Artist.Search("Кино", 1, 30);
        ADD_FAILURE() << "no exception";
    } catch (const ELastFMException &e) {
        EXPECT_EQ(e.ErrorCode(), 3);
        EXPECT_EQ(e.Message(), "Invalid Method - No method with that name in this package");
    }
    EXPECT_EQ(Fake.LastRequest().RawQuery,
              "method=artist.search&api_key=" + Key + "&format=json&artist=%D0%9A%D0%B8%D0%BD%D0%BE&page=1&limit=30");
}

TEST_F(LastFMTest, AlbumInfoAndImageAddresses)
{
    Method(Fake, "album.getinfo", TFakeReply::Fixture("lastfm/album.getInfo.json"));
    // With autocorrect true, "autocorrect=1" comes after format; the album's spaces are sent as
    // %20.
    EXPECT_TRUE(LastFM.Album.GetInfo("Madonna", "Ray of Light", true));
    EXPECT_EQ(Fake.LastRequest().RawQuery,
              "method=album.getinfo&api_key=" + Key + "&artist=Madonna&album=Ray%20of%20Light&format=json&autocorrect=1");
    EXPECT_EQ(LastFM.Album.ImageURL(lfisExtralarge), "http://userserve-ak.last.fm/serve/300x300/37498173.png");
    EXPECT_EQ(LastFM.Album.ImageURL(lfisMega), "http://userserve-ak.last.fm/serve/_/37498173/Ray+of+Light.png");

    // The one-argument form sends its value as mbid.
    EXPECT_TRUE(LastFM.Album.GetInfo("ddb3168d-66a9-4b2d-af02-05278da8a23d"));
    EXPECT_EQ(Fake.LastRequest().RawQuery,
              "method=album.getinfo&api_key=" + Key + "&mbid=ddb3168d-66a9-4b2d-af02-05278da8a23d&format=json");

    Method(Fake, "album.getinfo", TFakeReply::Fixture("lastfm/error-6-album-not-found.json"));
    // An error reply returns false, a false autocorrect is omitted, and no image address is left
    // afterwards.
    EXPECT_FALSE(LastFM.Album.GetInfo("Кино", "Нет такого", false));
    EXPECT_FALSE(Fake.LastRequest().HasParam("autocorrect"));
    EXPECT_EQ(LastFM.Album.ImageURL(lfisLarge), "");

    // The last entry of a size wins; an album without images has no address.
    LastFM.Album.Document = Doc(R"({"album":{"image":[{"size":"large","#text":"a"},{"size":"small","#text":"b"},
                                                        {"size":"large","#text":"c"}]}})");
    // Worked case: the two "large" entries hold "a" and "c", and the later "c" is returned.
    EXPECT_EQ(LastFM.Album.ImageURL(lfisLarge), "c");
    EXPECT_EQ(LastFM.Album.ImageURL(lfisMega), "");
    LastFM.Album.Document = Doc(R"({"album":{"name":"x"}})");
    EXPECT_EQ(LastFM.Album.ImageURL(lfisLarge), "");
}

TEST_F(LastFMTest, ImagePictureDecodesByExtension)
{
    Fake.Route("GET", "/i/cover.png", TFakeReply::Text(EncodedImage(30, 20, "PNG"), 200, "image/png"));
    Fake.Route("GET", "/i/cover.jpg", TFakeReply::Text(EncodedImage(16, 8, "JPEG"), 200, "image/jpeg"));
    // The upper-case extension still decodes; the reported format is lower-cased to "gif".
    Fake.Route("GET", "/i/cover.GIF", TFakeReply::Text(TinyGif(), 200, "image/gif"));
    // The body is not real WebP data; the expected error comes from the extension.
    Fake.Route("GET", "/i/cover.webp", TFakeReply::Text("RIFF....WEBP", 200, "image/webp"));
    // An empty body returns false and leaves the picture null, whose size is 0x0.
    Fake.Route("GET", "/i/empty.png", TFakeReply::Text(""));
    const struct {
        QString Path;
        bool Result;
        QString Format;
        QSize Size;
        QString Error;
    } cases[] = {
        {"/i/cover.png", true, "png", {30, 20}, ""},
        {"/i/cover.jpg", true, "jpg", {16, 8}, ""},
        {"/i/cover.GIF", true, "gif", {1, 1}, ""},
        {"/i/cover.webp", false, "", {}, ".webp - not support"},
        {"/i/empty.png", false, "", {0, 0}, ""},
    };
    for (const auto &c : cases) {
        // Points the extralarge image of a fresh document at the case's route on the fake.
        LastFM.Album.Document = Doc(R"({"album":{"image":[{"size":"extralarge","#text":")" + (Fake.BaseUrl() + c.Path).toUtf8()
                                    + R"("}]}})");
        QImage picture;
        QString format;
        if (!c.Error.isEmpty()) {
            try {
                LastFM.Album.ImagePicture(lfisExtralarge, picture, format);
                ADD_FAILURE() << c.Path.toStdString();
            } catch (const EError &e) {
                EXPECT_EQ(e.Message(), c.Error);
            }
            continue;
        }
        EXPECT_EQ(LastFM.Album.ImagePicture(lfisExtralarge, picture, format), c.Result) << c.Path.toStdString();
        EXPECT_EQ(format, c.Format);
        EXPECT_EQ(picture.size(), c.Size);
    }
    QImage picture;
    QString format;
    EXPECT_FALSE(LastFM.Album.ImagePicture(lfisSmall, picture, format)); // no address: no request
}

TEST_F(LastFMTest, SignInTokenSessionAndPage)
{
    Method(Fake, "auth.gettoken", TFakeReply::Fixture("lastfm/auth.getToken.json"));
    // The token is returned as a string; the query below carries no signature.
    EXPECT_EQ(LastFM.Auth.GetToken(), "CENSORED");
    EXPECT_EQ(Fake.LastRequest().RawQuery, "method=auth.gettoken&api_key=" + Key + "&format=json");

    // Returns an address built on the lastfm base with the key and token.
    EXPECT_EQ(LastFM.Auth.RequestAuthorizationFromUser("tok123", false),
              Fake.BaseUrl() + "/api/auth/?api_key=" + Key + "&token=tok123");

    Method(Fake, "auth.getSession", TFakeReply::Fixture("lastfm/auth.getSession.json"));
    EXPECT_EQ(LastFM.Auth.GetSession("tok123"), 0);
    // md5("api_key" K "method" "auth.getSession" "token" "tok123" secret), computed with Python's hashlib.
    EXPECT_EQ(Fake.LastRequest().RawQuery, "method=auth.getSession&api_key=" + Key
                                               + "&token=tok123&api_sig=b8da2c569b13d8d2be0dac3ec8b298eb&format=json");
    // The session reply is kept on Auth.Session for later reads.
    EXPECT_EQ(LastFM.Auth.Session.Obj("session").Str("name"), "Zaratoustre");

    Method(Fake, "auth.gettoken", TFakeReply::Fixture("lastfm/error-http400-invalid-method.json", 400));
    // A failed token request throws rather than returning an empty token.
    EXPECT_THROW(LastFM.Auth.GetToken(), ELastFMException);
}

TEST_F(LastFMTest, LibraryArtistsAndRemoval)
{
    Method(Fake, "library.getArtists", TFakeReply::Fixture("lastfm/library.getArtists.json"));
    EXPECT_EQ(LastFM.Lib.GetArtists("Пользователь", 50, 2), 0);
    // Here format comes before api_key, and the order is user, limit, page.
    EXPECT_EQ(Fake.LastRequest().RawQuery, "method=library.getArtists&format=json&api_key=" + Key
                                               + "&user=%D0%9F%D0%BE%D0%BB%D1%8C%D0%B7%D0%BE%D0%B2%D0%B0%D1%82%D0%B5%D0%BB%D1%8C&limit=50&page=2");
    EXPECT_EQ(LastFM.Lib.Artists.Obj("artists").Obj("@attr").Int("totalPages"), 129);

    // Removal is POSTed as multipart form data: only method and format stay in the query, and the
    // artist, key, session key and signature travel as form fields.
    Method(Fake, "library.removeArtist", Json("{}"));
    EXPECT_EQ(LastFM.Lib.RemoveArtist("Кино", SessionKey), 0);
    const TFakeRequest r = Fake.LastRequest();
    EXPECT_EQ(r.Method, "POST");
    EXPECT_EQ(r.RawQuery, "method=library.removeArtist&format=json");
    EXPECT_TRUE(r.Header("Content-Type").startsWith("multipart/form-data; boundary="));
    EXPECT_EQ(r.FormField("artist"), QString("Кино").toUtf8());
    EXPECT_EQ(r.FormField("api_key"), Key.toUtf8());
    EXPECT_EQ(r.FormField("sk"), SessionKey.toUtf8());
    // md5 over api_key, artist, method, sk in name order, then the secret (Python's hashlib).
    EXPECT_EQ(r.FormField("api_sig"), "653f6f85876ee527d5dcb9afccf175ab");
}

TEST_F(LastFMTest, NowPlayingIsSignedOverEverySentParameter)
{
    Method(Fake, "track.updateNowPlaying", TFakeReply::Fixture("lastfm/track.updateNowPlaying.json"));
    TLastFMTrackUpdateNowPlaying p;
    p.artist = "Кино";
    p.track = "Группа крови";
    p.album = "Группа крови";
    p.trackNumber = "1";
    p.duration = 285;
    p.albumArtist = "Кино";
    EXPECT_EQ(LastFM.Track.UpdateNowPlaying(p, SessionKey), 0);

    const TFakeRequest r = Fake.LastRequest();
    EXPECT_EQ(r.Method, "POST");
    // Unlike removal, now-playing is POSTed with an empty body and every parameter in the query.
    EXPECT_TRUE(r.Body.isEmpty());
    // Sent order: method and format, the required fields, key and session key, the optional
    // fields, and api_sig last.
    const QStringList names{"method", "format", "artist", "track", "api_key", "sk", "album", "trackNumber",
                            "duration", "albumArtist", "api_sig"};
    QStringList sent;
    for (const auto &q : r.Query)
        sent.append(q.first);
    EXPECT_EQ(sent, names);
    EXPECT_EQ(r.Param("track"), "Группа крови");
    // md5 of the parameters in name order (album before albumArtist, track before trackNumber), then
    // the secret; computed with Python's hashlib over sorted(params).
    EXPECT_EQ(r.Param("api_sig"), "ac5ea60027e4353d8e01a0f837898e23");
    EXPECT_EQ(LastFM.Track.UpdateNowPlayingResponse.Obj("nowplaying").Obj("track").Str("#text"), "Hells Bells");

    // A zero duration and an empty album are omitted from the request and so from the signature
    // too.
    p.duration = 0;
    p.album.clear();
    LastFM.Track.UpdateNowPlaying(p, SessionKey);
    EXPECT_FALSE(Fake.LastRequest().HasParam("duration"));
    EXPECT_FALSE(Fake.LastRequest().HasParam("album"));
}

TEST_F(LastFMTest, ScrobbleBatch)
{
    Method(Fake, "track.scrobble", TFakeReply::Fixture("lastfm/track.scrobble.json"));
    TLastFMTrackScrobbleRecords records(2);
    records[0].artist = "Кино";
    records[0].track = "Кукушка";
    records[0].timestamp = "1450000000";
    records[0].album = "Чёрный альбом";
    records[0].albumArtist = "Кино";
    records[0].trackNumber = "3";
    records[0].duration = 402;
    records[1].artist = "AC/DC";
    records[1].track = "Hells Bells";
    records[1].timestamp = "1450000400";
    EXPECT_EQ(LastFM.Track.Scrobble(records, SessionKey), 0);

    const TFakeRequest r = Fake.LastRequest();
    EXPECT_TRUE(r.RawQuery.startsWith("method=track.scrobble&format=json&artist[0]=%D0%9A%D0%B8%D0%BD%D0%BE&track[0]="));
    EXPECT_EQ(r.Param("albumArtist[0]"), "Кино");
    EXPECT_EQ(r.Param("duration[0]"), "402");
    // The second record has no duration, so no duration[1] is sent.
    EXPECT_FALSE(r.HasParam("duration[1]"));
    EXPECT_EQ(r.Param("artist[1]"), "AC/DC");
    // md5 over the 13 parameters in name order ("albumArtist[0]" before "album[0]"), then the secret;
    // computed with Python's hashlib over sorted(params).
    EXPECT_EQ(r.Param("api_sig"), "ee446d4f49b04075fec0086c6bde205d");
    EXPECT_EQ(LastFM.Track.ScrobbleResponse.Obj("scrobbles").Obj("@attr").Str("accepted"), "1");

    // 60 records, but a single request carries indices 0 to 49 only.
    TLastFMTrackScrobbleRecords many(60);
    for (int i = 0; i < many.size(); ++i) {
        many[i].artist = QString("A%1").arg(i);
        many[i].track = "T";
        many[i].timestamp = "1";
    }
    LastFM.Track.Scrobble(many, SessionKey);
    EXPECT_TRUE(Fake.LastRequest().HasParam("artist[49]"));
    EXPECT_FALSE(Fake.LastRequest().HasParam("artist[50]"));
}

TEST_F(LastFMTest, UserArtistTracks)
{
    // The reply's "track" is a single object rather than an array, read with Obj below.
    Method(Fake, "user.getArtistTracks", Json(R"({"artisttracks":{"track":{"name":"Кукушка","mbid":""}}})"));
    EXPECT_EQ(LastFM.User.GetArtistTracks("rj", "Кино", 50, 1), 0);
    EXPECT_EQ(Fake.LastRequest().RawQuery,
              "method=user.getArtistTracks&api_key=" + Key + "&format=json&user=rj&artist=%D0%9A%D0%B8%D0%BD%D0%BE&limit=50&page=1");
    EXPECT_EQ(LastFM.User.ArtistTracks.Obj("artisttracks").Obj("track").Str("name"), "Кукушка");
    // The optional start and end timestamps go last in the query.
    LastFM.User.GetArtistTracks("rj", "Кино", 50, 1, "100", "200");
    EXPECT_TRUE(Fake.LastRequest().RawQuery.endsWith("&startTimestamp=100&endTimestamp=200"));
}

TEST_F(LastFMTest, WithoutKeysNothingIsSent)
{
    TLastFM noKey{QString(), QString()};
    TLastFM noSecret{Key, QString()};
    TLastFMTrackUpdateNowPlaying p;
    const std::function<void()> calls[] = {
        [&] { noKey.Artist.GetInfo("x"); },
        [&] { noKey.Artist.GetSimilar("x"); },
        [&] { noKey.Artist.Search("x", 1, 1); },
        [&] { noKey.Album.GetInfo("mbid"); },
        [&] { noKey.Album.GetInfo("a", "b", false); },
        [&] { noKey.Auth.GetToken(); },
        [&] { noKey.Auth.RequestAuthorizationFromUser("t", false); },
        [&] { noKey.Lib.GetArtists("u", 1, 1); },
        [&] { noKey.User.GetArtistTracks("u", "a", 1, 1); },
        [&] { noKey.Chart.GetTopArtists(1, 1); },
        [&] { noKey.Chart.GetTopTracks(1, 1); },
        [&] { noSecret.Auth.GetSession("t"); },
        [&] { noSecret.Lib.RemoveArtist("a", SessionKey); },
        [&] { noSecret.Track.UpdateNowPlaying(p, SessionKey); },
        [&] { noSecret.Track.Scrobble({}, SessionKey); },
    };
    for (const auto &call : calls)
        EXPECT_THROW(call(), ENotConfigured);
    // Every call threw before sending, so the fake saw nothing.
    EXPECT_EQ(Fake.RequestCount(), 0);
    EXPECT_FALSE(noKey.IsConfigured());
    EXPECT_TRUE(TLastFM(Key, Secret).IsConfigured());
}

TEST_F(LastFMTest, TransportErrorsCarryNoSecret)
{
    TEndpointsScope dead("lastfm", DeadBase());
    TLastFMTrackUpdateNowPlaying p;
    p.artist = "a";
    p.track = "b";
    const std::function<void()> calls[] = {
        [&] { LastFM.Auth.GetSession("tok123secret"); },
        [&] { LastFM.Track.UpdateNowPlaying(p, SessionKey); },
        [&] { LastFM.Artist.GetInfo("x"); },
    };
    for (const auto &call : calls) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const EHttpError &e) {
            EXPECT_FALSE(e.Message().contains(Key)) << e.what();
            EXPECT_FALSE(e.Message().contains(SessionKey)) << e.what();
            EXPECT_FALSE(e.Message().contains("tok123secret")) << e.what();
            // "api_sig=" may appear in the message only in its masked form.
            EXPECT_FALSE(e.Message().contains("api_sig=") && !e.Message().contains("api_sig=***")) << e.what();
        }
    }
    try {
        LastFM.Auth.GetSession("tok123secret");
    } catch (const EHttpError &e) {
        // The address is still named, with the secrets masked.
        EXPECT_TRUE(e.Message().contains("method=auth.getSession&api_key=***&token=***&api_sig=***")) << e.what();
    }
}

TEST(LastFMImageURL, TheFirstPreferredSizeThatHasAPictureWins)
{
    // Entries include an empty and a null address, a size with no address, and an address with no
    // size.
    const QByteArray images = R"({"artist":{"image":[{"#text":"s.png","size":"small"},{"#text":"l.png","size":"large"},
        {"#text":"","size":"extralarge"},{"#text":null,"size":"mega"},{"size":"mega"},{"#text":"x.png"}]}})";
    const struct {
        QByteArray Reply;
        std::initializer_list<TLastFMImageSize> Sizes;
        QString Url;
    } cases[] = {
        {images, {lfisMega, lfisExtralarge, lfisLarge}, "l.png"}, // empty and missing addresses fall through
        {images, {lfisSmall, lfisLarge}, "s.png"},
        {images, {lfisMega}, ""},
        {R"({"artist":{"name":"A"}})", {lfisLarge}, ""},
        {R"({"artist":{"image":null}})", {lfisLarge}, ""},
        {R"({"error":6,"message":"The artist you supplied could not be found"})", {lfisLarge}, ""},
    };
    // Sizes are tried in the caller's order, not the array order, and the first with a non-empty
    // address wins: {small, large} gives "s.png".
    for (const auto &c : cases)
        EXPECT_EQ(LastFMImageURL(ParseJsonObject(c.Reply), "artist", c.Sizes), c.Url) << c.Reply.toStdString();
}
