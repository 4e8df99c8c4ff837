#include "support/UiHandBack.h"

#include <QMetaObject>
#include <QThread>
#include <exception>

bool HandBack(QObject *context, const std::function<void()> &fn)
{
    if (!context)
        return false;
    if (context->thread() == QThread::currentThread()) {
        fn();
        return true;
    }
    bool ran = false;
    std::exception_ptr error;
    // When the context dies first, Qt discards the queued call and releases the wait; ran stays false.
    const bool queued = QMetaObject::invokeMethod(
        context,
        [&] {
            try {
                fn();
            } catch (...) {
                // Unwinding through the event loop would end the program; the worker handles it.
                error = std::current_exception();
            }
            ran = true;
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
    return queued && ran;
}
