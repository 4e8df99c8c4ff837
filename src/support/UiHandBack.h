#pragma once

#include <QObject>
#include <functional>

// Runs fn on the thread of the context object and waits until it has run (at once when already on that
// thread). Returns false, without running fn, when the context is null or is destroyed before the call
// reaches it: a worker whose view is gone drops its result. An exception thrown by fn reaches the caller.
// The context's thread must be running its event loop.
bool HandBack(QObject *context, const std::function<void()> &fn);
