#pragma once

#include <QObject>
#include <QPointer>
#include <condition_variable>
#include <functional>
#include <mutex>

// Waits on changed (under lock) until done() holds, false on time-out (timeoutMs < 0: no limit). On
// ui's thread its events are turned meanwhile, so that workers handing results to it can go on.
bool WaitTurningEvents(std::unique_lock<std::mutex> &lock, std::condition_variable &changed, QObject *ui, int timeoutMs,
                       const std::function<bool()> &done);

// Background threads that are not joined: the program does not wait for its workers at exit. The
// owner can still wait for them (tests, and an owner that goes away before the program ends).
class TWorkerThreads {
public:
    // ui: the object whose thread the workers hand their results to; waiting on that thread keeps it
    // turning so that they can.
    explicit TWorkerThreads(QObject *ui = nullptr) : FUi(ui) {}
    // Waits for every worker.
    ~TWorkerThreads() { WaitIdle(-1); }
    TWorkerThreads(const TWorkerThreads &) = delete;
    TWorkerThreads &operator=(const TWorkerThreads &) = delete;

    void Start(std::function<void()> fn);
    // False on time-out (timeoutMs < 0: no limit).
    bool WaitIdle(int timeoutMs);
    int Live() const;

private:
    QPointer<QObject> FUi;
    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    int FLive = 0;
};
