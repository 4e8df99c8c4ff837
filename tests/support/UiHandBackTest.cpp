#include "support/UiHandBack.h"

#include "support/Errors.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

// Runs a body on a worker QThread while this (the UI) thread keeps its event loop going.
void RunInWorker(const std::function<void()> &body)
{
    QEventLoop loop;
    QThread *worker = QThread::create(body);
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    delete worker;
}

TEST(HandBack, RunsOnTheContextThreadAndWaits)
{
    QObject view;
    QThread *ranOn = nullptr;
    bool ranBeforeReturn = false;
    bool result = false;
    RunInWorker([&] {
        bool done = false;
        result = HandBack(&view, [&] {
            ranOn = QThread::currentThread();
            done = true;
        });
        ranBeforeReturn = done;
    });
    EXPECT_TRUE(result);
    EXPECT_TRUE(ranBeforeReturn);
    EXPECT_EQ(ranOn, view.thread());
}

TEST(HandBack, RunsAtOnceOnTheSameThread)
{
    QObject view;
    bool ran = false;
    EXPECT_TRUE(HandBack(&view, [&] { ran = true; }));
    EXPECT_TRUE(ran);
}

TEST(HandBack, NullContextDropsTheCall)
{
    bool ran = false;
    EXPECT_FALSE(HandBack(nullptr, [&] { ran = true; }));
    EXPECT_FALSE(ran);
}

TEST(HandBack, ExceptionReachesTheWorker)
{
    QObject view;
    QString caught;
    RunInWorker([&] {
        try {
            HandBack(&view, [] { throw EError("view failed"); });
        } catch (const EError &e) {
            caught = e.Message();
        }
    });
    EXPECT_EQ(caught, "view failed");
}

// An event dispatcher that does nothing but tell when an event has been posted to its thread.
class TPostSpy : public QAbstractEventDispatcher {
public:
    void WaitForPost()
    {
        std::unique_lock lock(FMutex);
        FCv.wait(lock, [this] { return FPosted; });
    }

    bool processEvents(QEventLoop::ProcessEventsFlags) override { return false; }
    void registerSocketNotifier(QSocketNotifier *) override {}
    void unregisterSocketNotifier(QSocketNotifier *) override {}
    void registerTimer(int, qint64, Qt::TimerType, QObject *) override {}
    bool unregisterTimer(int) override { return false; }
    bool unregisterTimers(QObject *) override { return false; }
    QList<TimerInfo> registeredTimers(QObject *) const override { return {}; }
    int remainingTime(int) override { return -1; }
    void interrupt() override {}
    void wakeUp() override
    {
        std::lock_guard lock(FMutex);
        FPosted = true;
        FCv.notify_all();
    }

private:
    std::mutex FMutex;
    std::condition_variable FCv;
    bool FPosted = false;
};

// The view is destroyed while the call waits in its thread's queue: the call is dropped and the
// worker is released with false.
TEST(HandBack, ContextDestroyedBeforeDeliveryDropsTheCall)
{
    QThread viewThread; // never started: nothing is delivered until the view is gone
    auto *spy = new TPostSpy;
    viewThread.setEventDispatcher(spy);
    auto *view = new QObject;
    view->moveToThread(&viewThread);

    bool ran = false;
    bool result = true;
    std::thread worker([&] { result = HandBack(view, [&] { ran = true; }); });
    spy->WaitForPost();
    delete view;
    worker.join();
    EXPECT_FALSE(result);
    EXPECT_FALSE(ran);
}

} // namespace
