#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// A watchdog that kills a child process after a time-out unless it was stopped first. It starts at
// once; Stop (or destruction) ends the wait at once, so no watchdog outlives its run and none fires
// after the run it guarded was over.
class TProcessKill {
public:
    TProcessKill(std::function<void()> kill, int timeOutMs);
    ~TProcessKill();
    TProcessKill(const TProcessKill &) = delete;
    TProcessKill &operator=(const TProcessKill &) = delete;

    void Stop();
    // Whether the time-out passed and the kill was made.
    bool Fired() const;

private:
    std::function<void()> FKill;
    int FTimeOut;
    mutable std::mutex FMutex;
    std::condition_variable FWake;
    bool FStopped = false;
    bool FFired = false;
    std::thread FThread;
};
