// The news tab (new albums by pages, concerts in the region, the region change) and the popular view
// (charts as tiles and rows, pages, menus, failures, which artist a chart artist is).
#include "views/ViewsTestSupport.h"

#include "player/TrackItem.h"
#include "support/Geo.h"
#include "sync/PopularCharts.h"
#include "views/discover/NewsTab.h"
#include "views/discover/NewsWidget.h"
#include "views/common/SectionTabStrip.h"
#include "views/discover/Popular.h"
#include "views/discover/RegionChange.h"

#include <QCoreApplication>
#include <cmath>

namespace {

// The news tab works on the fixture's database with Host as its card host; one artist owns every
// album and concert the tests add. News is declared first, so it is built before FArtist gets its
// id in the body.
class NewsTest : public TViewsFixture {
protected:
    NewsTest() : News(DB.get(), &Host)
    {
        // The location is reset here and in the destructor so a region stored by one test never
        // carries into another.
        SetMyLocation(TMyLocation());
        FArtist = AddArtist(QStringLiteral("Кино"), QStringLiteral("m-kino"));
    }
    ~NewsTest() override { SetMyLocation(TMyLocation()); }
    void AddNewAlbums(int count)
    {
        // Sync dates count up from 2026-01-01 with the day zero-padded, so album 7 gets 2026-01-07
        // and the highest number is the newest.
        for (int i = 1; i <= count; ++i)
            Exec(QStringLiteral("INSERT INTO Album (id_artist, title, date, id_type, sync_date) VALUES (%1, 'Новый %2', '2026', 1, '2026-01-%3')")
                     .arg(FArtist)
                     .arg(i)
                     .arg(i, 2, 10, QChar(u'0')));
    }
    // A concert km kilometres north of the region's centre, hours from now (the manual clock).
    void AddConcert(const QString &title, double km, int hours)
    {
        // The concert sits on the region's meridian: km along the surface over an earth radius of
        // 6372.795 km gives radians, turned to degrees, so 100 km adds about 0.899 degrees of
        // latitude.
        const TMyLocation region = MyLocation();
        // The manual clock's now shifted by hours, so a negative value makes a concert in the
        // past.
        const QString date = ManualClock.Now().addSecs(hours * 3600).toString(QStringLiteral("yyyy-MM-ddThh:mm:ss"));
        Exec(QStringLiteral("INSERT INTO Concert (id_artist, title, date, region_lat, region_lng, ticket_url, sync_date) "
                            "VALUES (%1, '%2', '%3', %4, %5, '', '2026-01-01')")
                 .arg(FArtist)
                 .arg(title, date)
                 .arg(region.Lat + km * 180.0 / M_PI / 6372.795, 0, 'f', 9)
                 .arg(region.Lng, 0, 'f', 9));
    }
    // The titles of the concert items the tab holds now, in its order.
    QStringList ConcertTitles() const
    {
        QStringList titles;
        for (const TNewConcertItem *c : News.NewConcertsItems())
            titles << c->Title;
        return titles;
    }

    TNewsTab News;
    int FArtist = 0;
};

// Twenty albums in pages of nine: More gives 9, 18, then all 20, while Less goes straight back to
// nine rather than one page back to 18.
TEST_F(NewsTest, NewAlbumsNineAtATime)
{
    // With no albums yet the tab reports no news.
    News.ShowAlbums(0);
    EXPECT_TRUE(News.NoNews());
    AddNewAlbums(20);
    News.ShowAlbums(0);
    ASSERT_EQ(News.NewAlbumsItems().size(), 9);
    EXPECT_EQ(News.NewAlbumsItems()[0]->FTitle, QStringLiteral("Новый 20")) << "newest first";
    EXPECT_TRUE(News.MoreVisible());
    EXPECT_FALSE(News.LessVisible());
    News.More();
    EXPECT_EQ(News.NewAlbumsItems().size(), 18);
    EXPECT_TRUE(News.LessVisible());
    News.More();
    EXPECT_EQ(News.NewAlbumsItems().size(), 20);
    EXPECT_FALSE(News.MoreVisible());
    News.Less();
    EXPECT_EQ(News.NewAlbumsItems().size(), 9);
    EXPECT_FALSE(News.LessVisible());
    // A click on the artist's name opens the card.
    News.OpenArtist(FArtist, QStringLiteral("m-kino"), QStringLiteral("Кино"));
    EXPECT_EQ(Host.Calls.last(), QStringLiteral("ArtistOpen Кино m-kino"));
}

// Both blocks are filled before the widget exists, so the strip has to take its titles from what
// the tab already holds when the window first shows.
TEST_F(NewsTest, TheStripNamesTheBlocksOfNewsFilledBeforeTheWindowShows)
{
    // As at start-up: the news is read before the window first shows.
    AddNewAlbums(3);
    // Five kilometres away and seven hours ahead, well inside the region.
    AddConcert(QStringLiteral("сегодня"), 5, 7);
    News.ShowAlbums(0);
    News.ShowConcerts();
    TNewsWidget widget(&News);
    widget.resize(970, 600);
    widget.show();
    // One pass of events lets the shown widget lay out and fill its strip before the titles are
    // read.
    QCoreApplication::processEvents();
    EXPECT_EQ(widget.findChild<TSectionTabStrip *>()->Titles(), (QStringList{"АЛЬБОМЫ", "КОНЦЕРТЫ"}));
}

// With no concerts at all the block is not shown.
TEST_F(NewsTest, ConcertsAheadWithinTheRadius)
{
    News.ShowConcerts();
    EXPECT_FALSE(News.ConcertsShown());
    // Three concerts: a day in the past, 100 km away and 100.4 km away, both seven hours ahead;
    // only the 100 km one shows, so the limit lies between those two distances.
    AddConcert(QStringLiteral("вчера"), 10, -24);
    AddConcert(QStringLiteral("сегодня вечером, 100 км"), 100, 7);
    AddConcert(QStringLiteral("100,4 км"), 100.4, 7);
    News.ShowConcerts();
    EXPECT_EQ(ConcertTitles(), QStringList{QStringLiteral("сегодня вечером, 100 км")});
    EXPECT_TRUE(News.ConcertsShown());
    EXPECT_FALSE(News.NoConcertsInRegion());
    EXPECT_EQ(News.NewConcertsItems()[0]->DateTexts.Time, QStringLiteral("19:00"));

    // Rows, but none near: the block says so.
    Exec("DELETE FROM Concert WHERE title LIKE 'сегодня%'");
    // Only the past and the 100.4 km concerts remain: the block stays shown with its
    // nothing-in-the-region note, and NoNews stays false although there are no albums.
    News.ShowConcerts();
    EXPECT_TRUE(News.ConcertsShown());
    EXPECT_TRUE(News.NoConcertsInRegion());
    EXPECT_FALSE(News.NoNews());
}

TEST_F(NewsTest, RegionChange)
{
    // This route answers only requests whose address is Сидней.
    Fake.Fixture("GET", "/maps/api/geocode/json", "google-maps/geocode-sydney.json", {{"address", "Сидней"}});
    const TRegionChangeResult changed = ChangeRegion(*DB, QStringLiteral("Сидней"));
    EXPECT_TRUE(changed.Changed) << changed.Message.toStdString();
    const TFakeRequest asked = Fake.Requests("/maps/api/geocode/json").first();
    EXPECT_EQ(asked.Param("language"), "ru");
    // The address parameter comes last in the raw query, percent-encoded as UTF-8.
    EXPECT_TRUE(asked.RawQuery.endsWith("address=%D0%A1%D0%B8%D0%B4%D0%BD%D0%B5%D0%B9"));
    EXPECT_EQ(MyLocation().Name, QStringLiteral("Sydney NSW, Australia"));
    // The new region is kept both in memory and in the settings; the longitude is stored as the
    // text the capture gives.
    EXPECT_DOUBLE_EQ(MyLocation().Lat, -33.8688197);
    EXPECT_EQ(DB->GetSettingStr("MyLocationLng"), QStringLiteral("151.2092955"));

    // Refused or empty replies and failures leave the region as it was and store nothing.
    struct {
        const char *Name;
        TFakeReply Reply;
        QString Message;
    } cases[] = {
        {"over the query limit", TFakeReply::Fixture("google-maps/error-over-query-limit.json"), QStringLiteral("OVER_QUERY_LIMIT")},
        {"no result", TFakeReply::Text(R"({"results":[],"status":"ZERO_RESULTS"})", 200, "application/json"), QStringLiteral("ZERO_RESULTS")},
        {"OK without a result", TFakeReply::Text(R"({"results":[],"status":"OK"})", 200, "application/json"), QStringLiteral("ZERO_RESULTS")},
        {"not JSON", TFakeReply::Text("<html>", 200, "text/html"), QString()},
        {"service down", TFakeReply::Text("down", 503), QStringLiteral("HTTP 503")},
    };
    // Each case replaces the geocode route for any address; none may change the stored Sydney, in
    // memory or in settings.
    for (const auto &c : cases) {
        Fake.Route("GET", "/maps/api/geocode/json", c.Reply);
        const TRegionChangeResult result = ChangeRegion(*DB, QStringLiteral("Нигде"));
        EXPECT_FALSE(result.Changed) << c.Name;
        // A reply that is not JSON has no set message, so only its being non-empty is checked for
        // it.
        if (!c.Message.isEmpty())
            EXPECT_EQ(result.Message, c.Message) << c.Name;
        EXPECT_FALSE(result.Message.isEmpty()) << c.Name;
        EXPECT_EQ(MyLocation().Name, QStringLiteral("Sydney NSW, Australia")) << c.Name;
        EXPECT_EQ(DB->GetSettingStr("MyLocationName"), QStringLiteral("Sydney NSW, Australia")) << c.Name;
    }
    // An address of spaces alone does not change the region either.
    EXPECT_FALSE(ChangeRegion(*DB, QStringLiteral("   ")).Changed);
}

// ---- popular view

QByteArray Feed(int items, const char *kind)
{
    // Builds an RSS 2.0 chart feed with items entries; 0 gives an empty channel.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>Chart</title>";
    for (int i = 1; i <= items; ++i) {
        const QByteArray n = QByteArray::number(i);
        // Artist items carry a ranked title and the same artist, Kasabian; any other kind gives
        // the album and song form with title, artist, rank i and last week's rank i + 1.
        if (QByteArray(kind) == "artists")
            xml += "<item><title>" + n + ": Artist " + n + "</title><artist>Kasabian</artist></item>";
        else
            xml += "<item><title>ignored</title><chart_item_title>Title " + n + "</chart_item_title><artist>Artist " + n
                + "</artist><rank_this_week>" + n + "</rank_this_week><rank_last_week>" + QByteArray::number(i + 1)
                + "</rank_last_week></item>";
    }
    return xml + "</channel></rss>";
}

// Charts is declared before Popular, so it is built first; Popular gets the fixture's player and
// Host. The chart paths answer with 21 albums, 3 songs and 2 artists, and MusicBrainz artist
// searches with the Kasabian capture.
class PopularTest : public TViewsFixture {
protected:
    PopularTest() : Charts(ChartsContext()), Popular(DB.get(), Player(), &Host)
    {
        Popular.SetCharts(&Charts);
        Fake.Route("GET", "/rss/charts/billboard-200", TFakeReply::Text(Feed(21, "albums"), 200, "application/rss+xml"));
        Fake.Route("GET", "/rss/charts/hot-100", TFakeReply::Text(Feed(3, "songs"), 200, "application/rss+xml"));
        Fake.Route("GET", "/rss/charts/artist-100", TFakeReply::Text(Feed(2, "artists"), 200, "application/rss+xml"));
        Fake.Fixture("GET", "/ws/2/artist/", "musicbrainz/search-artist-kasabian.xml");
    }
    TSyncContext ChartsContext()
    {
        TSyncContext context = Context();
        context.Charts = nullptr; // the test hands the results over itself
        context.LastFMApiKey = "testkey";
        return context;
    }
    // The load must succeed; then the view is told by hand, as the context has no charts link. An
    // ASSERT in this void helper ends only the helper on failure, not the calling test.
    void Load(TChartKind kind)
    {
        ASSERT_TRUE(Charts.Load(kind, true));
        Popular.ChartLoaded(kind);
    }

    TPopularCharts Charts;
    TPopular Popular;
};

// 21 albums in pages of 20: the first page holds 20, the second the last one, and a further
// NextPage stays on page 2.
TEST_F(PopularTest, AlbumChartInPagesOfTwenty)
{
    EXPECT_EQ(Popular.BlockText(TChartKind::Albums), QStringLiteral("Ожидание..."));
    EXPECT_EQ(Popular.ButtonCaption(TChartKind::Albums), QStringLiteral("Billboard 200"));
    Load(TChartKind::Albums);
    ASSERT_EQ(Popular.Albums().size(), 20);
    EXPECT_EQ(Popular.Pages(TChartKind::Albums), 2);
    EXPECT_EQ(Popular.Albums()[0]->Line1(), QStringLiteral("1: Title 1"));
    EXPECT_EQ(Popular.Albums()[0]->Line2(), QStringLiteral("Artist 1"));
    EXPECT_EQ(Popular.Albums()[0]->objectName(), QStringLiteral("BillboardAlbum0"));
    Popular.NextPage(TChartKind::Albums);
    ASSERT_EQ(Popular.Albums().size(), 1);
    EXPECT_EQ(Popular.Albums()[0]->Line1(), QStringLiteral("21: Title 21"));
    Popular.NextPage(TChartKind::Albums); // the last page: nothing
    EXPECT_EQ(Popular.Page(TChartKind::Albums), 2);
    // Clicking the one album on page two opens its play panel; turning the page shows the block
    // anew and frees it.
    Popular.Albums()[0]->Click();
    ASSERT_TRUE(Popular.AlbumPlay());
    EXPECT_EQ(Popular.AlbumPlay()->objectName(), QStringLiteral("BillboardAlbumPlay1"));
    Popular.PrevPage(TChartKind::Albums);
    EXPECT_FALSE(Popular.AlbumPlay()) << "a new show of the block frees the player";
}

TEST_F(PopularTest, ChartMenuCaptionsAndForcedLoads)
{
    const QStringList captions = Popular.MenuCaptions(TChartKind::Albums);
    // Menu captions write & as && for Qt menus, while the button caption drops the ampersands.
    const int rnb = int(captions.indexOf(QStringLiteral("Billboard Top R&&B/Hip-Hop Album")));
    ASSERT_GE(rnb, 0);
    // An empty feed for the chosen chart: choosing starts a load, the block reads Загрузка...
    // meanwhile, and once the workers are idle and the view is told it reads Нет альбомов.
    Fake.Route("GET", "/rss/charts/r-b-hip-hop-albums", TFakeReply::Text(Feed(0, "albums"), 200, "application/rss+xml"));
    Popular.ChooseChart(TChartKind::Albums, rnb);
    EXPECT_EQ(Popular.ButtonCaption(TChartKind::Albums), QStringLiteral("Billboard Top RB/Hip-Hop Album"));
    EXPECT_EQ(Popular.BlockText(TChartKind::Albums), QStringLiteral("Загрузка..."));
    ASSERT_TRUE(WaitFor([&] { return Requests("/rss/charts/r-b-hip-hop-albums") == 1; }));
    ASSERT_TRUE(Charts.Workers().WaitIdle(20000));
    Popular.ChartLoaded(TChartKind::Albums);
    EXPECT_EQ(Popular.BlockText(TChartKind::Albums), QStringLiteral("Нет альбомов"));
}

TEST_F(PopularTest, SongsPlayAndFailuresKeepAListOnShow)
{
    Load(TChartKind::Tracks);
    ASSERT_EQ(Popular.Tracks().size(), 3);
    EXPECT_EQ(Popular.Tracks()[1]->OrigTitle(), QStringLiteral("Title 2"));
    EXPECT_TRUE(Popular.Tracks()[1]->PartOfCollection());
    // Clicking the second song fills the player with all three chart songs and plays index 1.
    Popular.Tracks()[1]->Click();
    EXPECT_EQ(Player()->Count(), 3);
    EXPECT_EQ(Player()->PlayingTrackIndex(), 1);
    Player()->Stop();
    // A failure on a chart already on show keeps its list and shows no text; on the album chart,
    // never loaded, the message becomes the block text.
    Popular.ChartFailed(TChartKind::Tracks, QStringLiteral("HTTP 503"));
    EXPECT_EQ(Popular.Tracks().size(), 3) << "the list on show stays";
    EXPECT_EQ(Popular.BlockText(TChartKind::Tracks), QString());

    Popular.ChartFailed(TChartKind::Albums, QStringLiteral("Couldn't connect"));
    EXPECT_EQ(Popular.BlockText(TChartKind::Albums), QStringLiteral("Couldn't connect"));
    Load(TChartKind::Artists);
    EXPECT_EQ(Popular.Artists().size(), 2);
    // For artists a failure drops the loaded list, shows the message and narrows the block to 200
    // pixels.
    Popular.ChartFailed(TChartKind::Artists, QStringLiteral("HTTP 404"));
    EXPECT_TRUE(Popular.Artists().isEmpty());
    EXPECT_EQ(Popular.BlockText(TChartKind::Artists), QStringLiteral("HTTP 404"));
    EXPECT_EQ(Popular.BlockWidth(TChartKind::Artists), 200);
}

TEST_F(PopularTest, ChartArtistIsConfirmedOnMusicBrainz)
{
    Load(TChartKind::Artists);
    ASSERT_EQ(Popular.Artists().size(), 2);
    EXPECT_EQ(Popular.Artists()[0]->Caption, QStringLiteral("1: Artist 1"));
    // Kasabian: one artist with 80 or more, so its card opens at once.
    Popular.Artists()[0]->Click();
    ASSERT_TRUE(WaitFor([&] { return !Popular.Confirming(); }));
    // The search asks for the item's artist field, Kasabian, not its ranked title.
    EXPECT_EQ(Fake.Requests("/ws/2/artist/").first().Param("query"), QStringLiteral("artist:Kasabian"));
    EXPECT_EQ(Host.Calls.last(), QStringLiteral("ArtistOpen Kasabian 69b39eab-6577-46a4-a9f5-817839092033"));
    // No artist scores 80: the user is told.
    Fake.Route("GET", "/ws/2/artist/", TFakeReply::Text(TFakeMusicBrainz::Metadata(
                                           "<artist-list><artist id=\"x\" ext:score=\"79\"><name>Kasabian</name></artist></artist-list>"),
                                       200, "application/xml"));
    // The replaced reply has one artist scoring 79, one below the 80 of the first case, so a
    // message comes instead of a card.
    Popular.Artists()[1]->Click();
    // Waits for both the end of confirming and the recorded message.
    ASSERT_TRUE(WaitFor([&] { return !Popular.Confirming() && Host.Calls.last().startsWith("Message"); }));
    EXPECT_EQ(Host.Calls.last(), QStringLiteral("Message Артист не найден"));
    TMBArtist artist;
    artist.Name = QStringLiteral("Кино");
    // The caption adds the disambiguation in parentheses only when one is set.
    EXPECT_EQ(TPopular::ConfirmCaption(artist), QStringLiteral("Кино"));
    artist.Disambiguation = QStringLiteral("Russian band");
    EXPECT_EQ(TPopular::ConfirmCaption(artist), QStringLiteral("Кино (Russian band)"));
}

} // namespace
