#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>

// What a background job's worker sees: whether its owner stopped it, and a way to run code on the
// user-interface thread that is skipped once the job was stopped.
class TJobToken {
public:
    bool Stopped() const { return FStopped.load(); }
    // Runs fn on the user-interface thread and waits; returns false without running it when the job
    // was stopped (before or while waiting).
    bool Deliver(const std::function<void()> &fn);

private:
    friend class TBackgroundJob;
    std::atomic_bool FStopped{false};
    std::atomic_bool FFinished{false};
    QObject *FContext = nullptr; // lives on the user-interface thread as long as the token
};

// Runs a function on a worker of its own. Stopping (or destroying) the job never waits for the
// worker, which may sit in a network call: the worker finishes on its own and its deliveries are
// dropped. Create and stop on the user-interface thread.
class TBackgroundJob {
public:
    explicit TBackgroundJob(std::function<void(TJobToken &token)> work);
    ~TBackgroundJob();
    TBackgroundJob(const TBackgroundJob &) = delete;
    TBackgroundJob &operator=(const TBackgroundJob &) = delete;

    void Stop();
    bool Finished() const { return FToken->FFinished.load(); }

private:
    std::shared_ptr<TJobToken> FToken;
};
