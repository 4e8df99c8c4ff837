/*
 * Prefetches file tags in queue order on one background thread. Queue appends paths; Work reads
 * the item at FNextToRead with the mutex released and marks it Done; Next waits for the front
 * item, takes its tags and pops it. Clear and the destructor empty the queue; a read still in
 * progress then finds its item gone and drops the result.
 */
#include "sync/TagPrefetch.h"

TTagPrefetch::TTagPrefetch(TReader reader)
    : FReader(reader ? std::move(reader)
                     : TReader([](const QString &path, TFileTags &tags, QString *problem) {
                           return ReadFileTags(path, tags, TagReadBudgetMs, problem);
                       })),
      FThread([this] { Work(); })
{
}

TTagPrefetch::~TTagPrefetch()
{
    {
        std::lock_guard lock(FMutex);
        // With FEnd set, the reader returns at its next wait, after any file it is reading.
        FEnd = true;
        FItems.clear();
        FNextToRead = 0;
    }
    FChanged.notify_all();
    FThread.join();
}

void TTagPrefetch::Queue(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    {
        std::lock_guard lock(FMutex);
        for (const QString &path : paths) {
            TItem item;
            item.Path = path;
            FItems.push_back(std::move(item));
        }
    }
    FChanged.notify_all();
}

TTagRead TTagPrefetch::Next(TFileTags &tags, QString *problem, int slowMs, const std::function<void()> &onSlow)
{
    std::unique_lock lock(FMutex);
    // Nothing queued: no wait at all.
    if (FItems.empty())
        return TTagRead::NotAudio;
    const auto ready = [this] { return FItems.empty() || FItems.front().Done; };
    // wait_for is false when the front item is still not done after slowMs; onSlow runs with the
    // lock released, so the reader is not held up by it.
    if (!FChanged.wait_for(lock, std::chrono::milliseconds(slowMs), ready) && onSlow) {
        lock.unlock();
        onSlow();
        lock.lock();
    }
    FChanged.wait(lock, ready);
    if (FItems.empty())
        return TTagRead::NotAudio;
    const TTagRead result = FItems.front().Result;
    tags = std::move(FItems.front().Tags);
    if (problem)
        *problem = FItems.front().Problem;
    FItems.pop_front();
    // The popped front was done, so FNextToRead was at least 1. Example: items A and B done and C
    // queued, index 2; after A is popped the index is 1, still pointing at C.
    --FNextToRead;
    return result;
}

void TTagPrefetch::Clear()
{
    // A file being read meanwhile is dropped when it is done (the reader finds it gone).
    std::lock_guard lock(FMutex);
    FItems.clear();
    FNextToRead = 0;
}

void TTagPrefetch::Work()
{
    std::unique_lock lock(FMutex);
    for (;;) {
        FChanged.wait(lock, [this] { return FEnd || FNextToRead < FItems.size(); });
        if (FEnd)
            return;
        const QString path = FItems[FNextToRead].Path;
        // The lock is released during the read, so Queue, Next and Clear do not wait for the file.
        lock.unlock();
        TFileTags tags;
        QString problem;
        const TTagRead result = FReader(path, tags, &problem);
        lock.lock();
        // A Clear during the read may have dropped the item; then the result is thrown away.
        if (FNextToRead < FItems.size() && FItems[FNextToRead].Path == path) {
            TItem &item = FItems[FNextToRead];
            item.Tags = std::move(tags);
            item.Result = result;
            item.Problem = problem;
            item.Done = true;
            ++FNextToRead;
        }
        // Notified even when the result is dropped, so a waiting Next can recheck an empty queue.
        FChanged.notify_all();
    }
}
