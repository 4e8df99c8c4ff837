#pragma once

#include <QObject>
#include <QPointer>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// Runs calls from the server's connection threads on the user-interface thread and waits for them.
// Unlike a plain blocking hand-back, a waiting call can be released: the server's stop, which runs on
// that same thread, cancels every wait instead of dead-locking on it.
class TUiCaller {
public:
    explicit TUiCaller(QObject *context);
    ~TUiCaller();

    // Runs fn on the context's thread and waits; false when it did not run (cancelled, context gone).
    // An exception of fn is caught and reported as false.
    bool Call(const std::function<void()> &fn);
    // Releases every waiting call and refuses new ones until Resume.
    void Cancel();
    void Resume();

private:
    struct TState;
    QPointer<QObject> FContext;
    std::shared_ptr<TState> FState;
};
