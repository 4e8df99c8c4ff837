/*
 * Runs a function on the thread of a context object and, from any other thread, blocks until it
 * has run or has been cancelled. Each call shares a small record with the queued lambda. Both
 * sides decide under the state's mutex whether the call starts, so a cancelled call either
 * finishes before the waiter returns or never runs. Cancel moves the generation on and wakes
 * waiters, and Resume lets new calls through again.
 */
#include "remote/UiCaller.h"

#include "support/Log.h"

#include <QMetaObject>
#include <QThread>
#include <exception>

struct TUiCaller::TState {
    std::mutex Mutex;
    std::condition_variable Done;
    bool Cancelled = false;
    quint64 Generation = 0; // moves on with each cancel: calls of an older generation are dropped
};

namespace {

struct TCall {
    std::function<void()> Fn;
    bool Finished = false;
    bool Running = false;
    bool Ran = false;
};

} // namespace

TUiCaller::TUiCaller(QObject *context) : FContext(context), FState(std::make_shared<TState>()) {}

TUiCaller::~TUiCaller()
{
    Cancel();
}

bool TUiCaller::Call(const std::function<void()> &fn)
{
    QObject *context = FContext.data();
    if (!context)
        return false;
    // On the context's own thread the function runs at once, since a queued call waited for there
    // would never be served.
    if (context->thread() == QThread::currentThread()) {
        try {
            fn();
            return true;
        } catch (const std::exception &e) {
            WriteLog(QStringLiteral("Remote control error: ") + QString::fromUtf8(e.what()));
            return false;
        }
    }
    auto call = std::make_shared<TCall>();
    call->Fn = fn;
    quint64 generation;
    {
        std::lock_guard lock(FState->Mutex);
        if (FState->Cancelled)
            return false;
        generation = FState->Generation;
    }
    // The lambda holds its own reference to the state, so it can still check the state after this
    // caller is gone.
    std::shared_ptr<TState> state = FState;
    const bool queued = QMetaObject::invokeMethod(
        context,
        [state, call, generation] {
            {
                std::lock_guard lock(state->Mutex);
                if (state->Cancelled || state->Generation != generation || call->Finished)
                    return;
                call->Running = true;
            }
            bool ran = false;
            try {
                call->Fn();
                ran = true;
            } catch (const std::exception &e) {
                WriteLog(QStringLiteral("Remote control error: ") + QString::fromUtf8(e.what()));
            } catch (...) {
                WriteLog(QStringLiteral("Remote control error"));
            }
            std::lock_guard lock(state->Mutex);
            call->Ran = ran;
            call->Finished = true;
            state->Done.notify_all();
        },
        Qt::QueuedConnection);
    if (!queued)
        return false;
    // Example: Cancel then Resume while the call is still queued leaves Cancelled false, but the
    // generation has moved on, so the waiter still leaves with false and the lambda later drops
    // the call.
    std::unique_lock lock(FState->Mutex);
    // A call that has started is waited for: it may use the caller's variables.
    FState->Done.wait(lock, [&] {
        return call->Finished || (!call->Running && (FState->Cancelled || FState->Generation != generation));
    });
    // A call released before it started never runs later: the queued side checks under the same lock.
    call->Finished = true;
    return call->Ran;
}

void TUiCaller::Cancel()
{
    std::lock_guard lock(FState->Mutex);
    FState->Cancelled = true;
    ++FState->Generation;
    FState->Done.notify_all();
}

void TUiCaller::Resume()
{
    std::lock_guard lock(FState->Mutex);
    FState->Cancelled = false;
}
