/*
 * Process-wide time source: a swappable TClock pointer that defaults to a system clock built on
 * Qt.
 */
#include "support/Clock.h"

#include <QElapsedTimer>
#include <QThread>
#include <atomic>

QDateTime TClock::Now() const
{
    return QDateTime::currentDateTime();
}

qint64 TClock::MonotonicMs() const
{
    // The timer starts at the first MonotonicMs call in the process, and every later call counts
    // from that moment.
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

void TClock::Sleep(qint64 ms)
{
    // Zero and negative waits return at once.
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

namespace {
TClock gSystemClock;
std::atomic<TClock *> gClock{&gSystemClock};
} // namespace

TClock &Clock()
{
    return *gClock.load();
}

void SetClock(TClock *clock)
{
    // Because the pointer is atomic, a thread calling Clock while a test swaps clocks sees either
    // the old clock or the new one.
    gClock.store(clock ? clock : &gSystemClock);
}
