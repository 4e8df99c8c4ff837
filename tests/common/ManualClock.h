#pragma once

#include "support/Clock.h"

#include <functional>
#include <mutex>

// A clock for tests: time moves only when someone sleeps or the test advances it.
class TManualClock : public TClock {
public:
    QDateTime Now() const override;
    qint64 MonotonicMs() const override;
    // Advances the time at once; runs OnSleep first, so a test can act at the moment of a wait.
    void Sleep(qint64 ms) override;
    void Advance(qint64 ms);
    void SetNow(const QDateTime &now);

    std::function<void(qint64 ms)> OnSleep;

private:
    mutable std::mutex FMutex;
    QDateTime FNow = QDateTime(QDate(2026, 1, 15), QTime(12, 0, 0));
    qint64 FMonotonic = 1000000;
};

// Installs a clock for the lifetime of a scope.
class TClockScope {
public:
    explicit TClockScope(TClock &clock) { SetClock(&clock); }
    ~TClockScope() { SetClock(nullptr); }
};
