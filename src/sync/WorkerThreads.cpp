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

bool TWorkerThreads::WaitIdle(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    const bool pumpEvents = FUi && FUi->thread() == QThread::currentThread();
    std::unique_lock lock(FMutex);
    while (FLive > 0) {
        if (timeoutMs >= 0 && timer.elapsed() >= timeoutMs)
            return false;
        if (pumpEvents) {
            lock.unlock();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            lock.lock();
            FChanged.wait_for(lock, std::chrono::milliseconds(1));
        } else {
            FChanged.wait_for(lock, std::chrono::milliseconds(20));
        }
    }
    return true;
}
