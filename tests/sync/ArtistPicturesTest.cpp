/*
 * Drives the download queue and the artist info lookups against a fake HTTP service that the
 * fixture routes by method, path and query. Picture items are queued as Download rows, and the
 * queue drains them on its worker. Results show up as files under the image folders, rows in
 * ArtistWebInfo and PicturePlaceholder, view calls and log lines, and tests also check which
 * requests were made. The cache installed in the constructor keeps answers, "nothing found"
 * included, so repeated lookups make fewer requests or none.
 */
#include "SyncTestSupport.h"

#include "services/ArtistInfoLookup.h"
#include "storage/ArtistInfoCache.h"
#include "support/Paths.h"
#include "support/ServiceKeys.h"
#include "sync/DownloadQueue.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>
#include <QFile>
#include <QImage>

// Artist pictures and biographies without any key: Wikidata's Commons image through the MusicBrainz
// artist's links, then Deezer's exact name; placeholders refused; every answer kept in the library.

namespace {

// MusicBrainz ids used in the paths of the fake routes and as the mbid of artist rows.
const QString Beatles = "b10bbbfc-cf9e-42e0-be17-e2c3e1d2600d";
const QString Nirvana = "5b11f4ce-a62d-471e-81fc-a69a8278c7da";

// Encodes a solid square as JPEG; the same color and size give the same bytes, so tests compare
// stored files with a fresh encoding.
QByteArray Jpeg(QColor color, int side = 40)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// A fake reply with a JSON content type and status 200 unless one is given.
TFakeReply Json(const QByteArray &body, int status = 200)
{
    return TFakeReply::Text(body, status, "application/json");
}

class ArtistPicturesTest : public TSyncFixture {
protected:
    // The default routes give the first id a Wikidata link whose image is served at width 500, and
    // make every Deezer search answer empty. Tests add or replace routes as they need.
    ArtistPicturesTest()
    {
        InstallArtistInfoCache(std::make_shared<TArtistInfoCache>(DB->DatabasePath()));
        // The Beatles' MusicBrainz links name their Wikidata item, whose image is on Commons.
        Fake.Route("GET", "/ws/2/artist/" + Beatles,
                   Json(R"({"id":"b10bbbfc-cf9e-42e0-be17-e2c3e1d2600d","relations":[{"type":"wikidata","ended":false,)"
                        R"("url":{"resource":"https://www.wikidata.org/wiki/Q1299"}}]})"));
        Fake.Fixture("GET", "/wiki/Special:EntityData/Q1299.json", "wikidata/entitydata-Q1299-the-beatles-P18-enwiki-ruwiki.json");
        Fake.Route("GET", "/wiki/Special:FilePath/The_Fabs.JPG", TFakeReply::Text(Jpeg(Qt::blue), 200, "image/jpeg"),
                   {{"width", "500"}});
        // Deezer knows nobody unless a test says so.
        Fake.Fixture("GET", "/search/artist", "deezer/search-artist-no-results.json");
    }
    // Removes the cache so the next test starts without one.
    ~ArtistPicturesTest() override { InstallArtistInfoCache(nullptr); }

    int AddArtist(const QString &name, const QString &mbid)
    {
        Exec(QStringLiteral("INSERT INTO Artist (name, mbid) VALUES ('%1', '%2')").arg(name, mbid));
        // The new artist's id is read back as the largest id in the table.
        return Scalar("SELECT max(id) FROM Artist").toInt();
    }
    void DrainPictures(const QList<int> &artists, const QString &lastFMKey = {})
    {
        // Each artist is queued as a Download row of type 0, while the album tests use type 1.
        for (int id : artists)
            Exec(QStringLiteral("INSERT INTO Download (id_type, value) VALUES (0, '%1')").arg(id));
        TSyncContext context = Context();
        context.LastFMApiKey = lastFMKey;
        // The queue runs with the fixture's context, with a Last.fm key only when a test passes
        // one, and WaitIdle gives it 30 seconds to empty. An ASSERT here leaves only this helper,
        // so the caller's checks still run.
        TDownloadQueue queue(context);
        queue.Start();
        ASSERT_TRUE(queue.WaitIdle(30000));
    }
    QByteArray Stored(int id, const char *ext = ".jpg")
    {
        // Reads the stored picture named by artist id and extension, or gives empty bytes when
        // there is no such file.
        QFile file(Paths().ArtistImageFolder + QString::number(id) + QLatin1String(ext));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The Deezer search reply with its picture addresses on the fake.
    void DeezerFixture()
    {
        QByteArray reply = TFakeService::ReadFixture("deezer/search-artist-daft-punk.json");
        // Rewrites the picture host in the captured reply, with slashes escaped as the JSON writes
        // them, so the picture downloads go to the fake.
        reply.replace("https:\\/\\/e-cdns-images.dzcdn.net", Fake.BaseUrl().toUtf8().replace("/", "\\/"));
        Fake.Route("GET", "/search/artist", Json(reply));
    }
    QStringList RequestPaths() const
    {
        // Paths of all requests the fake received, in order.
        QStringList paths;
        for (const TFakeRequest &r : Fake.Requests())
            paths << r.Path;
        return paths;
    }
};

} // namespace

TEST_F(ArtistPicturesTest, WithoutKeysTheWikidataImageIsStoredAndAskedOncePerArtist)
{
    const int beatles = AddArtist("The Beatles", Beatles);
    DrainPictures({beatles});
    EXPECT_EQ(Stored(beatles), Jpeg(Qt::blue));
    // Exactly three requests are made: the MusicBrainz lookup, the Wikidata entity and the Commons
    // file.
    EXPECT_EQ(RequestPaths(), (QStringList{"/ws/2/artist/" + Beatles, "/wiki/Special:EntityData/Q1299.json",
                                     "/wiki/Special:FilePath/The_Fabs.JPG"}))
        << "no Last.fm request without its key, no Deezer request once a picture is found";
    // The view is told that this artist's picture changed.
    EXPECT_TRUE(Views.Calls().contains(QStringLiteral("ArtistImageChanged %1").arg(beatles)));
    // ArtistWebInfo keeps the item id, the image file name and the picture source.
    EXPECT_EQ(Scalar("SELECT wikidata || ' ' || wikidata_image || ' ' || picture_source FROM ArtistWebInfo").toString(),
              "Q1299 The Fabs.JPG Wikimedia Commons");

    // Shown again (a tile of a search, the picture queued again): the kept address, one request.
    Fake.ClearRequests();
    // A direct lookup uses the kept file name, so only the picture itself is requested.
    const TArtistPicture again = LookupArtistPicture("The Beatles", Beatles);
    EXPECT_EQ(again.Bytes, Jpeg(Qt::blue));
    EXPECT_EQ(again.Extension, ".jpg");
    EXPECT_EQ(RequestPaths(), QStringList{"/wiki/Special:FilePath/The_Fabs.JPG"});
}

TEST_F(ArtistPicturesTest, AnItemWithoutImageFallsBackToMusicBrainzsCommonsPhotoThenToDeezer)
{
    // The captured lookup links Q11649 and a Commons photo; the item is gone (404).
    Fake.Fixture("GET", "/ws/2/artist/" + Nirvana, "musicbrainz/artist-5b11f4ce-nirvana-url-rels.json");
    Fake.Route("GET", "/wiki/Special:FilePath/Nirvana_around_1992.jpg", TFakeReply::Text(Jpeg(Qt::green), 200, "image/jpeg"));
    const int nirvana = AddArtist("Nirvana", Nirvana);
    // An artist MusicBrainz does not link to Wikidata, known to Deezer by its exact name.
    const QString daftPunk = "056e4f3e-d505-4dad-8ec1-d04f521cbb56";
    // An artist with no relations has no Wikidata item, which leaves the Deezer search as the only
    // source.
    Fake.Route("GET", "/ws/2/artist/" + daftPunk, Json(R"({"relations":[]})"));
    DeezerFixture();
    Fake.Route("GET", "/images/artist/f2bc007e9133c946ac3c3907ddc5d2ea/500x500-000000-80-0-0.jpg",
               TFakeReply::Text(Jpeg(Qt::yellow), 200, "image/jpeg"));
    const int daft = AddArtist("Daft Punk", daftPunk);

    // Both are drained in one run, and the check expects the row of the first queued artist first
    // in ArtistWebInfo.
    DrainPictures({nirvana, daft});
    EXPECT_EQ(Stored(nirvana), Jpeg(Qt::green));
    EXPECT_EQ(Stored(daft), Jpeg(Qt::yellow));
    EXPECT_EQ(Scalar("SELECT group_concat(picture_source, ',') FROM (SELECT picture_source FROM ArtistWebInfo ORDER BY rowid)").toString(),
              "Wikimedia Commons,Deezer");
}

TEST_F(ArtistPicturesTest, AStarOrASilhouetteIsNeverStoredAndCountsAsNoPicture)
{
    // Last.fm configured, answering with its star for every size; Deezer's exact name has the empty id.
    Fake.Fixture("GET", "/2.0/", "lastfm/artist.getInfo-noturgf-placeholder-star-images.json", {{"method", "artist.getinfo"}});
    DeezerFixture();
    const int artist = AddArtist("Made famous by Daft Punk", "");
    // Passing a key turns Last.fm on for this run.
    DrainPictures({artist}, "testkey");
    for (const char *ext : {".jpg", ".png", ".gif"})
        EXPECT_TRUE(Stored(artist, ext).isEmpty()) << ext;
    EXPECT_TRUE(Log().contains(QStringLiteral("DownloadQueueThread artist[%1] image not found").arg(artist)));
    // The item leaves the queue instead of waiting for a retry.
    EXPECT_EQ(Count("Download"), 0) << "a placeholder is no failure to retry";
    for (const QString &path : RequestPaths())
        EXPECT_FALSE(path.contains("/images/") || path.endsWith(".png")) << "a placeholder is never even downloaded: " << path.toStdString();

    // "Nothing found" is kept: queued again, nobody is asked.
    Fake.ClearRequests();
    DrainPictures({artist}, "testkey");
    // The kept "nothing found" answers the second queueing without a request.
    EXPECT_EQ(Fake.RequestCount(), 0);
    // A month later it is asked again.
    ManualClock.Advance(qint64(TArtistInfoCache::NoneKeptDays + 1) * 86400000);
    DrainPictures({artist}, "testkey");
    EXPECT_GT(Fake.RequestCount(), 0);
}

TEST_F(ArtistPicturesTest, TheSameBytesForManyArtistsFromASearchAreAPlaceholderByContent)
{
    // A silhouette served under real-looking addresses: the third artist shows it is a stand-in.
    const QByteArray silhouette = Jpeg(Qt::gray);
    QList<int> artists;
    for (const QString name : {"Alpha", "Beta", "Gamma", "Delta"}) {
        // Each artist gets its own hex MD5 id, so the four pictures have different addresses but
        // identical bytes, and each search route matches on its q parameter.
        const QString id = QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5).toHex());
        Fake.Route("GET", "/search/artist",
                   Json(QStringLiteral(R"({"data":[{"name":"%1","picture_big":"%2/images/artist/%3/500x500.jpg"}],"total":1})")
                            .arg(name, Fake.BaseUrl(), id)
                            .toUtf8()),
                   {{"q", name}});
        Fake.Route("GET", "/images/artist/" + id + "/500x500.jpg", TFakeReply::Text(silhouette, 200, "image/jpeg"));
        artists << AddArtist(name, "");
    }
    // The first two pictures are stored before the bytes are seen to repeat. The third repetition
    // marks the content as a placeholder, recorded once, and clears the earlier addresses so those
    // artists are asked again. The fourth is refused at once.
    DrainPictures(artists);
    EXPECT_FALSE(Stored(artists[0]).isEmpty());
    EXPECT_FALSE(Stored(artists[1]).isEmpty());
    EXPECT_TRUE(Stored(artists[2]).isEmpty());
    EXPECT_TRUE(Stored(artists[3]).isEmpty()) << "a known placeholder is refused at once";
    EXPECT_EQ(Count("PicturePlaceholder"), 1);
    EXPECT_EQ(Count("ArtistWebInfo", "picture_url <> ''"), 0) << "the earlier two are asked again";
}

TEST_F(ArtistPicturesTest, AnUnreachableServiceIsAnOutageRetriedLaterNotNothingFound)
{
    const int beatles = AddArtist("The Beatles", Beatles);
    const int nirvana = AddArtist("Nirvana", Nirvana);
    Fake.Fixture("GET", "/ws/2/artist/" + Nirvana, "musicbrainz/artist-5b11f4ce-nirvana-url-rels.json");
    {
        // Wikidata down: nobody gets "none", both wait for a later try; the outage is logged once.
        TEndpointsScope down("wikidata", "http://127.0.0.1:9");
        Exec(QStringLiteral("INSERT INTO Download (id_type, value) VALUES (0, '%1'), (0, '%2')").arg(beatles).arg(nirvana));
        TDownloadQueue queue(Context());
        queue.Start();
        QDeadlineTimer deadline(30000);
        // Polls the log for up to 30 seconds until both items have logged an image failure.
        while (Log().filter("image fail").size() < 2 && !deadline.hasExpired())
            QThread::msleep(10);
        ASSERT_GE(Log().filter("image fail").size(), 2);
    } // the queue stops its worker
    // The outage is logged once, however many items run into it.
    EXPECT_EQ(Log().filter(QRegularExpression("^wikidata unreachable: ")).size(), 1);
    // No picture time is set and both Download rows stay, so the items are retried rather than
    // marked as having no picture.
    EXPECT_EQ(Count("ArtistWebInfo", "picture_at IS NOT NULL"), 0);
    EXPECT_EQ(Count("Download"), 2);
    EXPECT_TRUE(Stored(beatles).isEmpty());

    // Back again: the items complete.
    Exec("UPDATE Download SET retry_at = NULL");
    // The Wikidata item linked for the second artist now answers 404, so that item falls back to
    // the Commons photo linked from MusicBrainz.
    Fake.Route("GET", "/wiki/Special:EntityData/Q11649.json", Json("{}", 404));
    Fake.Route("GET", "/wiki/Special:FilePath/Nirvana_around_1992.jpg", TFakeReply::Text(Jpeg(Qt::green), 200, "image/jpeg"));
    // An empty list queues nothing new, so the queue drains the two rows left from the outage.
    DrainPictures({});
    EXPECT_EQ(Stored(beatles), Jpeg(Qt::blue));
    EXPECT_EQ(Stored(nirvana), Jpeg(Qt::green));
    // The recovery is logged once as well.
    EXPECT_EQ(Log().filter(QRegularExpression("^wikidata answers again")).size(), 1);
}

TEST_F(ArtistPicturesTest, BiographiesComeFromWikipediaInRussianWhenTheItemLinksItElseInEnglish)
{
    // Russian Wikipedia on the fake, English on a second one: the same path on both.
    TFakeService english;
    // English Wikipedia is routed to a second fake for the rest of this test.
    TEndpointsScope en("wikipedia-en", english.BaseUrl());
    Fake.Fixture("GET", "/api/rest_v1/page/summary/The_Beatles", "wikipedia/en-rest-v1-page-summary-douglas-adams-2017.json");
    // The first artist's item links a Russian article, so the summary comes from the main fake and
    // the English one gets no request.
    const TArtistBio beatles = LookupArtistBio("The Beatles", Beatles);
    EXPECT_TRUE(beatles.Text.startsWith("Douglas Noel Adams"));
    EXPECT_EQ(beatles.Source, "Википедия");
    EXPECT_EQ(beatles.Lang, "ru");
    EXPECT_EQ(beatles.Url, Fake.BaseUrl() + "/wiki/Douglas_Adams");
    // BioSourceLine builds the source line shown with the text and adds a note when the article is
    // English.
    EXPECT_EQ(BioSourceLine(beatles.Source, beatles.Lang), "Источник: Википедия");
    // A summary from this source is plain text, not HTML.
    EXPECT_FALSE(BioIsHtml(beatles.Source));
    EXPECT_EQ(english.RequestCount(), 0);

    // An item with only an English article; no Russian one is asked.
    const QString shin = "4e5b4d4a-7e6f-4a37-9d0a-0b5e2b7c7a11";
    Fake.Route("GET", "/ws/2/artist/" + shin,
               Json(R"({"relations":[{"type":"wikidata","url":{"resource":"https://www.wikidata.org/wiki/Q494290"}}]})"));
    // This item has no image and links only an English article.
    Fake.Fixture("GET", "/wiki/Special:EntityData/Q494290.json", "wikidata/entitydata-Q494290-musician-no-P18.json");
    english.Fixture("GET", "/api/rest_v1/page/summary/Shin_Jung-hyeon", "wikipedia/en-rest-v1-page-summary-douglas-adams-2017.json");
    const TArtistBio other = LookupArtistBio("Shin Jung-hyeon", shin);
    EXPECT_EQ(other.Lang, "en");
    EXPECT_EQ(BioSourceLine(other.Source, other.Lang), "Источник: Википедия (на английском)");
    EXPECT_EQ(english.RequestCount(), 1);

    // Both kept: shown again, nobody is asked.
    Fake.ClearRequests();
    EXPECT_EQ(LookupArtistBio("The Beatles", Beatles).Text, beatles.Text);
    EXPECT_EQ(LookupArtistBio("Shin Jung-hyeon", shin).Lang, "en");
    // The two repeated lookups together make one request instead of the whole chain.
    EXPECT_EQ(Fake.RequestCount() + english.RequestCount(), 1);

    // No article at all is "nothing found", kept too; an unreachable Wikipedia is an outage, not kept.
    const QString none = "11111111-2222-3333-4444-555555555555";
    Fake.Route("GET", "/ws/2/artist/" + none, Json(R"({"relations":[]})"));
    EXPECT_TRUE(LookupArtistBio("Nobody", none).Text.isEmpty());
    // An artist without relations gets a kept empty biography with its time set.
    EXPECT_EQ(Count("ArtistWebInfo", QStringLiteral("artist_key = '%1' AND bio = '' AND bio_at IS NOT NULL").arg(none)), 1);
    TEndpointsScope down("wikipedia-en", "http://127.0.0.1:9");
    const QString later = "66666666-7777-8888-9999-000000000000";
    Fake.Route("GET", "/ws/2/artist/" + later,
               Json(R"({"relations":[{"type":"wikidata","url":{"resource":"https://www.wikidata.org/wiki/Q494290"}}]})"));
    // With English Wikipedia unreachable the lookup throws and no biography time is written, so a
    // later lookup asks again.
    EXPECT_THROW(LookupArtistBio("Later", later), EError);
    EXPECT_EQ(Count("ArtistWebInfo", QStringLiteral("artist_key = '%1' AND bio_at IS NOT NULL").arg(later)), 0);
}

TEST_F(ArtistPicturesTest, WithoutKeysAnAlbumGetsItsCoverFromTheArchiveInOneRequest)
{
    const int artist = AddArtist("The Beatles", Beatles);
    Exec(QStringLiteral("INSERT INTO Album (id_artist, title, date, id_type, mbid_group) VALUES (%1, 'Abbey Road', '1969', 1, 'g-abbey')")
             .arg(artist));
    const int album = Scalar("SELECT max(id) FROM Album").toInt();
    // The archive serves the cover under the release group id at size 500.
    Fake.Route("GET", "/release-group/g-abbey/front-500.jpg", TFakeReply::Text(Jpeg(Qt::red), 200, "image/jpeg"));
    MusicBrainz.Releases("g-abbey", {});
    // Type 1 queues an album cover.
    Exec(QStringLiteral("INSERT INTO Download (id_type, value) VALUES (1, '%1')").arg(album));
    DrainPictures({});
    QFile cover(Paths().AlbumImageFolder + QString::number(album) + ".jpg");
    ASSERT_TRUE(cover.open(QIODevice::ReadOnly));
    EXPECT_EQ(cover.readAll(), Jpeg(Qt::red));
    QStringList coverRequests = RequestPaths();
    // MusicBrainz requests are left out, so the cover archive's request must be the only one
    // remaining.
    coverRequests.removeIf([](const QString &path) { return path.startsWith("/ws/2/"); });
    EXPECT_EQ(coverRequests, QStringList{"/release-group/g-abbey/front-500.jpg"}) << "neither Last.fm nor Amazon is asked without its key";
}

TEST_F(ArtistPicturesTest, AnAmazonFailurePassesOnToTheArchive)
{
    // These three service keys turn the /onca/xml route on, and ResetServiceKeys clears them after
    // the run.
    SetServiceKey("amazon-access-key", "TESTACCESSKEY0000001");
    SetServiceKey("amazon-secret", "abcdefghijklmnopqrstuvwxyz0123456789+/AB");
    SetServiceKey("amazon-tag", "tunelark-21");
    const int artist = AddArtist("The Beatles", Beatles);
    Exec(QStringLiteral("INSERT INTO Album (id_artist, title, date, id_type, mbid_group) VALUES (%1, 'Help!', '1965', 1, 'g-help')").arg(artist));
    const int album = Scalar("SELECT max(id) FROM Album").toInt();
    // That route answers 503 while the archive route has the cover.
    Fake.Route("GET", "/onca/xml", TFakeReply::Text("busy", 503));
    Fake.Route("GET", "/release-group/g-help/front-500.jpg", TFakeReply::Text(Jpeg(Qt::red), 200, "image/jpeg"));
    MusicBrainz.Releases("g-help", {});
    Exec(QStringLiteral("INSERT INTO Download (id_type, value) VALUES (1, '%1')").arg(album));
    DrainPictures({});
    ResetServiceKeys();
    EXPECT_TRUE(QFile::exists(Paths().AlbumImageFolder + QString::number(album) + ".jpg"));
    // The failing route is asked once, and then the archive supplies the cover.
    EXPECT_EQ(Fake.Requests("/onca/xml").size(), 1);
}
