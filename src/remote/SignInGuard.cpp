/*
 * Tracks wrong passwords per address as a count and the time of the last one, plus a shared queue
 * of recent failure times over all addresses, all under one mutex and on the monotonic clock.
 * Locked consults both, Failed feeds both, and Succeeded forgets the address.
 */
#include "remote/SignInGuard.h"

#include "support/Clock.h"

qint64 TSignInGuard::PauseAfter(int failures)
{
    if (failures < FreeTries)
        return 0;
    qint64 pause = FirstPauseMs;
    // The pause doubles once per failure beyond FreeTries: with 7 failures it goes 1000, 2000,
    // 4000 ms. The loop stops once the cap is reached, so large counts cannot overflow.
    for (int i = FreeTries; i < failures && pause < MaxPauseMs; ++i)
        pause *= 2;
    return qMin(pause, MaxPauseMs);
}

bool TSignInGuard::Locked(const QString &address)
{
    std::lock_guard lock(FMutex);
    const auto it = FEntries.constFind(address);
    if (it == FEntries.constEnd())
        return false;
    const qint64 now = Clock().MonotonicMs();
    if (now < it->LastFailureMs + PauseAfter(it->Failures))
        return true;
    while (!FRecentFailures.empty() && now - FRecentFailures.front() >= GlobalWindowMs)
        FRecentFailures.pop_front();
    return FRecentFailures.size() >= size_t(GlobalTries);
}

void TSignInGuard::Failed(const QString &address)
{
    std::lock_guard lock(FMutex);
    const qint64 now = Clock().MonotonicMs();
    Prune(now);
    TEntry &entry = FEntries[address];
    ++entry.Failures;
    entry.LastFailureMs = now;
    FRecentFailures.push_back(now);
    // Only the last GlobalTries times are kept, which is enough for Locked to tell whether that
    // many fell within the window.
    while (FRecentFailures.size() > size_t(GlobalTries))
        FRecentFailures.pop_front();
}

void TSignInGuard::Succeeded(const QString &address)
{
    std::lock_guard lock(FMutex);
    FEntries.remove(address);
}

void TSignInGuard::Prune(qint64 now)
{
    // Addresses quiet for a day start afresh; keeps the table small.
    if (FEntries.size() < 1024)
        return;
    for (auto it = FEntries.begin(); it != FEntries.end();) {
        if (now - it->LastFailureMs > 24 * 3600 * 1000LL)
            it = FEntries.erase(it);
        else
            ++it;
    }
}
