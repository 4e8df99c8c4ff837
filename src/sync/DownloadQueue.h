#pragma once

#include "sync/SyncContext.h"
#include "sync/WorkerThreads.h"

#include <QList>
#include <QString>
#include <atomic>
#include <mutex>

// Codes of Download.id_type.
enum TDownloadQueueType { dtArtistImage = 0, dtAlbum = 1, dtConcerts = 2, dtArtistAlbums = 3 };

// The persistent download queue (table Download) and its one worker. The worker takes the oldest
// item, does its job against the web services on its own connection, removes it and goes on until the
// table is empty (TDownloadQueueThread).
class TDownloadQueue {
public:
    // The queue wakes its own worker: context.Queue is set to this queue.
    explicit TDownloadQueue(const TSyncContext &context);
    // Asks a running worker to stop at its next item and waits for it.
    ~TDownloadQueue();
    TDownloadQueue(const TDownloadQueue &) = delete;
    TDownloadQueue &operator=(const TDownloadQueue &) = delete;

    // Inserts an item on the user-interface connection; does not start the worker.
    void Add(TDownloadQueueType type, const QString &value);
    // Starts a worker unless one runs. Callable from any thread.
    void Start();
    // A worker runs.
    bool DownloadNow() const { return FDownloadNow.load(); }

    // The artists whose cards the user has open: their items go before the others, and their
    // MusicBrainz requests at the user's priority. Callable from any thread; a card watches its artist
    // while it is open.
    void WatchArtist(int artistId);
    void UnwatchArtist(int artistId);
    QList<int> WatchedArtists() const;

    const TSyncContext &Context() const { return FContext; }
    // Waits until no worker runs (processing events meanwhile on the user-interface thread, which
    // the worker hands its results to). False on time-out.
    bool WaitIdle(int timeoutMs);

private:
    friend class TDownloadQueueThread;
    // Atomic test and set of DownloadNow: true when the caller now owns the worker role.
    bool Claim();
    // Clears DownloadNow on the user-interface thread (at once when there is none).
    void ClearDownloadNow();
    bool Stopping() const { return FStopping.load(); }

    TSyncContext FContext;
    std::atomic<bool> FDownloadNow{false};
    std::atomic<bool> FStopping{false};
    mutable std::mutex FWatchedMutex;
    QList<int> FWatched; // latest first
    TWorkerThreads FWorkers;
};
