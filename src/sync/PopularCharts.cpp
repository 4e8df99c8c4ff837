/*
 * Holds the three kinds of popular chart: a fixed menu of Billboard feeds and Last.fm charts for
 * each kind, and per kind the chosen item, the last loaded document and its load time. Unforced
 * loads come from RoundStep and run at most once a day. Forced loads come from StartForcedLoad on
 * a worker thread, where a generation counter drops the results of superseded workers. ShowResult
 * hands each outcome to the chart view. Entries turns the stored XML or JSON into ranked entries,
 * and PageCount and Page cut them into pages.
 */
#include "sync/PopularCharts.h"

#include "services/LastFM.h"
#include "services/ServiceHttp.h"
#include "support/Clock.h"
#include "support/Endpoints.h"
#include "support/Errors.h"
#include "support/Log.h"
#include "sync/FailureMessage.h"

namespace {

// Builds every menu item, Last.fm ones included, which pass an empty path. Album items leave log
// empty because LoadChecked writes a fixed line for albums.
TChartItem Billboard(const char *name, const char *caption, const char *path, const char *log = "")
{
    return TChartItem{QString::fromUtf8(name), QString::fromUtf8(caption), QString::fromUtf8(path), QString::fromUtf8(log)};
}


// Returns the value as text whatever its JSON type, and an empty string for a null value.
QString JsonText(const TJsonObject &object, const QString &key)
{
    return object.IsNull(key) ? QString() : object.Raw().value(key).toVariant().toString();
}

} // namespace

const QList<TChartItem> &TPopularCharts::Items(TChartKind kind)
{
    // These lists are built once, on the first call. Chosen stores an index into them, so
    // reordering the items changes which chart a stored choice means.
    static const QList<TChartItem> albums = {
        Billboard("Billboard200", "Billboard 200", "/rss/charts/billboard-200"),
        Billboard("BillboardDigitalAlbumsChart", "Billboard Digital Albums", "/rss/charts/digital-albums"),
        Billboard("BillboardTopCountryAlbums", "Billboard Top Country Albums", "/rss/charts/country-albums"),
        Billboard("BillboardTopRockAlbums", "Billboard Top Rock Albums", "/rss/charts/rock-albums"),
        Billboard("BillboardAlternativeAlbums", "Billboard Alternative Albums", "/rss/charts/alternative-albums"),
        Billboard("BillboardHardRockAlbums", "Billboard Hard Rock Albums", "/rss/charts/hard-rock-albums"),
        Billboard("BillboardFolkAlbums", "Billboard Folk Albums", "/rss/charts/folk-albums"),
        Billboard("BillboardTopRBHipHopAlbum", "Billboard Top R&&B/Hip-Hop Album", "/rss/charts/r-b-hip-hop-albums"),
        Billboard("BillboardRBAlbums", "Billboard R&&B Albums", "/rss/charts/r-and-b-albums"),
        Billboard("BillboardRapAlbums", "Billboard Rap Albums", "/rss/charts/rap-albums"),
        Billboard("BillboardTopDanceElectronicAlbums", "Billboard Top Dance/Electronic Albums", "/rss/charts/dance-electronic-albums"),
        Billboard("BillboardTopLatinAlbums", "Billboard  Top Latin Albums", "/rss/charts/latin-albums"),
        Billboard("BillboardTopChristianAlbums", "Billboard Top Christian Albums", "/rss/charts/christian-albums"),
        Billboard("BillboardBluesAlbums", "Billboard Blues Albums", "/rss/charts/blues-albums"),
        Billboard("BillboardClassicalAlbums", "Billboard Classical Albums", "/rss/charts/classical-albums"),
        Billboard("BillboardJazzAlbums", "Billboard Jazz Albums", "/rss/charts/jazz-albums"),
        Billboard("BillboardNewAgeAlbums", "Billboard New Age Albums", "/rss/charts/new-age-albums"),
        Billboard("BillboardReggaeAlbums", "Billboard Reggae Albums", "/rss/charts/reggae-albums"),
    };
    static const QList<TChartItem> tracks = {
        Billboard("BillboardTheHot100Chart", "Billboard The Hot 100 Chart", "/rss/charts/hot-100",
                  "Popular tracks load BillboardTheHot100Chart"),
        Billboard("BillboardRadioSongsChart", "Billboard Radio Songs Chart", "/rss/charts/radio-songs",
                  "Popular tracks load BillboardRadioSongsChart"),
        Billboard("BillboardDigitalSongsChart", "Billboard Digital Songs Chart", "/rss/charts/digital-songs",
                  "Popular tracks load BillboardDigitalSongsChart"),
        Billboard("BillboardStreamingSongsChart", "Billboard Streaming Songs Chart", "/rss/charts/streaming-songs",
                  "Popular tracks load BillboardStreamingSongsChart"),
        Billboard("LastFMTopTracks1", "LastFM Top Tracks", "", "Popular tracks load LastFMTopTracks"),
    };
    // An empty feed path is what LoadChecked takes as the mark of a Last.fm chart.
    static const QList<TChartItem> artists = {
        Billboard("BillboardArtist100", "Billboard Artist 100", "/rss/charts/artist-100",
                  "Popular artists load BillboardArtist100"),
        Billboard("BillboardTwitterEmergingArtists", "Billboard Twitter Emerging Artists",
                  "/rss/charts/twitter-emerging-artists", "Popular artists load BillboardTwitterEmergingArtists"),
        Billboard("LastFMTopArtists", "LastFM Top Artists", "", "Popular artists load LastFMTopArtists"),
    };
    switch (kind) {
    case TChartKind::Albums:
        return albums;
    case TChartKind::Tracks:
        return tracks;
    case TChartKind::Artists:
        // Artists falls through to the return after the switch, so any other value of kind also
        // gets the artists list.
        break;
    }
    return artists;
}

// An album chart whose ranks are not numbers fails as a whole, its message shown in the album block. A
// missing last week's rank is a new entry (0).
namespace {

// Rejects a feed whose rank_this_week is not an integer, or whose rank_last_week is neither empty
// nor an integer. For example, " 12 " passes after trimming, an empty last-week rank passes, and
// an empty this-week rank throws. A document with no root element passes unchecked.
void CheckAlbumRanks(const TXmlNode &feed)
{
    const QList<TXmlNode> roots = feed.Children();
    if (roots.isEmpty())
        return;
    for (const TXmlNode &item : roots.first().Child(QStringLiteral("channel")).Children(QStringLiteral("item"))) {
        for (const QString &name : {QStringLiteral("rank_this_week"), QStringLiteral("rank_last_week")}) {
            const QString rank = item.ChildText(name).trimmed();
            bool number = false;
            rank.toInt(&number);
            if (!number && !(rank.isEmpty() && name == u"rank_last_week"))
                throw EError(QStringLiteral("Invalid chart rank \"") + rank + QStringLiteral("\" in ") + name);
        }
    }
}

} // namespace

TPopularCharts::TPopularCharts(const TSyncContext &context) : FContext(context), FWorkers(context.Ui)
{
}

void TPopularCharts::Choose(TChartKind kind, int index)
{
    // An index outside the kind's menu is ignored and the previous choice is kept. Chosen is
    // atomic, so no mutex is taken here.
    if (index >= 0 && index < Items(kind).size())
        FKinds[Index(kind)].Chosen = index;
}

QDateTime TPopularCharts::LastLoad(TChartKind kind) const
{
    const TKind &k = FKinds[Index(kind)];
    // The lock is needed because worker threads write LastLoad.
    std::lock_guard lock(k.Mutex);
    return k.LastLoad;
}

bool TPopularCharts::Load(TChartKind kind, bool forced)
{
    return LoadChecked(kind, forced, -1);
}

// A generation of -1, passed by Load, turns off the check against superseded workers.
bool TPopularCharts::LoadChecked(TChartKind kind, bool forced, int generation)
{
    TKind &k = FKinds[Index(kind)];
    if (!forced) {
        std::lock_guard lock(k.Mutex);
        // For example, after a load at 10:00 on Monday, every unforced call before 10:00 on
        // Tuesday returns false without fetching.
        if (k.LastLoad.isValid() && Clock().Now() < k.LastLoad.addDays(1))
            return false;
    }
    // The choice is read once. A Choose made during the fetch does not change which item this load
    // stores.
    const TChartItem &item = Items(kind).at(k.Chosen.load());
    WriteLog(kind == TChartKind::Albums ? QStringLiteral("Popular albums load Billboard") : item.LogLine);

    TXmlNode billboard;
    TJsonObject lastfm;
    const bool isLastFM = item.FeedPath.isEmpty();
    if (isLastFM) {
        TLastFM client = FContext.NewLastFM();
        lastfm = kind == TChartKind::Tracks ? client.Chart.GetTopTracks(1, 50) : client.Chart.GetTopArtists(1, 100);
    } else {
        // The fetch and the parse run without the mutex, so Entries and LastLoad are not blocked
        // on the network. A failure throws before any state changes, so the previous chart stays.
        billboard = ParseXml(ServiceGet(Endpoint(QStringLiteral("billboard")) + item.FeedPath).Body);
        if (kind == TChartKind::Albums)
            CheckAlbumRanks(billboard);
    }

    std::lock_guard lock(k.Mutex);
    // A worker of the kind whose chart has been replaced by a newer choice keeps its result to itself.
    if (generation >= 0 && generation != k.Generation.load())
        return false;
    // Both documents are replaced together, and the unused one is left empty, so a switch between
    // Billboard and Last.fm leaves no stale document behind.
    k.Billboard = billboard;
    k.LastFM = lastfm;
    k.IsLastFM = isLastFM;
    k.Loaded = true;
    k.LastLoad = Clock().Now();
    return true;
}

void TPopularCharts::ShowResult(TChartKind kind, bool loaded, const QString &failure)
{
    // Without an attached chart view, results are not reported.
    if (!FContext.Charts)
        return;
    FContext.HandBack([&] {
        if (loaded)
            FContext.Charts->ChartLoaded(kind);
        else
            FContext.Charts->ChartFailed(kind, failure);
    });
}

void TPopularCharts::RoundStep(TChartKind kind)
{
    try {
        if (Load(kind, false))
            ShowResult(kind, true, QString());
    } catch (const std::exception &e) {
        // Reporting a failure can itself throw. The inner catch swallows that, which keeps
        // RoundStep from raising.
        try {
            ShowResult(kind, false, FailureMessage(e));
        } catch (const std::exception &) {
        }
    }
}

void TPopularCharts::StartForcedLoad(TChartKind kind)
{
    // The counter is raised before the worker starts, so every earlier worker of this kind finds a
    // different generation and drops its result. For example, picks that make generations 1 and 2
    // leave worker 1, if it finishes last, returning false in LoadChecked.
    const int generation = ++FKinds[Index(kind)].Generation;
    FWorkers.Start([this, kind, generation] {
        try {
            if (LoadChecked(kind, true, generation))
                ShowResult(kind, true, QString());
        } catch (const std::exception &e) {
            // A superseded worker's failure is not shown either, so it cannot cover the newer
            // chart.
            if (generation == FKinds[Index(kind)].Generation.load())
                ShowResult(kind, false, FailureMessage(e));
        }
    });
}

QList<TChartEntry> TPopularCharts::Entries(TChartKind kind) const
{
    const TKind &k = FKinds[Index(kind)];
    std::lock_guard lock(k.Mutex);
    QList<TChartEntry> entries;
    if (!k.Loaded)
        return entries;
    if (k.IsLastFM) {
        const QString list = kind == TChartKind::Tracks ? QStringLiteral("tracks") : QStringLiteral("artists");
        const QString entry = kind == TChartKind::Tracks ? QStringLiteral("track") : QStringLiteral("artist");
        // The Last.fm reply nests its list as tracks.track or artists.artist. A missing level
        // yields an empty array and so no entries.
        const QJsonArray items = k.LastFM.Raw().value(list).toObject().value(entry).toArray();
        for (qsizetype i = 0; i < items.size(); ++i) {
            const TJsonObject item(items.at(i).toObject());
            TChartEntry e;
            // The rank is the position: index 0 becomes rank 1.
            e.Rank = static_cast<int>(i + 1);
            if (kind == TChartKind::Tracks) {
                e.Title = JsonText(item, QStringLiteral("name"));
                const TJsonObject artist(item.Raw().value(QStringLiteral("artist")).toObject());
                e.Artist = JsonText(artist, QStringLiteral("name"));
                e.ArtistMBID = JsonText(artist, QStringLiteral("mbid"));
            } else {
                e.Artist = JsonText(item, QStringLiteral("name"));
            }
            entries.append(e);
        }
        return entries;
    }
    const QList<TXmlNode> roots = k.Billboard.Children();
    if (roots.isEmpty())
        return entries;
    // The same RSS layout as in CheckAlbumRanks: the first root's channel, then its item elements.
    const QList<TXmlNode> items = roots.first().Child(QStringLiteral("channel")).Children(QStringLiteral("item"));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const TXmlNode &item = items.at(i);
        TChartEntry e;
        e.Rank = static_cast<int>(i + 1);
        e.Artist = item.ChildText(QStringLiteral("artist"));
        if (kind == TChartKind::Artists) {
            e.Caption = item.ChildText(QStringLiteral("title"));
        } else {
            e.Title = item.ChildText(QStringLiteral("chart_item_title"));
        }
        if (kind == TChartKind::Albums) {
            // Album ranks replace the position. CheckAlbumRanks has made sure they parse, and an
            // empty last-week rank converts to 0, the mark of a new entry.
            e.Rank = item.ChildText(QStringLiteral("rank_this_week")).trimmed().toInt();
            e.LastRank = item.ChildText(QStringLiteral("rank_last_week")).trimmed().toInt();
        }
        entries.append(e);
    }
    return entries;
}

int TPopularCharts::PageCount(int entries)
{
    // Rounds up: 41 entries give (41 + 19) / 20 = 3 pages, and 0 entries give 0 pages.
    return (entries + PageSize - 1) / PageSize;
}

QList<TChartEntry> TPopularCharts::Page(const QList<TChartEntry> &entries, int page)
{
    if (page < 1)
        return {};
    // Page 3 of 41 entries is mid(40, 20) and holds one entry. A page past the end yields an empty
    // list.
    return entries.mid(static_cast<qsizetype>(page - 1) * PageSize, PageSize);
}
