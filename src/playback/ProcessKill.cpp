#include "playback/ProcessKill.h"

#include <chrono>

TProcessKill::TProcessKill(std::function<void()> kill, int timeOutMs) : FKill(std::move(kill)), FTimeOut(timeOutMs)
{
    FThread = std::thread([this] {
        std::unique_lock lock(FMutex);
        // A real-time wait: it bounds a real process, whatever clock the rest of the program reads.
        if (FWake.wait_for(lock, std::chrono::milliseconds(FTimeOut), [this] { return FStopped; }))
            return;
        FFired = true;
        FKill();
    });
}

TProcessKill::~TProcessKill()
{
    Stop();
    FThread.join();
}

void TProcessKill::Stop()
{
    {
        std::lock_guard lock(FMutex);
        FStopped = true;
    }
    FWake.notify_all();
}

bool TProcessKill::Fired() const
{
    std::lock_guard lock(FMutex);
    return FFired;
}
