#pragma once

#include "support/StrictJson.h"
#include "support/XmlReader.h"
#include "sync/SyncContext.h"
#include "sync/SyncViews.h"
#include "sync/WorkerThreads.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <atomic>
#include <mutex>

// One item of a chart menu. A Billboard chart has a feed path; a Last.fm chart has none.
struct TChartItem {
    QString Name;    // the menu item's name ("Billboard200")
    QString Caption; // as the menu shows it
    QString FeedPath;
    QString LogLine;
};

// One entry of a loaded chart. Last.fm entries have no rank of their own: theirs is the position.
struct TChartEntry {
    QString Title;      // album or track title
    QString Artist;     // artist name
    QString ArtistMBID; // Last.fm songs only
    int Rank = 0;
    int LastRank = 0;   // Billboard albums only
    QString Caption;    // Billboard artists: the text under the picture
};

// The three popular charts (albums, songs, artists): which chart of each kind is chosen, the loaded
// document, and the load rule (at most once a day unless forced). Loads run on worker threads; the
// view reads the entries on the user-interface thread after the hand-over.
class TPopularCharts {
public:
    explicit TPopularCharts(const TSyncContext &context);

    static const QList<TChartItem> &Items(TChartKind kind);
    // The checked item of the kind's menu (the first at start).
    int Chosen(TChartKind kind) const { return FKinds[Index(kind)].Chosen.load(); }
    void Choose(TChartKind kind, int index);

    // Loads the chosen chart of the kind: true when loaded, false when skipped because the last load
    // is less than a day old (unless forced). Failures (network, status, malformed reply, Last.fm
    // error) are raised.
    bool Load(TChartKind kind, bool forced);
    bool PopularAlbumsLoad(bool forced) { return Load(TChartKind::Albums, forced); }
    bool PopularTracksLoad(bool forced) { return Load(TChartKind::Tracks, forced); }
    bool PopularArtistsLoad(bool forced) { return Load(TChartKind::Artists, forced); }
    QDateTime LastLoad(TChartKind kind) const;

    // The master thread's round step of a kind: unforced load, then the view shows the chart or the
    // failure. Never raises.
    void RoundStep(TChartKind kind);
    // The user picked a chart of the kind: a forced load on a worker of its own. The result of an
    // earlier worker of the kind that is still loading is dropped, so two loads never race to show.
    void StartForcedLoad(TChartKind kind);
    TWorkerThreads &Workers() { return FWorkers; }

    // The entries of the loaded chart, in chart order.
    QList<TChartEntry> Entries(TChartKind kind) const;
    // Paging of the album and artist views: 20 entries a page; pages are counted from 1.
    static constexpr int PageSize = 20;
    static int PageCount(int entries);
    static QList<TChartEntry> Page(const QList<TChartEntry> &entries, int page);

private:
    struct TKind {
        std::atomic<int> Chosen{0};
        std::atomic<int> Generation{0};
        mutable std::mutex Mutex; // guards the fields below
        TXmlNode Billboard;
        TJsonObject LastFM;
        bool IsLastFM = false;
        bool Loaded = false;
        QDateTime LastLoad;
    };
    static int Index(TChartKind kind) { return static_cast<int>(kind); }
    bool LoadChecked(TChartKind kind, bool forced, int generation);
    void ShowResult(TChartKind kind, bool loaded, const QString &failure);

    TSyncContext FContext;
    TKind FKinds[3];
    TWorkerThreads FWorkers;
};
