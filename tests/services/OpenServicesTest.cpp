/*
 * Checks the clients of the open music-data services (MusicBrainz URL relations, Wikidata items,
 * Commons thumbnails, Wikipedia summaries, Deezer artist search) against the one loopback fake of
 * the base fixture. Each test registers captured fixtures or inline replies on Fake, calls a
 * client's Lookup, Search or Parse, and then checks both the parsed result and the request the
 * fake recorded: path, query parameters and User-Agent. Parse is fed inline JSON to reach ranking
 * and rejection cases without any request. The last test reads the clock times the fake stamps on
 * requests to check per-service spacing, which the base fixture's manual clock lets pass without
 * sleeping.
 */
#include "ServiceTestBase.h"

#include "services/Deezer.h"
#include "services/MusicBrainzArtistLinks.h"
#include "services/PicturePlaceholders.h"
#include "services/ServiceErrors.h"
#include "services/ServiceHttp.h"
#include "services/Wikidata.h"
#include "services/WikimediaCommons.h"
#include "services/Wikipedia.h"
#include "support/RequestSpacing.h"
#include "support/StrictJson.h"

namespace {

// Wraps a body as a JSON reply; the status defaults to 200, so an error body can be served with or
// without an HTTP failure status.
TFakeReply Json(const QByteArray &body, int status = 200)
{
    return TFakeReply::Text(body, status, "application/json");
}

class OpenServicesTest : public TServiceTest {
protected:
    // Adds the Wikimedia sites and Deezer to the names the base fixture already points at Fake, so
    // every client under test talks only to the loopback fake.
    TEndpointsScope OpenEndpoints{TEndpointsScope::At(Fake, {"wikidata", "commons", "wikipedia-ru", "wikipedia-en", "deezer"})};
};

} // namespace

TEST_F(OpenServicesTest, MusicBrainzUrlRelationsGiveTheWikidataItemAndTheCommonsPhoto)
{
    const QString mbid = "5b11f4ce-a62d-471e-81fc-a69a8278c7da";
    Fake.Fixture("GET", "/ws/2/artist/" + mbid, "musicbrainz/artist-5b11f4ce-nirvana-url-rels.json");
    // The identifier is passed uppercased, yet the recorded path holds the lowercase form, so the
    // client lowercases it before building the path.
    const TMBArtistLinks links = TMBArtistLinks::Lookup(mbid.toUpper());
    EXPECT_EQ(links.WikidataId, "Q11649");
    EXPECT_EQ(links.CommonsFile, "Nirvana around 1992.jpg");
    const TFakeRequest r = Fake.LastRequest();
    EXPECT_EQ(r.Path, "/ws/2/artist/" + mbid);
    EXPECT_EQ(r.Param("inc"), "url-rels");
    EXPECT_EQ(r.Param("fmt"), "json");
    EXPECT_EQ(r.Header("User-Agent"), ExpectedUserAgent());

    // An identifier that is not one is never sent; ended relations and foreign addresses are no links.
    Fake.ClearRequests();
    // "mb-band" is not in UUID form, and the zero request count shows the rejection happens before
    // any HTTP call.
    EXPECT_TRUE(TMBArtistLinks::Lookup("mb-band").WikidataId.isEmpty());
    EXPECT_EQ(Fake.RequestCount(), 0);
    // Each relation fails for a different reason: the first has ended, the second points outside
    // Commons, and the third has dot segments after the item id.
    const TMBArtistLinks ended = TMBArtistLinks::Parse(
        R"({"relations":[{"type":"wikidata","ended":true,"url":{"resource":"https://www.wikidata.org/wiki/Q1"}},
                         {"type":"image","ended":false,"url":{"resource":"https://example.org/wiki/File:X.jpg"}},
                         {"type":"wikidata","url":{"resource":"https://www.wikidata.org/wiki/Q2/../Q3"}}]})");
    EXPECT_TRUE(ended.WikidataId.isEmpty());
    EXPECT_TRUE(ended.CommonsFile.isEmpty());
}

TEST_F(OpenServicesTest, WikidataItemsGiveTheirImageAndArticles)
{
    // In each row, "*" means any non-empty value is accepted and "" means the value must be empty.
    const struct {
        const char *Id;
        const char *Fixture;
        const char *ExpectedId;
        const char *Image;
        const char *Ru;
        const char *En;
    } cases[] = {
        {"Q1299", "wikidata/entitydata-Q1299-the-beatles-P18-enwiki-ruwiki.json", "Q1299", "The Fabs.JPG", "The Beatles", "The Beatles"},
        // Asked under its old id, the item answers under its new one.
        {"Q16231742", "wikidata/entitydata-Q16231742-redirected-to-Q3571994.json", "Q3571994", "*", "", "*"},
        {"Q494290", "wikidata/entitydata-Q494290-musician-no-P18.json", "Q494290", "", "", "*"},
    };
    for (const auto &c : cases) {
        Fake.Fixture("GET", QStringLiteral("/wiki/Special:EntityData/%1.json").arg(c.Id), c.Fixture);
        const TWikidataItem item = TWikidataItem::Lookup(c.Id);
        EXPECT_EQ(item.Id, c.ExpectedId) << c.Id;
        auto check = [&](const QString &value, const char *expected, const char *what) {
            if (QLatin1String(expected) == QLatin1String("*"))
                EXPECT_FALSE(value.isEmpty()) << c.Id << " " << what;
            else
                EXPECT_EQ(value, QString::fromUtf8(expected)) << c.Id << " " << what;
        };
        check(item.Image, c.Image, "image");
        check(item.RuWiki, c.Ru, "ruwiki");
        check(item.EnWiki, c.En, "enwiki");
        EXPECT_EQ(Fake.LastRequest().Header("User-Agent"), ExpectedUserAgent());
    }
    // A deprecated image is never taken, a preferred one before a normal one; a value that is no text is skipped.
    const TWikidataItem ranked = TWikidataItem::Parse(
        R"({"entities":{"Q9":{"claims":{"P18":[
            {"rank":"deprecated","mainsnak":{"datavalue":{"value":"Old.jpg"}}},
            {"rank":"normal","mainsnak":{"snaktype":"somevalue"}},
            {"rank":"normal","mainsnak":{"datavalue":{"value":{"id":"Q5"}}}},
            {"rank":"normal","mainsnak":{"datavalue":{"value":"Normal.jpg"}}},
            {"rank":"preferred","mainsnak":{"datavalue":{"value":"Best.jpg"}}}]}}}})",
        "Q9");
    // Array order does not decide: the preferred entry is listed last yet wins over the earlier
    // normal one.
    EXPECT_EQ(ranked.Image, "Best.jpg");
    // An id that is not an item is not asked for.
    Fake.ClearRequests();
    // The string begins like an item id but carries extra path segments, which would otherwise be
    // spliced into the EntityData path.
    EXPECT_TRUE(TWikidataItem::Lookup("Q12/../../x").Id.isEmpty());
    EXPECT_EQ(Fake.RequestCount(), 0);
}

TEST_F(OpenServicesTest, CommonsThumbnailsAreAskedAtTheTilesWidth)
{
    // With no width given, 500 is used; the space becomes an underscore, and the host is the fake
    // because "commons" is routed to it.
    EXPECT_EQ(CommonsThumbUrl("The Fabs.JPG"), Fake.BaseUrl() + "/wiki/Special:FilePath/The_Fabs.JPG?width=500");
    // The "File:" prefix is dropped, the space becomes an underscore before percent-encoding, "&"
    // is encoded as %26 and the explicit width 330 is kept.
    EXPECT_EQ(CommonsThumbUrl("File:Ромашка & co.png", 330),
              Fake.BaseUrl() + "/wiki/Special:FilePath/%D0%A0%D0%BE%D0%BC%D0%B0%D1%88%D0%BA%D0%B0_%26_co.png?width=330");
    // A name of blanks only yields an empty string rather than an address with an empty file name.
    EXPECT_TRUE(CommonsThumbUrl("  ").isEmpty());
}

TEST_F(OpenServicesTest, WikipediaSummariesAreTheArticlesLeadOrNothing)
{
    Fake.Fixture("GET", "/api/rest_v1/page/summary/Douglas_Adams", "wikipedia/en-rest-v1-page-summary-douglas-adams-2017.json");
    // The title is given with a space; the fixture path shows it sent with an underscore.
    const TWikipediaSummary found = TWikipediaSummary::Lookup("en", "Douglas Adams");
    EXPECT_TRUE(found.Text.startsWith("Douglas Noel Adams (11 March 1952"));
    EXPECT_TRUE(found.Text.contains('\n')) << "paragraphs kept as plain text";
    EXPECT_EQ(found.Url, Fake.BaseUrl() + "/wiki/Douglas_Adams");
    EXPECT_EQ(found.Lang, "en");

    // No such article (404), a disambiguation page: nothing found, no failure.
    EXPECT_TRUE(TWikipediaSummary::Lookup("ru", "Нет такой статьи").Text.isEmpty());
    // RawPath is compared rather than Path to check the bytes on the wire: the blanks become
    // underscores and the Cyrillic is percent-encoded as UTF-8.
    EXPECT_EQ(Fake.LastRequest().RawPath,
              "/api/rest_v1/page/summary/%D0%9D%D0%B5%D1%82_%D1%82%D0%B0%D0%BA%D0%BE%D0%B9_%D1%81%D1%82%D0%B0%D1%82%D1%8C%D0%B8");
    // The reply has an extract, so only its "disambiguation" type makes the result empty.
    Fake.Route("GET", "/api/rest_v1/page/summary/Kino", Json(R"({"type":"disambiguation","title":"Kino","extract":"Kino may refer to:"})"));
    EXPECT_TRUE(TWikipediaSummary::Lookup("en", "Kino").Text.isEmpty());
    // A server error is a failure to reach it, not "nothing found".
    Fake.Route("GET", "/api/rest_v1/page/summary/Busy", Json("{}", 503));
    // Unlike the 404 above, a 503 throws instead of returning an empty summary.
    EXPECT_THROW(TWikipediaSummary::Lookup("en", "Busy"), EHttpStatusError);
}

TEST_F(OpenServicesTest, DeezerTakesOnlyTheExactNameAndNeverItsSilhouette)
{
    // The fake matches on the path only, so one reply serves every query and the choice of artist
    // happens in the client.
    Fake.Fixture("GET", "/search/artist", "deezer/search-artist-daft-punk.json");
    const struct {
        const char *Name;
        bool HasPicture;
    } cases[] = {
        {"Daft Punk", true},
        {"  DAFT   punk ", true},             // case-folded, blanks as one
        {"Made famous by Daft Punk", false}, // found, but its picture is the empty-id placeholder
        {"Daft", false},                     // no exact name
    };
    for (const auto &c : cases) {
        const TDeezerArtist artist = TDeezerArtist::Search(c.Name);
        EXPECT_EQ(!artist.PictureUrl.isEmpty(), c.HasPicture) << c.Name;
        if (c.HasPicture)
            EXPECT_EQ(artist.PictureUrl, "https://e-cdns-images.dzcdn.net/images/artist/f2bc007e9133c946ac3c3907ddc5d2ea/500x500-000000-80-0-0.jpg");
    }
    // The name is sent as given; the fake's answer, not the query, decides the match.
    EXPECT_EQ(Fake.LastRequest().Param("q"), "Daft");

    Fake.Fixture("GET", "/search/artist", "deezer/search-artist-no-results.json");
    // An empty result list is an empty picture, not an error.
    EXPECT_TRUE(TDeezerArtist::Search("something very complicated").PictureUrl.isEmpty());
    // Errors come with status 200: the quota is the service being busy, anything else a refusal.
    Fake.Fixture("GET", "/search/artist", "deezer/error-artist-not-found-800.json");
    // The error reply arrives with status 200, and code 800 still throws EError.
    EXPECT_THROW(TDeezerArtist::Search("Daft Punk"), EError);
    Fake.Route("GET", "/search/artist", Json(R"({"error":{"type":"Exception","message":"Quota limit exceeded","code":4}})"));
    try {
        TDeezerArtist::Search("Daft Punk");
        ADD_FAILURE() << "no failure";
    } catch (const EHttpStatusError &e) {
        // The quota error (code 4) is turned into status 429 and counted as unreachable, so
        // callers treat it as a busy service.
        EXPECT_EQ(e.Status(), 429);
        EXPECT_TRUE(IsServiceUnreachable(e));
    }
}

TEST_F(OpenServicesTest, PlaceholderAddressesAreKnownByTheirShape)
{
    // Every picture of the captured Last.fm reply is the grey star.
    const TJsonObject reply = ParseJsonObject(TFakeService::ReadFixture("lastfm/artist.getInfo-noturgf-placeholder-star-images.json"));
    const TJsonArray images = reply.Obj("artist").Arr("image");
    // Without this guard, an empty array would let the loop pass without checking anything.
    ASSERT_GT(images.Count(), 0);
    for (qsizetype i = 0; i < images.Count(); ++i)
        EXPECT_TRUE(IsPlaceholderPictureUrl(images.Obj(i).Str("#text"))) << images.Obj(i).Str("#text").toStdString();
    // An empty string and a Deezer address with an empty id segment count as placeholders. The
    // real and placeholder addresses of each host differ only in their hash segment, so the check
    // cannot rest on the host alone.
    const struct {
        const char *Url;
        bool Placeholder;
    } cases[] = {
        {"https://e-cdns-images.dzcdn.net/images/artist//1000x1000-000000-80-0-0.jpg", true},
        {"https://cdn-images.dzcdn.net/images/artist/d41d8cd98f00b204e9800998ecf8427e/500x500-000000-80-0-0.jpg", true},
        {"https://lastfm.freetls.fastly.net/i/u/300x300/c6f59c1e5e7240a4c0d427abd71f3dbb.png", true},
        {"", true},
        {"https://e-cdns-images.dzcdn.net/images/artist/f2bc007e9133c946ac3c3907ddc5d2ea/500x500-000000-80-0-0.jpg", false},
        {"https://lastfm.freetls.fastly.net/i/u/300x300/c8f88d0a468a4c21ccea851c4a8a9be2.png", false},
        {"https://upload.wikimedia.org/wikipedia/commons/thumb/a/a1/The_Fabs.JPG/500px-The_Fabs.JPG", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsPlaceholderPictureUrl(c.Url), c.Placeholder) << c.Url;
}

TEST_F(OpenServicesTest, EachOpenServiceIsAskedInItsOwnTurn)
{
    Fake.Fixture("GET", "/wiki/Special:EntityData/Q1299.json", "wikidata/entitydata-Q1299-the-beatles-P18-enwiki-ruwiki.json");
    Fake.Fixture("GET", "/search/artist", "deezer/search-artist-no-results.json");
    TWikidataItem::Lookup("Q1299");
    TDeezerArtist::Search("x");
    TWikidataItem::Lookup("Q1299");
    TWikipediaSummary::Lookup("en", "Nothing here");
    const QList<TFakeRequest> requests = Fake.Requests();
    // The four requests are recorded in call order: Wikidata, Deezer, Wikidata, Wikipedia.
    ASSERT_EQ(requests.size(), 4);
    // Deezer does not wait for Wikimedia; the Wikimedia services share one turn.
    EXPECT_EQ(requests[1].ClockMs - requests[0].ClockMs, 0);
    // The second Wikidata request still waits its full spacing after the first, measured across
    // the Deezer call between them.
    EXPECT_GE(requests[2].ClockMs - requests[0].ClockMs, ServiceSpacingMs("wikidata"));
    // Wikipedia waits after Wikidata although it is a different name, which shows the two share
    // one turn.
    EXPECT_GE(requests[3].ClockMs - requests[2].ClockMs, ServiceSpacingMs("wikipedia-en"));
    // These must be positive, or the GE checks above would pass with no spacing at all.
    EXPECT_GT(ServiceSpacingMs("wikidata"), 0);
    EXPECT_GT(ServiceSpacingMs("radio-browser"), 0);
    EXPECT_GT(ServiceSpacingMs("listenbrainz"), 0);

    // A busy service's "Retry-After" holds the next request back.
    TFakeReply busy = Json("{}", 429);
    // A Retry-After of 7 seconds is attached to the 429 reply.
    busy.Headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("7")));
    Fake.Route("GET", "/api/rest_v1/page/summary/Busy", busy);
    EXPECT_THROW(TWikipediaSummary::Lookup("en", "Busy"), EHttpStatusError);
    TWikidataItem::Lookup("Q1299");
    const QList<TFakeRequest> after = Fake.Requests();
    // The Wikidata request that follows is held at least 7000 ms behind the busy Wikipedia reply,
    // so the pause applies to the whole shared turn.
    EXPECT_GE(after.last().ClockMs - after[after.size() - 2].ClockMs, 7000);
}
