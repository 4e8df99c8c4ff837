#pragma once

#include "sync/TagReader.h"

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// Reads the tags of the files a scan is about to import on a thread of its own, in order, while the
// scan waits for the web service and the database: reading tags is the part of an import that depends
// on nothing else.
class TTagPrefetch {
public:
    TTagPrefetch();
    // Drops what is queued and ends the reader.
    ~TTagPrefetch();
    TTagPrefetch(const TTagPrefetch &) = delete;
    TTagPrefetch &operator=(const TTagPrefetch &) = delete;

    // Files whose tags will be asked for, in this order.
    void Queue(const QStringList &paths);
    // The tags of the next queued file, waiting for them if need be; false when it could not be read
    // (or nothing is queued).
    bool Next(TFileTags &tags);
    // Forgets every file not taken yet.
    void Clear();

private:
    struct TItem {
        QString Path;
        bool Done = false;
        bool Ok = false;
        TFileTags Tags;
    };
    void Work();

    std::mutex FMutex;
    std::condition_variable FChanged;
    std::deque<TItem> FItems; // in order; the reader works on the first one not done
    size_t FNextToRead = 0;   // index in FItems
    bool FEnd = false;
    std::thread FThread;
};
