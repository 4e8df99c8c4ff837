#pragma once

#include <QDateTime>

// The program's one source of time and of waiting. Every wait of the program (request spacing,
// lock retries, queue retries, hourly passes) goes through it so that tests run without sleeping.
class TClock {
public:
    virtual ~TClock() = default;
    // Wall-clock local time.
    virtual QDateTime Now() const;
    // Milliseconds on a monotonic scale, for spacing and time-outs.
    virtual qint64 MonotonicMs() const;
    // Blocks the calling thread for the given time.
    virtual void Sleep(qint64 ms);
};

// The process-wide clock: the system clock unless a test installed another one.
TClock &Clock();
// Installs a clock (not owned); nullptr restores the system clock.
void SetClock(TClock *clock);
