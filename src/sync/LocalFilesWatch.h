#pragma once

#include "sync/FolderWatch.h"
#include "sync/SyncContext.h"
#include "sync/TagPrefetch.h"
#include "sync/WorkerThreads.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <mutex>

struct TLocalFilesWatchOptions {
    // A batch is applied once the folders were quiet this long, or gathered for at most MaxGatherMs.
    int GatherMs = 200;
    int MaxGatherMs = 1000;
    TFolderWatchOptions Watch;
    // How tags are read (tests put a slow reader in); empty: ReadFileTags.
    TTagPrefetch::TReader Reader;
};

// The watch of the local files source's folders, beside its scheduled runs: a file closed after
// writing, moved, deleted, a folder created, moved or deleted reaches the library within a moment
// through the same import as a run. Changes are gathered until the folders are quiet for GatherMs (at
// most MaxGatherMs) and applied as one batch (TLocalFilesChanges); a moved file or folder keeps its
// tracks, a new folder is watched and its files imported. Lost events (the kernel's queue overflowed)
// fall back to a rescan of the folders. Folders the kernel cannot report on (the watch limit, network
// mounts) are said once in the sources window (Notice) and left to the scheduled runs.
//
// One thread of its own waits on the inotify descriptor; it rests (no descriptor) while no folder is
// followed. Made and told on the user-interface thread; its imports use the synchronisation connection.
class TLocalFilesWatch : public QObject {
    Q_OBJECT
public:
    using TOptions = TLocalFilesWatchOptions;
    struct TStats {
        int Watches = 0; // folders watched now
        int Batches = 0;
        int Transactions = 0;
        int Imported = 0;
        int Moved = 0;
        int Removed = 0;
        int Rescans = 0; // of all folders (lost events) or of one (a folder added)
    };

    explicit TLocalFilesWatch(const TSyncContext &context, TOptions options = {}, QObject *parent = nullptr);
    // Stops the thread and waits for it (turning the user-interface thread's events meanwhile).
    ~TLocalFilesWatch() override;

    // Any thread. The folders to follow; none: the watch rests. rescanNew: folders not followed until
    // now are scanned as well (one the user just added), since their files were never seen.
    void SetFolders(const QStringList &folders, bool rescanNew);
    // Any thread: folders that could not be watched (gone, the limit) are tried again.
    void Retry();
    // Waits until every change made before the call is in the library (false on time-out).
    bool WaitSettled(int timeoutMs);
    TStats Stats() const;

    // What the sources window says about the watch; empty when every folder is followed.
    QString Notice() const;
    static QString LimitNotice();
    static QString NoEventsNotice(const QStringList &folders);

signals:
    // On the user-interface thread.
    void NoticeChanged();

private:
    struct TRoot {
        bool Watched = false;
        bool Limit = false;
        QStringList WithoutEvents;
    };
    class TWorker;

    void Wake();
    void PublishNotice(bool limit, const QStringList &withoutEvents);

    TSyncContext FContext;
    TOptions FOptions;
    int FWakeFd = -1;

    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    // Guarded by FMutex: the commands for the thread and what it reports.
    bool FStop = false;
    bool FFoldersChanged = false;
    QStringList FFolders;
    bool FRescanNew = false;
    bool FRetry = false;
    quint64 FSettleAsked = 0;
    quint64 FSettled = 0;
    TStats FStats;
    bool FLimit = false;
    QStringList FWithoutEvents;

    TWorkerThreads FThread;
};
