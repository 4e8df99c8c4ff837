// The search panel's logic: what is asked of MusicBrainz, the library and YouTube, how the results
// become tiles and rows, and that an older search never shows over a newer one.
#include "views/ViewsTestSupport.h"

#include "player/TrackItem.h"
#include "views/discover/SearchFrame.h"

#include <QCoreApplication>
#include <QSet>
#include <QThread>
#include <atomic>
#include <memory>

namespace {

// MBID given to the library's Kasabian artist in the first test, and the value the ArtistOpen call
// must carry after that artist's tile is clicked.
const QString KasabianMBID = QStringLiteral("69b39eab-6577-46a4-a9f5-817839092033");

// Fixture around one TSearchFrame. The constructor serves canned MusicBrainz artist, release-group
// and recording answers and a YouTube search, so every service answers unless a test replaces a
// route. Tests that need other answers call Fake.Route after construction, and the later route is
// the one served.
class SearchTest : public TViewsFixture {
protected:
    // Frame is built from DB, Player() and Host of TViewsFixture; the base class is constructed
    // before this member, so all three exist here.
    SearchTest() : Frame(DB.get(), Player(), &Host)
    {
        Fake.Fixture("GET", "/ws/2/artist/", "musicbrainz/search-artist-kasabian.xml");
        Fake.Fixture("GET", "/ws/2/release-group/", "musicbrainz/search-release-group.xml");
        Fake.Fixture("GET", "/ws/2/recording/", "musicbrainz/search-recording.xml");
        YouTubeSearch();
    }
    // Search1 only starts a search. The helper then waits until Searching() is false, so later
    // assertions see the finished result rather than a partial one.
    void Search(const QString &query)
    {
        Frame.Search1(query);
        ASSERT_TRUE(WaitFor([&] { return !Frame.Searching(); }));
    }
    // Each tile becomes "name #ArtistID", so one list comparison checks the order, the names and
    // which library id each tile carries.
    QStringList ArtistNames() const
    {
        QStringList names;
        for (const TArtistItem *a : Frame.Artists())
            names << a->FArtistName + QStringLiteral(" #%1").arg(a->ArtistID);
        return names;
    }

    TSearchFrame Frame;
};

TEST_F(SearchTest, FindsArtistsAlbumsAndSongs)
{
    // Two library artists: one whose MBID matches the web result, and one that only shares part of
    // the name.
    const int id = AddArtist(QStringLiteral("Kasabian"), KasabianMBID);
    const int other = AddArtist(QStringLiteral("The Kasabian Tribute"), QStringLiteral("m-tribute"));
    // The leading and trailing spaces must be gone from Fq1 and from every request made below.
    Search(QStringLiteral("  Kasabian "));
    EXPECT_EQ(Frame.Fq1(), QStringLiteral("Kasabian"));
    // Score 100 shown, 73 not; the library's own artist once, with its id; another library match after.
    EXPECT_EQ(ArtistNames(), (QStringList{QStringLiteral("Kasabian #%1").arg(id), QStringLiteral("The Kasabian Tribute #%1").arg(other)}));
    // Tiles are named by their position, counting from zero.
    EXPECT_EQ(Frame.Artists()[0]->objectName(), QStringLiteral("SearchArtistItem0"));
    // The release-group fixture holds several groups, and the frame keeps only those scoring at
    // least 90, which leaves one.
    ASSERT_EQ(Frame.Albums().size(), 1) << "the release groups after the first are below 90";
    EXPECT_EQ(Frame.AlbumsTitle(), QStringLiteral("АЛЬБОМЫ"));
    EXPECT_EQ(Frame.Tracks().size(), 25);
    // The first song's first source is the video id taken from the first item of the YouTube
    // search reply; there are 25 rows because maxResults asks for 25.
    EXPECT_EQ(Frame.Tracks()[0]->Sources().GetItem(0).Stream, QStringLiteral("gQ_1zX-F_No"));
    EXPECT_TRUE(Frame.ResultsShown());
    // The artist search gets the "artist:" field prefix, while the release-group search and
    // YouTube get the bare trimmed text.
    EXPECT_EQ(Fake.Requests("/ws/2/artist/").first().Param("query"), QStringLiteral("artist:Kasabian"));
    EXPECT_EQ(Fake.Requests("/ws/2/release-group/").first().Param("query"), QStringLiteral("Kasabian"));
    EXPECT_EQ(Fake.Requests("/youtube/v3/search").first().Param("q"), QStringLiteral("Kasabian"));
    EXPECT_EQ(Fake.Requests("/youtube/v3/search").first().Param("maxResults"), QStringLiteral("25"));

    // An artist opens its card; a song plays with the songs as the queue.
    Frame.Artists()[0]->Click();
    // Clicking the artist tile reaches Host as "ArtistOpen", followed by the name and the MBID.
    EXPECT_EQ(Host.Calls.last(), QStringLiteral("ArtistOpen Kasabian ") + KasabianMBID);
    // A disc id is set first so the check below shows that playing a search song clears it. The
    // queue becomes all 25 songs, and the clicked fourth one (index 3) plays.
    Player()->SetDiscID(QStringLiteral("0badc0de"));
    Frame.Tracks()[3]->Click();
    EXPECT_EQ(Player()->Count(), 25);
    EXPECT_EQ(Player()->PlayingTrackIndex(), 3);
    EXPECT_EQ(Player()->DiscID(), QString());
    Player()->Stop();
    // An album opens its player below it, in the panel's vertical style.
    Frame.Albums()[0]->Click();
    // Clicking the album tile creates its AlbumPlay under the panel, and that AlbumPlay must use
    // the vertical style apsVer.
    ASSERT_TRUE(Frame.AlbumPlay());
    EXPECT_EQ(Frame.AlbumPlay()->objectName(), QStringLiteral("SearchAlbumPlay1"));
    EXPECT_EQ(Frame.AlbumPlay()->Style(), apsVer);
}

TEST_F(SearchTest, ArtistAndSongAskForRecordings)
{
    // Text of the form "artist - song" is split. The artist part goes to the artist search, a
    // recording search is made with both parts quoted, no release-group search is made, and
    // YouTube still gets the whole text.
    Search(QStringLiteral("Kasabian - Empire"));
    EXPECT_EQ(Fake.Requests("/ws/2/artist/").first().Param("query"), QStringLiteral("artist:Kasabian"));
    ASSERT_EQ(Requests("/ws/2/recording/"), 1);
    EXPECT_EQ(Fake.Requests("/ws/2/recording/").first().Param("query"), QStringLiteral(R"(recording:"Empire" AND artist:"Kasabian")"));
    EXPECT_EQ(Requests("/ws/2/release-group/"), 0);
    EXPECT_EQ(Fake.Requests("/youtube/v3/search").first().Param("q"), QStringLiteral("Kasabian - Empire"));
    EXPECT_EQ(Frame.AlbumsTitle(), QStringLiteral("АЛЬБОМЫ KASABIAN C ПЕСНЕЙ \"EMPIRE\""));
    // One tile per release group, however many of its releases hold the song.
    QStringList groups;
    // The group MBIDs are collected so that comparing the list size with its set size proves no
    // release group got two tiles.
    for (const TAlbumItem *album : Frame.Albums())
        groups << album->AlbumGroupMBID;
    ASSERT_FALSE(groups.isEmpty());
    EXPECT_EQ(groups.size(), QSet<QString>(groups.begin(), groups.end()).size());
}

TEST_F(SearchTest, QueriesReachTheServicesIntact)
{
    // Each case pairs typed text with the artist query MusicBrainz receives once decoded.
    // Characters of the MusicBrainz query syntax (/ & " ( ) : ?) get a backslash, while % and #
    // pass unchanged, which shows the text also survives URL encoding on the way. YouTube must get
    // the text exactly as typed.
    struct {
        QString Query;
        QString ArtistQuery; // as MusicBrainz receives it, decoded
    } cases[] = {
        {QStringLiteral("AC/DC & \"Friends\""), QStringLiteral("artist:AC\\/DC \\& \\\"Friends\\\"")},
        {QStringLiteral("50% #1 (live)"), QStringLiteral("artist:50% #1 \\(live\\)")},
        {QStringLiteral("Кино: Звезда?"), QStringLiteral("artist:Кино\\: Звезда\\?")},
    };
    for (const auto &c : cases) {
        // Requests are cleared each round so that first() is this case's request and not an
        // earlier one.
        Fake.ClearRequests();
        Search(c.Query);
        EXPECT_EQ(Fake.Requests("/ws/2/artist/").first().Param("query"), c.ArtistQuery) << c.Query.toStdString();
        EXPECT_EQ(Fake.Requests("/youtube/v3/search").first().Param("q"), c.Query) << c.Query.toStdString();
    }
    // The library is searched with the text as typed.
    AddArtist(QStringLiteral("AC/DC & \"Friends\""), QStringLiteral("m-acdc"));
    // A library artist with the raw, unescaped name must still be found, so the library is matched
    // on the typed text and not on the escaped query.
    Search(QStringLiteral("AC/DC & \"Friends\""));
    EXPECT_TRUE(ArtistNames().join(u',').contains(QStringLiteral("AC/DC & \"Friends\"")));
}

TEST_F(SearchTest, NewerSearchWinsOverAnOlderOneStillRunning)
{
    // Set by the handler once it has answered the slow query. It is held in a shared_ptr copied
    // into the route, so it lives as long as the route; it is atomic because the handler writes it
    // while the test polls it.
    auto slowServed = std::make_shared<std::atomic_bool>(false);
    // The answer to a query containing "slow" is delayed 600 ms and keeps the name Kasabian. Any
    // other query is answered at once with the name changed to "Newer", so the test can tell which
    // search produced the tiles.
    Fake.Route("GET", "/ws/2/artist/", [slowServed](const TFakeRequest &r) {
        QByteArray body = TFakeService::ReadFixture("musicbrainz/search-artist-kasabian.xml");
        if (r.Param("query").contains(QStringLiteral("slow"))) {
            QThread::msleep(600);
            *slowServed = true;
        } else
            body.replace("<name>Kasabian</name>", "<name>Newer</name>");
        return TFakeReply::Text(body, 200, "application/xml");
    });
    Frame.Search1(QStringLiteral("slow one"));
    // The newer search starts only after the slow request has reached the service, so the older
    // search is really in flight.
    ASSERT_TRUE(WaitFor([&] { return Requests("/ws/2/artist/") == 1; }));
    Search(QStringLiteral("fast one"));
    // The fast search finishes first and shows the single "Newer" artist.
    ASSERT_EQ(Frame.Artists().size(), 1);
    EXPECT_EQ(Frame.Artists()[0]->FArtistName, QStringLiteral("Newer"));
    // The older search ends later (it asks nothing more once stopped); its results never show.
    ASSERT_TRUE(WaitFor([&] { return slowServed->load(); }));
    // After the slow answer is served, events are pumped for about 200 ms (20 rounds of 10 ms) so
    // that any late delivery of the old result would have been handled before the checks.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    EXPECT_EQ(Frame.Fq1(), QStringLiteral("fast one"));
    EXPECT_EQ(Frame.Artists()[0]->FArtistName, QStringLiteral("Newer"));
}

TEST_F(SearchTest, NothingFoundBlankOrFailed)
{
    // Input made only of spaces starts no search: Searching() stays false, no request is sent, and
    // the idle message "Поиск" remains.
    Frame.Search1(QStringLiteral("   "));
    EXPECT_FALSE(Frame.Searching());
    EXPECT_EQ(Fake.RequestCount(), 0);
    EXPECT_EQ(Frame.Message(), QStringLiteral("Поиск"));

    // Every service answers with an empty list, so nothing is shown and the message quotes the
    // query, e.g. "zzzz" becomes "\"zzzz\" не найдено".
    Fake.Route("GET", "/ws/2/artist/", TFakeReply::Text(TFakeMusicBrainz::Metadata("<artist-list/>"), 200, "application/xml"));
    Fake.Route("GET", "/ws/2/release-group/", TFakeReply::Text(TFakeMusicBrainz::Metadata("<release-group-list/>"), 200, "application/xml"));
    Fake.Route("GET", "/youtube/v3/search", TFakeReply::Text(R"({"items":[]})", 200, "application/json"));
    Search(QStringLiteral("zzzz"));
    EXPECT_FALSE(Frame.ResultsShown());
    EXPECT_EQ(Frame.Message(), QStringLiteral("\"zzzz\" не найдено"));

    // A failure anywhere ends the search with its message; what was found before is not shown.
    Fake.Route("GET", "/youtube/v3/search", TFakeReply::Fixture("youtube/error-403-permission-denied.json", 403));
    Fake.Fixture("GET", "/ws/2/artist/", "musicbrainz/search-artist-kasabian.xml");
    Search(QStringLiteral("Kasabian"));
    EXPECT_FALSE(Frame.ResultsShown());
    EXPECT_TRUE(Frame.Artists().isEmpty());
    EXPECT_TRUE(Frame.Message().startsWith(QStringLiteral("YouTube error 403")));
}

} // namespace
