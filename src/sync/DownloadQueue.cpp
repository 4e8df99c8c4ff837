/*
 * Keeps the persistent download queue and its single worker. Add only inserts a row, and Start
 * launches the worker. Start first claims DownloadNow atomically, so concurrent callers start at
 * most one TDownloadQueueThread. The worker clears the flag through ClearDownloadNow when it ends.
 * The watched-artist list sits behind a mutex because the worker reads it while cards change it.
 */
#include "sync/DownloadQueue.h"

#include "storage/DB.h"
#include "support/Log.h"
#include "sync/DownloadQueueThread.h"


TDownloadQueue::TDownloadQueue(const TSyncContext &context) : FContext(context), FWorkers(context.Ui)
{
    FContext.Queue = this;
}

TDownloadQueue::~TDownloadQueue()
{
    // Set before waiting, so the worker's loop sees Stopping and returns before its next item.
    // Start also refuses to launch a new worker from now on.
    FStopping = true;
    FWorkers.WaitIdle(-1);
}

void TDownloadQueue::Add(TDownloadQueueType type, const QString &value)
{
    TSqlQuery query = FContext.DB->Query("DownloadAdd");
    query.Bind(QStringLiteral("id_type"), static_cast<int>(type)).Bind(QStringLiteral("value"), value).Exec();
}

void TDownloadQueue::WatchArtist(int artistId)
{
    // Two open cards of one artist watch it twice.
    std::lock_guard lock(FWatchedMutex);
    // Prepending puts the latest opened card first, and WatchedItem walks the list in that order.
    FWatched.prepend(artistId);
}

void TDownloadQueue::UnwatchArtist(int artistId)
{
    std::lock_guard lock(FWatchedMutex);
    // removeOne drops a single entry, so an artist watched by two cards stays watched until both
    // close.
    FWatched.removeOne(artistId);
}

QList<int> TDownloadQueue::WatchedArtists() const
{
    std::lock_guard lock(FWatchedMutex);
    // Returned by value under the lock, so the worker can iterate the list without holding the
    // mutex.
    return FWatched;
}

bool TDownloadQueue::Claim()
{
    bool expected = false;
    return FDownloadNow.compare_exchange_strong(expected, true);
}

void TDownloadQueue::Start()
{
    if (FStopping || !Claim())
        return;
    FWorkers.Start([this] {
        TDownloadQueueThread worker(*this);
        worker.Run();
    });
}

void TDownloadQueue::ClearDownloadNow()
{
    if (!FContext.HandBack([this] { FDownloadNow = false; }))
        FDownloadNow = false;
}

bool TDownloadQueue::WaitIdle(int timeoutMs)
{
    return FWorkers.WaitIdle(timeoutMs);
}
