#pragma once

#include "sync/TagReader.h"

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Reads the tags of the files a scan is about to import on a thread of its own, in order, while the
// scan writes the ones before: reading tags is the part of an import that depends on nothing else.
class TTagPrefetch {
public:
    // How a file's tags are read (ReadFileTags; tests put a slow reader in).
    using TReader = std::function<TTagRead(const QString &path, TFileTags &tags, QString *problem)>;

    explicit TTagPrefetch(TReader reader = {});
    // Drops what is queued and ends the reader (after the file it reads now).
    ~TTagPrefetch();
    TTagPrefetch(const TTagPrefetch &) = delete;
    TTagPrefetch &operator=(const TTagPrefetch &) = delete;

    // Files whose tags will be asked for, in this order.
    void Queue(const QStringList &paths);
    // The tags of the next queued file, waiting for them if need be (NotAudio when nothing is queued).
    // When they are not there within slowMs, onSlow runs first, once, on the caller's thread: the scan
    // commits what it has rather than hold the library while a file is read.
    TTagRead Next(TFileTags &tags, QString *problem = nullptr, int slowMs = 5, const std::function<void()> &onSlow = {});
    // Forgets every file not taken yet.
    void Clear();

private:
    struct TItem {
        QString Path;
        bool Done = false;
        TTagRead Result = TTagRead::NotAudio;
        QString Problem;
        TFileTags Tags;
    };
    void Work();

    TReader FReader;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::deque<TItem> FItems; // in order; the reader works on the first one not done
    size_t FNextToRead = 0;   // index in FItems
    bool FEnd = false;
    std::thread FThread;
};
