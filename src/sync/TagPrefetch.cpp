#include "sync/TagPrefetch.h"

TTagPrefetch::TTagPrefetch() : FThread([this] { Work(); })
{
}

TTagPrefetch::~TTagPrefetch()
{
    {
        std::lock_guard lock(FMutex);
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
        for (const QString &path : paths)
            FItems.push_back(TItem{path});
    }
    FChanged.notify_all();
}

bool TTagPrefetch::Next(TFileTags &tags)
{
    std::unique_lock lock(FMutex);
    if (FItems.empty())
        return false;
    FChanged.wait(lock, [this] { return FItems.empty() || FItems.front().Done; });
    if (FItems.empty())
        return false;
    const bool ok = FItems.front().Ok;
    tags = std::move(FItems.front().Tags);
    FItems.pop_front();
    --FNextToRead;
    return ok;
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
        lock.unlock();
        TFileTags tags;
        const bool ok = ReadFileTags(path, tags);
        lock.lock();
        if (FNextToRead < FItems.size() && FItems[FNextToRead].Path == path) {
            TItem &item = FItems[FNextToRead];
            item.Tags = std::move(tags);
            item.Ok = ok;
            item.Done = true;
            ++FNextToRead;
        }
        FChanged.notify_all();
    }
}
