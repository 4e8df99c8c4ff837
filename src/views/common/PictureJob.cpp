#include "views/common/PictureJob.h"

#include "support/Log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <atomic>

struct TPictureJob::TState {
    std::atomic_bool Stopped{false};
    std::atomic_bool Finished{false};
};

namespace {

QThreadPool &Pool(TPictureJob::TPool pool)
{
    // Decoding is CPU work: two threads. Web lookups mostly wait: more of them.
    // Below the window's priority: a screen of tiles paints first, its pictures follow.
    static QThreadPool *files = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(2);
        p->setThreadPriority(QThread::LowPriority);
        return p;
    }();
    static QThreadPool *web = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(6);
        p->setThreadPriority(QThread::LowPriority);
        return p;
    }();
    return pool == TPictureJob::pFiles ? *files : *web;
}

} // namespace

TPictureJob::TPictureJob(TPool pool, QObject *receiver, TWork work, TDone done)
    : FState(std::make_shared<TState>())
{
    QPointer<QObject> target(receiver);
    Pool(pool).start([state = FState, target, work = std::move(work), done = std::move(done)] {
        TPicture picture;
        if (!state->Stopped) {
            try {
                picture = work([&state] { return state->Stopped.load(); });
            } catch (const std::exception &e) {
                WriteLog(QStringLiteral("Picture lookup error: ") + QString::fromUtf8(e.what()));
            }
        }
        if (!state->Stopped && target) {
            // Queued: a pool thread never waits for the window, and a receiver destroyed meanwhile
            // takes the call with it.
            QMetaObject::invokeMethod(
                target.data(),
                [state, done, picture] {
                    if (!state->Stopped)
                        done(picture);
                },
                Qt::QueuedConnection);
        }
        state->Finished = true;
    });
}

TPictureJob::~TPictureJob()
{
    Stop();
}

void TPictureJob::Stop()
{
    FState->Stopped = true;
}

bool TPictureJob::Finished() const
{
    return FState->Finished.load();
}

bool TPictureJob::WaitIdle(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (Pool(pFiles).activeThreadCount() == 0 && Pool(pWeb).activeThreadCount() == 0) {
            // Deliveries queued by the last workers.
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (Pool(pFiles).activeThreadCount() == 0 && Pool(pWeb).activeThreadCount() == 0)
                return true;
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(2);
    }
}
