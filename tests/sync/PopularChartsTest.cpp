/*
 * Tests the popular charts against a fake server. The fixture serves a generated RSS feed on each
 * chart address and a stored last.fm JSON reply on the API address. It runs a round of one step
 * per kind, then checks the log lines starting with "Popular", the calls to the views and the
 * parsed entries. The cases cover reloading once a day, a chosen source loading at once, paging,
 * and feed or rank failures reaching the view of their kind.
 */
#include "SyncTestSupport.h"

#include "sync/PopularCharts.h"

namespace {

// Builds a feed of `items` items. Artist items carry the caption "n: Artist n". Other items rank n
// this week and n+1 last week, so item 3 has ranks 3 and 4.
QByteArray Feed(int items, const char *kind)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>Chart</title>";
    for (int i = 1; i <= items; ++i) {
        const QByteArray n = QByteArray::number(i);
        if (QByteArray(kind) == "artists")
            xml += "<item><title>" + n + ": Artist " + n + "</title><artist>Artist " + n + "</artist></item>";
        else
            xml += "<item><title>ignored</title><chart_item_title>Title " + n + "</chart_item_title><artist>Artist " + n
                + "</artist><rank_this_week>" + n + "</rank_this_week><rank_last_week>" + QByteArray::number(i + 1)
                + "</rank_last_week></item>";
    }
    // The trailing description is a channel child outside any item, so the expected entry counts
    // show it never becomes an entry.
    return xml + "<description>not an item</description></channel></rss>";
}

class PopularChartsTest : public TSyncFixture {
protected:
    // The charts are constructed in the initializer list from a context that carries a last.fm
    // key; the routes are registered in the body afterwards.
    PopularChartsTest() : Charts(ChartsContext())
    {
        // 45 albums fill three pages, and 0 artists give an empty list that still reports
        // ChartLoaded. The emerging-artists feed answers the artist source chosen as 1.
        Fake.Route("GET", "/rss/charts/billboard-200", TFakeReply::Text(Feed(45, "albums"), 200, "application/rss+xml"));
        Fake.Route("GET", "/rss/charts/hot-100", TFakeReply::Text(Feed(3, "songs"), 200, "application/rss+xml"));
        Fake.Route("GET", "/rss/charts/artist-100", TFakeReply::Text(Feed(0, "artists"), 200, "application/rss+xml"));
        Fake.Route("GET", "/rss/charts/twitter-emerging-artists", TFakeReply::Text(Feed(2, "artists"), 200, "application/rss+xml"));
        // Only requests whose method parameter is chart.getTopTracks get this stored reply.
        Fake.Fixture("GET", "/2.0/", "lastfm/chart.getTopTracks.json", {{"method", "chart.getTopTracks"}});
    }
    TSyncContext ChartsContext()
    {
        TSyncContext context = Context();
        context.LastFMApiKey = "testkey";
        return context;
    }
    void Round()
    {
        // The order albums, tracks, artists matches the view indexes 0, 1 and 2 in the expected
        // calls.
        for (TChartKind kind : {TChartKind::Albums, TChartKind::Tracks, TChartKind::Artists})
            Charts.RoundStep(kind);
    }
    // Keeps only chart lines so that other components' logging cannot change the comparisons.
    QStringList ChartLog()
    {
        QStringList lines;
        for (const QString &line : Log())
            if (line.startsWith("Popular"))
                lines.append(line);
        return lines;
    }

    TPopularCharts Charts;
};

} // namespace

TEST_F(PopularChartsTest, ARoundLoadsEachKindOnceADayAndAChoiceLoadsAtOnce)
{
    Round();
    EXPECT_EQ(ChartLog(), (QStringList{"Popular albums load Billboard", "Popular tracks load BillboardTheHot100Chart",
                                       "Popular artists load BillboardArtist100"}));
    EXPECT_EQ(Views.Calls(), (QStringList{"ChartLoaded 0", "ChartLoaded 1", "ChartLoaded 2"}));

    Views.Clear();
    // An hour later the log still holds three lines and no view is called, so a round within the
    // same day does not reload.
    ManualClock.Advance(3600 * 1000);
    Round();
    EXPECT_EQ(ChartLog().size(), 3);
    EXPECT_TRUE(Views.Calls().isEmpty());

    Charts.Choose(TChartKind::Tracks, 4); // "LastFM Top Tracks"
    // The forced load runs on the worker pool, so the test waits for it to go idle before reading
    // the log or the entries.
    Charts.StartForcedLoad(TChartKind::Tracks);
    ASSERT_TRUE(Charts.Workers().WaitIdle(20000));
    EXPECT_EQ(ChartLog().last(), "Popular tracks load LastFMTopTracks");
    EXPECT_EQ(Views.Calls(), QStringList{"ChartLoaded 1"});
    const QList<TChartEntry> tracks = Charts.Entries(TChartKind::Tracks);
    ASSERT_EQ(tracks.size(), 20);
    EXPECT_EQ(tracks[0].Title, "SICKO MODE");
    EXPECT_EQ(tracks[0].Artist, "Travi$ Scott");
    EXPECT_EQ(tracks[0].ArtistMBID, "e4a51f17-a57b-47b1-b37b-f552d0f8e9e6");
    EXPECT_EQ(tracks[19].Rank, 20);

    Views.Clear();
    // A full day later every kind loads again, the forced tracks load included.
    ManualClock.Advance(24 * 3600 * 1000);
    Round();
    EXPECT_EQ(Views.Calls(), (QStringList{"ChartLoaded 0", "ChartLoaded 1", "ChartLoaded 2"}));
}

TEST_F(PopularChartsTest, EntriesAndPages)
{
    Round();
    const QList<TChartEntry> albums = Charts.Entries(TChartKind::Albums);
    ASSERT_EQ(albums.size(), 45);
    // At 20 entries a page, 45 entries give pages of 20, 20 and 5; page 4 is empty and page 3
    // starts at item 41.
    EXPECT_EQ(TPopularCharts::PageCount(albums.size()), 3);
    const QList<int> sizes = {TPopularCharts::Page(albums, 1).size(), TPopularCharts::Page(albums, 2).size(),
                              TPopularCharts::Page(albums, 3).size(), TPopularCharts::Page(albums, 4).size()};
    EXPECT_EQ(sizes, (QList<int>{20, 20, 5, 0}));
    EXPECT_EQ(TPopularCharts::Page(albums, 3).first().Title, "Title 41");
    EXPECT_EQ(albums[2].Artist, "Artist 3");
    EXPECT_EQ(albums[2].Rank, 3);
    EXPECT_EQ(albums[2].LastRank, 4);
    EXPECT_EQ(Charts.Entries(TChartKind::Tracks).size(), 3);
    EXPECT_TRUE(Charts.Entries(TChartKind::Artists).isEmpty());
    EXPECT_EQ(TPopularCharts::PageCount(0), 0);

    Charts.Choose(TChartKind::Artists, 1);
    // Passing true loads at once and reports success. For artists the caption comes from the item
    // title.
    ASSERT_TRUE(Charts.Load(TChartKind::Artists, true));
    const QList<TChartEntry> artists = Charts.Entries(TChartKind::Artists);
    ASSERT_EQ(artists.size(), 2);
    EXPECT_EQ(artists[1].Artist, "Artist 2");
    EXPECT_EQ(artists[1].Caption, "2: Artist 2");
}

TEST_F(PopularChartsTest, AFailureReachesTheViewOfItsKind)
{
    // Truncated XML fails the tracks with a parse message, and the 404 reply fails the artists
    // with "HTTP 404".
    Fake.Route("GET", "/rss/charts/hot-100", TFakeReply::Text("<rss><channel><item>", 200, "application/rss+xml"));
    Fake.Route("GET", "/rss/charts/artist-100", TFakeReply::Text("gone", 404));
    Round();
    const QStringList calls = Views.Calls();
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0], "ChartLoaded 0");
    EXPECT_TRUE(calls[1].startsWith("ChartFailed 1 ")) << calls[1].toStdString();
    EXPECT_EQ(calls[2], "ChartFailed 2 HTTP 404");
    // A failed kind is tried again on the next round.
    Views.Clear();
    ManualClock.Advance(3600 * 1000);
    Round();
    // Only the two failed kinds are loaded again; the albums already loaded today are not.
    EXPECT_EQ(Views.Calls().size(), 2);
}

TEST_F(PopularChartsTest, AnAlbumChartWithARankThatIsNotANumberFails)
{
    struct TCase {
        const char *ThisWeek;
        const char *LastWeek;
        const char *Result;
    };
    // An empty last-week rank and spaces around a rank are accepted. "7.", an empty this-week rank
    // or a word fails, and the message names the field.
    for (const TCase &c : {TCase{"7", "", "ChartLoaded 0"}, TCase{" 7 ", "12", "ChartLoaded 0"},
                           TCase{"7.", "1", "ChartFailed 0 Invalid chart rank \"7.\" in rank_this_week"},
                           TCase{"", "1", "ChartFailed 0 Invalid chart rank \"\" in rank_this_week"},
                           TCase{"7", "new", "ChartFailed 0 Invalid chart rank \"new\" in rank_last_week"}}) {
        const QByteArray feed = QByteArray("<rss><channel><item><chart_item_title>T</chart_item_title><artist>A</artist>")
            + "<rank_this_week>" + c.ThisWeek + "</rank_this_week><rank_last_week>" + c.LastWeek
            + "</rank_last_week></item></channel></rss>";
        Fake.Route("GET", "/rss/charts/billboard-200", TFakeReply::Text(feed, 200, "application/rss+xml"));
        Views.Clear();
        Charts.StartForcedLoad(TChartKind::Albums);
        ASSERT_TRUE(Charts.Workers().WaitIdle(20000));
        EXPECT_EQ(Views.Calls(), QStringList{c.Result}) << c.ThisWeek << " / " << c.LastWeek;
    }
}
