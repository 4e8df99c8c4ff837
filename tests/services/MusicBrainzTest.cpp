/*
 * Tests the MusicBrainz client against a fake HTTP service. It covers searches and lookups for
 * recordings, releases, release groups and artists, parsing of captured and hand-built XML, query
 * escaping, paging of artist browses and searches, text-to-enum mapping and the errors raised on
 * bad replies. It also covers the shared request gate, which spaces requests 1500 ms apart and
 * serves waiting callers by priority. Each test routes replies on Fake by method and path, runs
 * the client, then checks Fake's recorded requests (path, raw query, headers, clock time) against
 * the parsed objects. ManualClock records the sleeps the gate asks for.
 */
#include "ServiceTestBase.h"

#include "services/MusicBrainz.h"
#include "services/MusicBrainzGate.h"
#include "services/MusicBrainzQuery.h"
#include "services/ServiceErrors.h"
#include "support/HttpClient.h"

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Wraps an XML fragment in a metadata root that declares the mmd-2.0 default namespace and the ext
// prefix, so attributes such as ext:score in the fragment resolve as they do in real replies.
QByteArray Metadata(const QByteArray &inner)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?><metadata xmlns="http://musicbrainz.org/ns/mmd-2.0#" )"
           R"(xmlns:ext="http://musicbrainz.org/ns/ext#-2.0">)"
        + inner + "</metadata>";
}

// Builds a fake text reply with an XML content type; the status defaults to 200, so error tests
// pass their own.
TFakeReply Xml(const QByteArray &body, int status = 200)
{
    return TFakeReply::Text(body, status, "application/xml; charset=utf-8");
}

// Builds a well-formed id whose last group is i zero-padded to 12 digits, e.g. GroupId(249) gives
// 00000000-0000-0000-0000-000000000249, so generated pages have distinct, predictable ids.
QString GroupId(int i)
{
    return QStringLiteral("00000000-0000-0000-0000-%1").arg(i, 12, 10, QLatin1Char('0'));
}

// Pages of generated release groups: total groups in all, served 100 at a time by offset. With
// unknownLast the last group carries an id no other page knows.
TFakeHandler GroupPages(int total, bool withReleases, bool unknownLast = false)
{
    // Each request is answered from its offset parameter. With total 250, offset 200 yields groups
    // 200..249 and offset 300 yields an empty list, which is how paging loops learn to stop.
    return [=](const TFakeRequest &r) {
        const int offset = r.Param("offset").toInt();
        QByteArray inner = "<release-group-list>";
        for (int i = offset; i < std::min(total, offset + 100); ++i) {
            // The odd id lets a test give the search pages and browse pages different ids for the
            // last group, so that group finds no partner when results are matched by id.
            const QString id = unknownLast && i == total - 1 ? QStringLiteral("ffffffff-ffff-ffff-ffff-ffffffffffff") : GroupId(i);
            inner += "<release-group type=\"Album\" id=\"" + id.toUtf8() + "\"><title>G" + QByteArray::number(i)
                + "</title><first-release-date>2000-01-" + QByteArray::number(10 + i % 20) + "</first-release-date>";
            // Only the search-side pages carry an Official release, so the Official flag of merged
            // results can only come from the search phase.
            if (withReleases)
                inner += "<release-list><release><status>Official</status></release></release-list>";
            inner += "</release-group>";
        }
        return Xml(Metadata(inner + "</release-group-list>"));
    };
}

// Artist id used by the browse and search-by-artist tests; the browse capture's file name carries
// the same id prefix.
const QString KasabianID = "69b39eab-6577-46a4-a9f5-817839092033";

} // namespace

// Empty subclass, so the tests below run under TServiceTest's setup with their own suite name.
class MusicBrainzTest : public TServiceTest {};

TEST_F(MusicBrainzTest, RecordingSearchReadsTheCaptureAndSendsTheQueryUnescaped)
{
    // Fixture registers a captured reply file for the path; the trailing slash marks the search
    // endpoint, unlike the browse path used later.
    Fake.Fixture("GET", "/ws/2/recording/", "musicbrainz/search-recording.xml");
    TMusicBrainz mb;
    // The query mixes reserved characters and Cyrillic to check that colon, quotes, spaces and
    // UTF-8 bytes are percent-encoded while no escaping backslash is added.
    mb.Recordings.Search(QStringLiteral("recording:\"AC/DC\" AND artist:\"Кино\""));

    const TFakeRequest r = Fake.LastRequest();
    // A recording query keeps its slash: no backslash before it.
    EXPECT_EQ(r.RawQuery, "query=recording%3A%22AC%2FDC%22%20AND%20artist%3A%22%D0%9A%D0%B8%D0%BD%D0%BE%22");
    EXPECT_EQ(r.Header("User-Agent"), ExpectedUserAgent());

    // The capture holds 25 recordings; only the first is checked field by field, and the second
    // only for its lower score.
    ASSERT_EQ(mb.Recordings.Count(), 25);
    const TMBRecording &first = mb.Recordings.GetRecording(0);
    EXPECT_EQ(first.Score, 100);
    EXPECT_EQ(first.MBID, "cb4d4d70-930c-4d1a-a157-776de18be66a");
    EXPECT_EQ(first.Title, "Thief of Hearts");
    EXPECT_EQ(first.Length, 198586);
    EXPECT_EQ(first.Artist.MBID, "952a4205-023d-4235-897c-6fdb6f58dfaa");
    EXPECT_EQ(first.Artist.Name, "Dynamo Go");
    EXPECT_EQ(first.Artist.SortName, "Dynamo Go");
    ASSERT_EQ(first.Releases.Count(), 1);
    const TMBRelease &release = first.Releases.GetRelease(0);
    EXPECT_EQ(release.MBID, "5e3524ca-b4a1-4e51-9ba5-63ea2de8f49b");
    EXPECT_EQ(release.Title, "Folly, Vice & Madness");
    EXPECT_EQ(release.Status, mbrsOfficial);
    EXPECT_EQ(release.ReleaseGroup.ReleaseType, mbrtEP);
    EXPECT_EQ(release.Date, "2006-11-03");
    EXPECT_EQ(release.Country, "NZ");
    ASSERT_EQ(release.Mediums.Count(), 1);
    EXPECT_EQ(release.Mediums.GetMedium(0).Position, "1");
    // A search reply gives the medium's position but no track list, so Tracks stays empty rather
    // than failing.
    EXPECT_EQ(release.Mediums.GetMedium(0).Tracks.Count(), 0);
    EXPECT_EQ(mb.Recordings.GetRecording(1).Score, 41);
}

TEST_F(MusicBrainzTest, RecordingSearchWithMissingElementsAndCyrillic)
{
    // Hand-built reply covering absent or malformed elements: an over-long id, a non-numeric
    // length, an empty release list, and a release with neither status nor release group.
    Fake.Route("GET", "/ws/2/recording/", Xml(Metadata(R"(<recording-list count="9">
        <recording ext:score="87" id="0123456789abcdef0123456789abcdef0123456789">
          <title>Группа крови</title><length>n/a</length>
          <artist-credit><name-credit><artist id="5a6d4ba3-2b83-4a0b-9d77-0d3c3c6ad3a2">
            <name>Кино</name><sort-name>Kino</sort-name><disambiguation>Виктор Цой</disambiguation>
          </artist></name-credit></artist-credit>
        </recording>
        <recording ext:score="5" id="r2"><title>Без релизов</title><release-list/></recording>
        <recording ext:score="3" id="r3"><title>Без группы</title>
          <release-list><release id="rel"><title>Звезда</title></release></release-list>
        </recording>
      </recording-list>)")));
    TMusicBrainz mb;
    mb.Recordings.Search("Кино");

    // The list's count attribute says 9; three records are present.
    ASSERT_EQ(mb.Recordings.Count(), 3);
    const TMBRecording &rec = mb.Recordings.GetRecording(0);
    EXPECT_EQ(rec.MBID, "0123456789abcdef0123456789abcdef0123"); // cut to 36
    EXPECT_EQ(rec.Title, "Группа крови");
    // A length of n/a is read as 0 rather than raising.
    EXPECT_EQ(rec.Length, 0);
    EXPECT_EQ(rec.Artist.Name, "Кино");
    EXPECT_EQ(rec.Artist.Disambiguation, "Виктор Цой");
    EXPECT_EQ(rec.Releases.Count(), 0);
    EXPECT_EQ(mb.Recordings.GetRecording(1).Releases.Count(), 0);
    const TMBRelease &bare = mb.Recordings.GetRecording(2).Releases.GetRelease(0);
    EXPECT_EQ(bare.Status, mbrsUnknown);
    // With no release-group element the group stays default: no type and an empty id.
    EXPECT_EQ(bare.ReleaseGroup.ReleaseType, mbrtNone);
    EXPECT_EQ(bare.ReleaseGroup.MBID, "");
    // Even a release with no medium data yields one medium with an empty position.
    ASSERT_EQ(bare.Mediums.Count(), 1);
    EXPECT_EQ(bare.Mediums.GetMedium(0).Position, "");
}

TEST_F(MusicBrainzTest, EmptyListsGiveNoRecords)
{
    Fake.Route("GET", "/ws/2/recording/", Xml(Metadata(R"(<recording-list count="0" offset="0"/>)")));
    // This reply has no list element at all, which must also give zero results rather than an
    // error.
    Fake.Route("GET", "/ws/2/release/", Xml(Metadata("")));
    Fake.Route("GET", "/ws/2/artist/", Xml(Metadata(R"(<artist-list count="0"/>)")));
    TMusicBrainz mb;
    mb.Recordings.Search("x");
    mb.Releases.Search("x");
    mb.Artists.Search("x");
    EXPECT_EQ(mb.Recordings.Count(), 0);
    EXPECT_EQ(mb.Releases.Count(), 0);
    EXPECT_EQ(mb.Artists.Count(), 0);
}

TEST_F(MusicBrainzTest, SearchesOtherThanRecordingsEscapeTheSlash)
{
    Fake.Route("GET", "/ws/2/release/", Xml(Metadata("<release-list/>")));
    Fake.Route("GET", "/ws/2/release-group/", Xml(Metadata("<release-group-list/>")));
    Fake.Route("GET", "/ws/2/artist/", Xml(Metadata("<artist-list/>")));
    TMusicBrainz mb;
    // Each case runs one search on the shared client and is checked against the last request only,
    // so the cases must run in order.
    const struct {
        std::function<void()> Call;
        QString Path;
        QString RawQuery;
    } cases[] = {
        {[&] { mb.Releases.Search("release:\"A/B\""); }, "/ws/2/release/", "query=release%3A%22A%5C%2FB%22"},
        {[&] { mb.ReleaseGroups.Search("A/B"); }, "/ws/2/release-group/", "query=release:A%5C%2FB"},
        {[&] { mb.Artists.Search("artist:AC/DC"); }, "/ws/2/artist/", "query=artist%3AAC%5C%2FDC"},
    };
    for (const auto &c : cases) {
        c.Call();
        EXPECT_EQ(Fake.LastRequest().Path, c.Path);
        EXPECT_EQ(Fake.LastRequest().RawQuery, c.RawQuery);
        EXPECT_EQ(Fake.LastRequest().Header("User-Agent"), ExpectedUserAgent());
    }
}

TEST_F(MusicBrainzTest, ReleaseLookupFillsEveryMediumAndTrack)
{
    Fake.Fixture("GET", "/ws/2/release/fe29e7f0-eb46-44ba-9348-694166f47885", "musicbrainz/release-fe29e7f0-recordings.xml");
    TMBRelease release;
    release.MBID = "fe29e7f0-eb46-44ba-9348-694166f47885";
    release.Title = "kept";
    // Lookup sends inc=recordings+labels+artist-credits and fills media and tracks, but leaves
    // fields already set, such as Title, untouched.
    release.Lookup(); // empty id: the release's own
    EXPECT_EQ(Fake.LastRequest().RawQuery, "inc=recordings+labels+artist-credits");

    EXPECT_EQ(release.Title, "kept");
    ASSERT_EQ(release.Mediums.Count(), 3);
    EXPECT_EQ(release.Mediums.GetMedium(1).Position, "2");
    EXPECT_EQ(release.Mediums.GetMedium(0).Tracks.Count(), 14);
    EXPECT_EQ(release.Mediums.GetMedium(1).Tracks.Count(), 15);
    EXPECT_EQ(release.Mediums.GetMedium(2).Tracks.Count(), 19);
    const TMBTrack &track = release.Mediums.GetMedium(1).Tracks.GetMBTrack(0);
    EXPECT_EQ(track.MBID, "ced21052-14fd-326d-ad17-813c7d0e64dc");
    EXPECT_EQ(track.Number, "1");
    // Track length and recording length are read separately; here both are 259000 ms.
    EXPECT_EQ(track.Length, 259000);
    EXPECT_EQ(track.Recording.MBID, "6fa74997-07bf-49a1-8afa-f7451e9ccc9e");
    EXPECT_EQ(track.Recording.Title, "Port of Amsterdam");
    EXPECT_EQ(track.Recording.Length, 259000);

    // A second lookup replaces the media; an id longer than 36 characters is cut before use.
    Fake.Fixture("GET", "/ws/2/release/833d4c3a-2635-4b7a-83c4-4e560588f23a",
                 "musicbrainz/release-833d4c3a-recordings+artist-credits.xml");
    // The id passed in is 45 characters; only its first 36 form the path, so trailing text after a
    // full id is ignored.
    release.Lookup("833d4c3a-2635-4b7a-83c4-4e560588f23a-and-more");
    EXPECT_EQ(Fake.LastRequest().Path, "/ws/2/release/833d4c3a-2635-4b7a-83c4-4e560588f23a");
    // Media from the first lookup are replaced, not appended: 3 before, 1 now.
    ASSERT_EQ(release.Mediums.Count(), 1);
    const TMBTrack &credited = release.Mediums.GetMedium(0).Tracks.GetMBTrack(6);
    EXPECT_EQ(credited.MBID, ""); // this capture's tracks carry no id
    EXPECT_EQ(credited.Recording.Title, "In The Clounds");
    EXPECT_EQ(credited.Recording.Artist.MBID, "fbb941cc-6891-4c8f-8697-1e464aaa8c78");
    EXPECT_EQ(credited.Recording.Artist.Name, "JT Bruce");
    EXPECT_EQ(credited.Recording.Artist.SortName, "Bruce, JT");
}

TEST_F(MusicBrainzTest, ReleaseSearchReadsTheCapture)
{
    Fake.Fixture("GET", "/ws/2/release/", "musicbrainz/search-release.xml");
    TMusicBrainz mb;
    mb.Releases.Search("release:Affordable");
    // Release search parses artist, date, barcode, country, label and score from a capture of 25
    // results.
    ASSERT_EQ(mb.Releases.Count(), 25);
    const TMBRelease &first = mb.Releases.GetRelease(0);
    EXPECT_EQ(first.MBID, "e94757ff-2655-4690-b369-4012beba6114");
    EXPECT_EQ(first.Title, "Affordable Pop Music");
    EXPECT_EQ(first.Artist, "Dynamo Go");
    EXPECT_EQ(first.Date, "2008-07-04");
    EXPECT_EQ(first.Barcode, "9421021463277");
    EXPECT_EQ(first.Country, "NZ");
    EXPECT_EQ(first.LabelName, "Waysafe");
    EXPECT_EQ(first.Score, 100);
    const TMBRelease &third = mb.Releases.GetRelease(2);
    EXPECT_EQ(third.ASIN, "B000000DLV");
    // A release with no country element gives an empty string, not an error.
    EXPECT_EQ(third.Country, "");
    EXPECT_EQ(third.Score, 29);
}

TEST_F(MusicBrainzTest, MissingScoresGiveMinusOne)
{
    // Each search type gets a missing or unusable score: a non-numeric one for releases, none for
    // release groups, an empty one for artists.
    Fake.Route("GET", "/ws/2/release/", Xml(Metadata(R"(<release-list><release id="a" ext:score="x"/></release-list>)")));
    Fake.Route("GET", "/ws/2/release-group/", Xml(Metadata(R"(<release-group-list><release-group id="b"/></release-group-list>)")));
    Fake.Route("GET", "/ws/2/artist/", Xml(Metadata(R"(<artist-list><artist id="c" ext:score=""/></artist-list>)")));
    TMusicBrainz mb;
    mb.Releases.Search("x");
    mb.ReleaseGroups.Search("x");
    mb.Artists.Search("x");
    EXPECT_EQ(mb.Releases.GetRelease(0).Score, 255);
    // Release groups and artists give -1 for a missing or empty score instead of raising, unlike
    // recordings (see FailuresRaise).
    EXPECT_EQ(mb.ReleaseGroups.GetReleaseGroup(0).Score, -1);
    EXPECT_EQ(mb.Artists.GetMBArtist(0).Score, -1);
}

TEST_F(MusicBrainzTest, ReleaseGroupSearchReadsGroupsWithTheirArtist)
{
    Fake.Fixture("GET", "/ws/2/release-group/", "musicbrainz/search-release-group.xml");
    TMusicBrainz mb;
    mb.ReleaseGroups.Search("Affordable");
    // The release-group search adds the release: prefix to the plain term.
    EXPECT_EQ(Fake.LastRequest().RawQuery, "query=release:Affordable");
    ASSERT_EQ(mb.ReleaseGroups.Count(), 25);
    const TMBReleaseGroup &first = mb.ReleaseGroups.GetReleaseGroup(0);
    EXPECT_EQ(first.MBID, "6561c223-18e6-3b88-9adc-a701700fc91e");
    EXPECT_EQ(first.ReleaseType, mbrtEP);
    EXPECT_EQ(first.Title, "Affordable Pop Music");
    // Search results carry the group's artist, so Artist is set here; browse results further down
    // leave it unset.
    ASSERT_TRUE(first.Artist.has_value());
    EXPECT_EQ(first.Artist->Name, "Dynamo Go");
    EXPECT_EQ(first.Artist->MBID, "952a4205-023d-4235-897c-6fdb6f58dfaa");
    EXPECT_EQ(first.Score, 100);
    EXPECT_EQ(mb.ReleaseGroups.GetReleaseGroup(1).ReleaseType, mbrtNone); // no type given

    // A reply that names the score's namespace differently still gives the score.
    Fake.Fixture("GET", "/ws/2/release-group/", "musicbrainz/search-release-group-kasabian-empire.xml");
    mb.ReleaseGroups.Search("Empire");
    ASSERT_EQ(mb.ReleaseGroups.Count(), 2);
    EXPECT_EQ(mb.ReleaseGroups.GetReleaseGroup(0).Score, 100);
    EXPECT_EQ(mb.ReleaseGroups.GetReleaseGroup(0).Artist->Name, "Kasabian");
    EXPECT_EQ(mb.ReleaseGroups.GetReleaseGroup(1).ReleaseType, mbrtCompilation);
}

TEST_F(MusicBrainzTest, ArtistSearchReadsTheCapture)
{
    Fake.Fixture("GET", "/ws/2/artist/", "musicbrainz/search-artist.xml");
    TMusicBrainz mb;
    mb.Artists.Search("artist:Dynamo");
    ASSERT_EQ(mb.Artists.Count(), 25);
    const TMBArtist &first = mb.Artists.GetMBArtist(0);
    EXPECT_EQ(first.MBID, "952a4205-023d-4235-897c-6fdb6f58dfaa");
    EXPECT_EQ(first.Name, "Dynamo Go");
    EXPECT_EQ(first.Country, "NZ");
    EXPECT_EQ(first.Score, 100);
    EXPECT_EQ(mb.Artists.GetMBArtist(2).Disambiguation, "Finnish punk band");
    EXPECT_EQ(mb.Artists.GetMBArtist(1).Country, "");
}

TEST_F(MusicBrainzTest, ReleasesOfAReleaseGroup)
{
    const QString id = "f52bc6a1-c848-49e6-85de-f8f53459a624";
    // Route on the lookup path with the group id appended; the reply nests the release list inside
    // the group element.
    Fake.Route("GET", "/ws/2/release-group/" + id, Xml(Metadata(R"(<release-group id="f52bc6a1-c848-49e6-85de-f8f53459a624">
        <release-list count="3">
          <release id="r1"><title>Super Meat Boy!</title><status>Official</status><date>2010-10-27</date>
            <barcode>0123</barcode><packaging>Jewel Case</packaging></release>
          <release id="r2"><title>Супер</title><status>Bootleg</status></release>
          <release id="r3"><title>Third</title></release>
        </release-list></release-group>)")));
    TMBReleases releases;
    releases.LookupByReleaseGroupID(id);
    // Looking up releases by group asks for inc=releases+artists.
    EXPECT_EQ(Fake.LastRequest().RawQuery, "inc=releases+artists");
    ASSERT_EQ(releases.Count(), 3);
    EXPECT_EQ(releases.GetRelease(0).Title, "Super Meat Boy!");
    EXPECT_EQ(releases.GetRelease(0).Date, "2010-10-27");
    EXPECT_EQ(releases.GetRelease(0).Barcode, "0123");
    EXPECT_EQ(releases.GetRelease(0).Packaging, "Jewel Case");
    EXPECT_EQ(releases.GetRelease(1).Title, "Супер");
    EXPECT_EQ(releases.GetRelease(1).Status, mbrsBootleg);
    // A release without a status element maps to mbrsUnknown.
    EXPECT_EQ(releases.GetRelease(2).Status, mbrsUnknown);

    // The capture of a group lookup without releases: no releases, no failure.
    Fake.Fixture("GET", "/ws/2/release-group/" + id, "musicbrainz/release-group-f52bc6a1.xml");
    // A second lookup on the same object must clear the three earlier releases, since this capture
    // has none.
    releases.LookupByReleaseGroupID(id);
    EXPECT_EQ(releases.Count(), 0);
}

TEST_F(MusicBrainzTest, IsOfficial)
{
    // Expected results: a group is official when any release is Official or has no known status (a
    // dash or no status element), not when all are other statuses or the list is empty.
    const struct {
        QByteArray Releases;
        bool Official;
    } cases[] = {
        {"<release><status>Promotion</status></release><release><status>Bootleg</status></release>"
         "<release><status>Pseudo-Release</status></release>",
         false},
        {"<release><status>Promotion</status></release><release><status>Official</status></release>", true},
        {"<release><status>-</status></release>", true},
        {"<release><title>no status</title></release>", true},
        {"", false},
    };
    // Each case re-routes the same lookup path, so IsOfficial must fetch the group's releases on
    // every call and not reuse an earlier answer.
    TMBReleaseGroup group;
    group.MBID = "6f33e0f0-cde2-38f9-9aee-2c60af8d1a61";
    for (const auto &c : cases) {
        Fake.Route("GET", "/ws/2/release-group/" + group.MBID,
                   Xml(Metadata("<release-group><release-list>" + c.Releases + "</release-list></release-group>")));
        EXPECT_EQ(group.IsOfficial(), c.Official) << c.Releases.constData();
    }
}

TEST_F(MusicBrainzTest, BrowseByArtistPagesUntilAnEmptyPage)
{
    // Browse path has no trailing slash, which keeps it apart from the search path in Fake's
    // routes and request lists.
    Fake.Route("GET", "/ws/2/release-group", GroupPages(250, false));
    TMBReleaseGroups groups;
    groups.LookupByArtistID(KasabianID);

    const QList<TFakeRequest> requests = Fake.Requests("/ws/2/release-group");
    // 250 groups take pages at offsets 0, 100 and 200, plus one more at 300 that comes back empty
    // and ends the browse: 4 requests.
    ASSERT_EQ(requests.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(requests.at(i).RawQuery, "artist=" + KasabianID + "&limit=100&offset=" + QString::number(i * 100));
    ASSERT_EQ(groups.Count(), 250);
    EXPECT_EQ(groups.GetReleaseGroup(249).MBID, GroupId(249));
    EXPECT_EQ(groups.GetReleaseGroup(249).Title, "G249");

    // The capture: one page of 25, then the empty page that ends the browse.
    Fake.Route("GET", "/ws/2/release-group", [](const TFakeRequest &r) {
        return r.Param("offset") == "0" ? TFakeReply::Fixture("musicbrainz/browse-release-groups-artist-69b39eab.xml")
                                        : Xml(Metadata("<release-group-list/>"));
    });
    // A second browse on the same object replaces the 250 groups from the first run with the 25
    // from the capture.
    groups.LookupByArtistID(KasabianID);
    ASSERT_EQ(groups.Count(), 25);
    EXPECT_EQ(groups.GetReleaseGroup(0).Title, "Kasabian");
    EXPECT_EQ(groups.GetReleaseGroup(0).Date, "2004-07-23");
    EXPECT_EQ(groups.GetReleaseGroup(0).ReleaseType, mbrtAlbum);
    // Browse replies give no artist per group, so Artist stays empty.
    EXPECT_FALSE(groups.GetReleaseGroup(0).Artist.has_value());
}

TEST_F(MusicBrainzTest, SearchByArtistTakesOfficialFlagsThenDates)
{
    // Search and browse use different paths, so each gets its own capture: the search supplies
    // Official flags, the browse supplies dates.
    Fake.Fixture("GET", "/ws/2/release-group/", "musicbrainz/search-release-group-kasabian-empire.xml");
    Fake.Fixture("GET", "/ws/2/release-group", "musicbrainz/browse-release-groups-artist-69b39eab.xml");
    TMBReleaseGroups groups;
    groups.SearchByArtistID(KasabianID);

    // The search phase queries by arid with the same limit and offset as browsing.
    EXPECT_EQ(Fake.Requests("/ws/2/release-group/").first().RawQuery,
              "query=arid:" + KasabianID + "&limit=100&offset=0");
    // Both captures hold fewer than 100 groups, so each phase needs just one request.
    EXPECT_EQ(Fake.Requests("/ws/2/release-group").size(), 1);
    ASSERT_EQ(groups.Count(), 2);
    EXPECT_EQ(groups.GetReleaseGroup(0).Title, "Empire");
    EXPECT_TRUE(groups.GetReleaseGroup(0).Official);
    EXPECT_EQ(groups.GetReleaseGroup(0).Date, "2006-08-25");
    // Dates from the browse can be year-only and are kept as given.
    EXPECT_EQ(groups.GetReleaseGroup(1).Date, "2011");
    // Score and PrimaryType are not carried over from the search reply into the merged groups.
    EXPECT_EQ(groups.GetReleaseGroup(0).Score, 0);
    EXPECT_EQ(groups.GetReleaseGroup(0).PrimaryType, "");
}

TEST_F(MusicBrainzTest, SearchByArtistPagesWhileAPageIsFull)
{
    const struct {
        int Groups;
        int Requests; // per phase
    } cases[] = {{99, 1}, {100, 2}, {250, 3}};
    for (const auto &c : cases) {
        // Requests are cleared per case so the counts below cover only this case's two phases.
        Fake.ClearRequests();
        Fake.Route("GET", "/ws/2/release-group/", GroupPages(c.Groups, true));
        // The browse pages miss the last group: it keeps an empty date.
        Fake.Route("GET", "/ws/2/release-group", GroupPages(c.Groups, false, true));
        TMBReleaseGroups groups;
        groups.SearchByArtistID(KasabianID);
        EXPECT_EQ(Fake.Requests("/ws/2/release-group/").size(), c.Requests) << c.Groups;
        EXPECT_EQ(Fake.Requests("/ws/2/release-group").size(), c.Requests) << c.Groups;
        ASSERT_EQ(groups.Count(), c.Groups);
        EXPECT_TRUE(groups.GetReleaseGroup(0).Official);
        // Group 0 is Official from the search pages and dated 2000-01-10 from the browse pages, so
        // both phases were merged by id.
        EXPECT_EQ(groups.GetReleaseGroup(0).Date, "2000-01-10");
        // The last group's date stays empty because the browse pages list it under a different id.
        EXPECT_EQ(groups.GetReleaseGroup(c.Groups - 1).Date, "");
    }
}

TEST_F(MusicBrainzTest, SortByDate)
{
    // Both lists hold the same dates; the expected order matches plain string comparison, where an
    // empty date comes first and 2001 comes before 2001-05-03.
    const QStringList dates{"2001-05-03", "", "2001", "1999-12"};
    const QStringList sorted{"", "1999-12", "2001", "2001-05-03"};
    TMBReleases releases;
    TMBReleaseGroups groups;
    for (const QString &d : dates) {
        TMBRelease r;
        r.Date = d;
        r.Title = "r" + d;
        releases.Append(r);
        TMBReleaseGroup g;
        g.Date = d;
        groups.Append(g);
    }
    releases.SortByDate();
    groups.SortByDate();
    for (int i = 0; i < sorted.size(); ++i) {
        EXPECT_EQ(releases.GetRelease(i).Date, sorted.at(i));
        // Titles follow their dates, so the sort moves whole records and not just the date field.
        EXPECT_EQ(releases.GetRelease(i).Title, "r" + sorted.at(i));
        EXPECT_EQ(groups.GetReleaseGroup(i).Date, sorted.at(i));
    }
}

TEST(MusicBrainzText, StatusAndTypeMapping)
{
    EXPECT_EQ(MBReleaseTypeFromText("Album"), mbrtAlbum);
    EXPECT_EQ(MBReleaseTypeFromText("SpokenWord"), mbrtSpokenWord);
    EXPECT_EQ(MBReleaseTypeFromText(""), mbrtNone);
    EXPECT_EQ(MBReleaseTypeFromText("Broadcast"), mbrtBroadcast);
    // Pins the numeric value of mbrtNone, so reordering or extending the enum is caught here.
    EXPECT_EQ(static_cast<int>(mbrtNone), 12);
    EXPECT_EQ(MBReleaseStatusFromText("Pseudo-Release"), mbrsPseudoRelease);
    // Both a dash and an empty status map to mbrsUnknown.
    EXPECT_EQ(MBReleaseStatusFromText("-"), mbrsUnknown);
    EXPECT_EQ(MBReleaseStatusFromText(""), mbrsUnknown);
}

TEST(MusicBrainzText, QuotedValues)
{
    const struct {
        QString Value;
        QString Quoted;
    } cases[] = {
        {"Plain", "\"Plain\""},
        {"12\" Mix", "\"12\\\" Mix\""},
        {"Back\\slash", "\"Back\\\\slash\""},
        {"\\\"", "\"\\\\\\\"\""},
        {"Группа крови", "\"Группа крови\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MusicBrainzQuoted(c.Value), c.Quoted) << c.Value.toStdString();
}

TEST_F(MusicBrainzTest, FailuresRaise)
{
    // Each case names a call, the path its reply is routed to, the reply, and the expected
    // exception message.
    const struct {
        QString Name;
        std::function<void(TMusicBrainz &)> Call;
        QString Path;
        TFakeReply Reply;
        // Recordings must have a numeric score: a malformed or missing one raises, while releases
        // groups and artists do not.
        QString Message; // empty: only that it raises
    } cases[] = {
        {"score not a number", [](TMusicBrainz &mb) { mb.Recordings.Search("x"); }, "/ws/2/recording/",
         Xml(Metadata(R"(<recording-list><recording ext:score="9x" id="a"/></recording-list>)")), "'9x' is not a valid integer value"},
        {"score missing", [](TMusicBrainz &mb) { mb.Recordings.Search("x"); }, "/ws/2/recording/",
         Xml(Metadata(R"(<recording-list><recording id="a"/></recording-list>)")), "'' is not a valid integer value"},
        {"unknown type", [](TMusicBrainz &mb) { mb.ReleaseGroups.Search("x"); }, "/ws/2/release-group/",
         Xml(Metadata(R"(<release-group-list><release-group type="DJ-mix" id="a"/></release-group-list>)")),
         "No add Release Type - dj-mix"},
        {"unknown status", [](TMusicBrainz &mb) { mb.Releases.LookupByReleaseGroupID("g"); }, "/ws/2/release-group/g",
         Xml(Metadata("<release-group><release-list><release><status>Withdrawn</status></release></release-list></release-group>")),
         "No add status - withdrawn"},
        {"service error", [](TMusicBrainz &mb) { mb.Releases.LookupByReleaseGroupID("bad"); },
         "/ws/2/release-group/bad", TFakeReply::Fixture("musicbrainz/error-400-invalid-mbid.xml", 400), "HTTP 400: Invalid mbid."},
        {"not XML", [](TMusicBrainz &mb) { mb.Artists.Search("x"); }, "/ws/2/artist/",
         TFakeReply::Text("<html><body>Bad Gateway", 200), ""},
    };
    for (const auto &c : cases) {
        Fake.Route("GET", c.Path, c.Reply);
        TMusicBrainz mb;
        // A new client per case; the case passes only if the call throws an EError.
        try {
            c.Call(mb);
            ADD_FAILURE() << c.Name.toStdString() << ": no exception";
        } catch (const EError &e) {
            if (!c.Message.isEmpty()) {
                EXPECT_EQ(e.Message(), c.Message) << c.Name.toStdString();
            }
        }
    }

    // Relies on the route for the bad id left in place by the loop, to check that the 400 case
    // raises EHttpStatusError carrying the status.
    try {
        TMusicBrainz mb;
        mb.Releases.LookupByReleaseGroupID("bad");
        ADD_FAILURE() << "no exception";
    } catch (const EHttpStatusError &e) {
        EXPECT_EQ(e.Status(), 400);
    }
}

TEST_F(MusicBrainzTest, RefusedConnectionRaisesTheTransportError)
{
    // Points the musicbrainz endpoint at an address that refuses connections for the life of the
    // scope, so the transport error surfaces as EHttpError.
    TEndpointsScope dead("musicbrainz", DeadBase());
    TMusicBrainz mb;
    EXPECT_THROW(mb.Recordings.Search("x"), EHttpError);
}

// ---- request spacing

TEST_F(MusicBrainzTest, TwoThreadsAtOnceStillKeepTheSpacing)
{
    // Two clients on two threads must still be 1500 ms apart, so the spacing is shared across
    // instances rather than kept per object.
    Fake.Route("GET", "/ws/2/recording/", Xml(Metadata("<recording-list/>")));
    Fake.Route("GET", "/ws/2/release/", Xml(Metadata("<release-list/>")));
    // Repeated over five rounds, since the race between the threads can go either way.
    for (int round = 0; round < 5; ++round) {
        Fake.ClearRequests();
        std::thread a([] { TMusicBrainz mb; mb.Recordings.Search("a"); });
        std::thread b([] { TMusicBrainz mb; mb.Releases.Search("b"); });
        a.join();
        b.join();
        const QList<TFakeRequest> requests = Fake.Requests();
        ASSERT_EQ(requests.size(), 2);
        // Either thread may go first, hence the absolute difference.
        EXPECT_GE(std::llabs(requests.at(1).ClockMs - requests.at(0).ClockMs), 1500) << "round " << round;
    }
}

TEST_F(MusicBrainzTest, TheGateServesWhatTheUserLooksAtThenTheIdentificationThenTheBackground)
{
    // The first request is held at the service until the others wait at the gate, in the worst order.
    std::atomic<bool> release{false};
    // Only the request whose query is first is held, for up to 2000 polls of 5 ms, until release
    // is set; the others answer at once.
    Fake.Route("GET", "/ws/2/recording/", [&release](const TFakeRequest &r) {
        for (int i = 0; i < 2000 && r.Param("query") == "first" && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return Xml(Metadata("<recording-list/>"));
    });
    // Each search runs on its own thread under a priority scope, so the priority applies to that
    // thread's requests.
    const auto search = [](TMusicBrainzPriority priority, const QString &query) {
        return std::thread([priority, query] {
            TMusicBrainzPriorityScope scope(priority);
            TMusicBrainz mb;
            mb.Recordings.Search(query);
        });
    };
    std::vector<std::thread> threads;
    threads.push_back(search(TMusicBrainzPriority::Background, "first"));
    // Polls a condition for up to about 10 s and returns its final value, so a stuck gate fails
    // the assertion rather than hanging.
    const auto waitFor = [](const std::function<bool()> &done) {
        for (int i = 0; i < 2000 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return done();
    };
    // The held first request must reach the fake before the others start, so they find the gate
    // busy.
    ASSERT_TRUE(waitFor([&] { return Fake.RequestCount() == 1; }));
    const std::pair<TMusicBrainzPriority, const char *> waiting[] = {{TMusicBrainzPriority::Background, "background"},
                                                                     {TMusicBrainzPriority::Identification, "identification"},
                                                                     {TMusicBrainzPriority::Background, "background 2"},
                                                                     {TMusicBrainzPriority::User, "artist card"}};
    // Each thread starts only after the previous one is counted as waiting at the gate, so their
    // arrival order is fixed in the worst order for priority.
    for (size_t i = 0; i < std::size(waiting); ++i) {
        threads.push_back(search(waiting[i].first, QString::fromLatin1(waiting[i].second)));
        ASSERT_TRUE(waitFor([&] { return MusicBrainzGateWaiting() == int(i) + 1; }));
    }
    release = true;
    for (std::thread &t : threads)
        t.join();
    QStringList order;
    for (const TFakeRequest &r : Fake.Requests())
        order << r.Param("query");
    // The user request goes first, then identification, then the two background requests in
    // arrival order.
    EXPECT_EQ(order, (QStringList{"first", "artist card", "identification", "background", "background 2"}));
    const QList<TFakeRequest> r = Fake.Requests();
    // The priority order must still keep 1500 ms between requests.
    for (int i = 1; i < r.size(); ++i)
        EXPECT_GE(r.at(i).ClockMs - r.at(i - 1).ClockMs, 1500);
}

TEST_F(MusicBrainzTest, BackToBackRequestsWaitTheRestOfTheSpacingAndArtistSearchDoesNot)
{
    Fake.Route("GET", "/ws/2/recording/", Xml(Metadata("<recording-list/>")));
    Fake.Route("GET", "/ws/2/artist/", Xml(Metadata("<artist-list/>")));
    TMusicBrainz mb;
    // The first request sets the gate's last-request time on the manual clock.
    mb.Recordings.Search("first");
    ManualClock.Advance(400); // the caller worked a while
    QList<qint64> sleeps;
    // Sleeps are recorded from here on, so only the second and third searches are measured.
    ManualClock.OnSleep = [&](qint64 ms) { sleeps.append(ms); };
    mb.Recordings.Search("second");
    mb.Artists.Search("third");
    ManualClock.OnSleep = nullptr;

    // The second search waits only the rest of the spacing: 1500 minus the 400 already passed
    // gives 1100 ms, and the artist search adds no sleep.
    EXPECT_EQ(sleeps, QList<qint64>{1100});
    const QList<TFakeRequest> r = Fake.Requests();
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r.at(1).ClockMs - r.at(0).ClockMs, 1500);
    // The artist search is sent at the same clock time as the request before it.
    EXPECT_EQ(r.at(2).ClockMs, r.at(1).ClockMs); // not delayed
}

TEST_F(MusicBrainzTest, AnErrorAnswerCountsForTheSpacingButARefusedConnectionDoesNot)
{
    // A 503 error reply is an answer from the service, so it still counts toward the spacing.
    Fake.Route("GET", "/ws/2/recording/", Xml("<error><text>slow down</text></error>", 503));
    TMusicBrainz mb;
    EXPECT_THROW(mb.Recordings.Search("x"), EHttpStatusError);
    EXPECT_THROW(mb.Recordings.Search("x"), EHttpStatusError);
    const QList<TFakeRequest> r = Fake.Requests();
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r.at(1).ClockMs - r.at(0).ClockMs, 1500);

    // A request that never reached the service does not hold the next one up.
    {
        // The refused attempt happens after a full 1500 ms, so it has no wait of its own.
        TEndpointsScope dead("musicbrainz", DeadBase());
        ManualClock.Advance(1500);
        // A refused connection raises EHttpError and, as the next check shows, does not set a new
        // last-request time.
        EXPECT_THROW(mb.Recordings.Search("x"), EHttpError);
    }
    QList<qint64> sleeps;
    ManualClock.OnSleep = [&](qint64 ms) { sleeps.append(ms); };
    EXPECT_THROW(mb.Recordings.Search("x"), EHttpStatusError);
    ManualClock.OnSleep = nullptr;
    // The next search goes out without sleeping, since the last request that counts was the 503
    // answer, more than 1500 ms earlier.
    EXPECT_TRUE(sleeps.isEmpty());
}
