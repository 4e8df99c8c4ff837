#pragma once

#include "sync/WorkerThreads.h"

#include <atomic>
#include <functional>

// The master synchronisation thread: a pass of every step right after it starts, then one every hour,
// for the life of the program.
class TSyncThread {
public:
    static constexpr qint64 PauseMs = 3600000;
    static constexpr qint64 PauseSliceMs = 1000;

    explicit TSyncThread(std::function<void()> pass, QObject *ui = nullptr);
    // Asks the loop to end after its current step's pass and waits for it (tests).
    ~TSyncThread();

    void Start();
    void RequestStop() { FStop = true; }
    bool StopRequested() const { return FStop.load(); }
    // Passes completed so far.
    int Passes() const { return FPasses.load(); }

private:
    std::function<void()> FPass;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FStarted{false};
    std::atomic<int> FPasses{0};
    TWorkerThreads FThread;
};
