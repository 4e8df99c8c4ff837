/*
 * Keeps wall and monotonic time that change only through Advance, Sleep or SetNow, each read or
 * change taken under one mutex for cross-thread use.
 */
#include "common/ManualClock.h"

QDateTime TManualClock::Now() const
{
    std::lock_guard lock(FMutex);
    return FNow;
}

qint64 TManualClock::MonotonicMs() const
{
    std::lock_guard lock(FMutex);
    return FMonotonic;
}

void TManualClock::Sleep(qint64 ms)
{
    if (OnSleep)
        OnSleep(ms);
    Advance(ms);
}

void TManualClock::Advance(qint64 ms)
{
    std::lock_guard lock(FMutex);
    FMonotonic += ms;
    FNow = FNow.addMSecs(ms);
}

void TManualClock::SetNow(const QDateTime &now)
{
    std::lock_guard lock(FMutex);
    FNow = now;
}
