/*
 * Runs detached worker threads and counts the live ones under one mutex, so that an owner can
 * still wait for all of them to finish. Start raises the count before the thread exists. Each
 * thread, as its last act, lowers the count and notifies. WaitIdle waits on that notification and
 * turns the ui thread's events when it is called on that thread.
 */
#include "sync/WorkerThreads.h"

#include "support/Log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <thread>

void TWorkerThreads::Start(std::function<void()> fn)
{
    {
        std::lock_guard lock(FMutex);
        // Because the count rises before the thread starts, a WaitIdle called right after Start
        // cannot see zero.
        ++FLive;
    }
    std::thread([this, fn = std::move(fn)] {
        try {
            fn();
        } catch (const std::exception &e) {
            WriteLog(QStringLiteral("Worker error: ") + QString::fromUtf8(e.what()));
        }
        std::lock_guard lock(FMutex);
        --FLive;
        FChanged.notify_all();
    }).detach();
}

int TWorkerThreads::Live() const
{
    std::lock_guard lock(FMutex);
    return FLive;
}

bool WaitTurningEvents(std::unique_lock<std::mutex> &lock, std::condition_variable &changed, QObject *ui, int timeoutMs,
                       const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    const bool pumpEvents = ui && ui->thread() == QThread::currentThread();
    while (!done()) {
        if (timeoutMs >= 0 && timer.elapsed() >= timeoutMs)
            return false;
        if (pumpEvents) {
            // The lock is released while events run, so that finishing workers can take it to
            // lower the count and notify.
            lock.unlock();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            lock.lock();
            changed.wait_for(lock, std::chrono::milliseconds(1));
        } else {
            changed.wait_for(lock, std::chrono::milliseconds(20));
        }
    }
    return true;
}

bool TWorkerThreads::WaitIdle(int timeoutMs)
{
    std::unique_lock lock(FMutex);
    return WaitTurningEvents(lock, FChanged, FUi, timeoutMs, [this] { return FLive == 0; });
}
