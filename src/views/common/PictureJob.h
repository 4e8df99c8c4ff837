#pragma once

#include "views/common/Pictures.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

// A picture worker on one of two small shared pools: files (decoding from the image folders) and web
// (lookups and downloads, which may sit in a network call). Hundreds of tiles may ask at once; the
// pools bound the threads. The result reaches the receiver on its thread unless the job was stopped
// or the receiver is gone meanwhile. Create and stop on the receiver's thread.
class TPictureJob {
public:
    enum TPool { pFiles, pWeb };
    using TWork = std::function<TPicture(const std::function<bool()> &stopped)>;
    using TDone = std::function<void(const TPicture &picture)>;

    TPictureJob(TPool pool, QObject *receiver, TWork work, TDone done);
    ~TPictureJob();
    TPictureJob(const TPictureJob &) = delete;
    TPictureJob &operator=(const TPictureJob &) = delete;

    void Stop();
    bool Finished() const;

    // Waits until both pools are idle, processing events meanwhile (tests, benchmarks). False on time-out.
    static bool WaitIdle(int timeoutMs);

private:
    struct TState;
    std::shared_ptr<TState> FState;
};
