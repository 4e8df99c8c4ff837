/*
 * Starts a detached worker thread that shares a TJobToken with the job through a shared_ptr, so
 * the token outlives whichever side finishes last. Stop only raises the token's flag, and Deliver
 * checks it both before handing fn to the user-interface thread and again there.
 */
#include "support/BackgroundJob.h"

#include "support/Log.h"
#include "support/UiHandBack.h"

#include <thread>

bool TJobToken::Deliver(const std::function<void()> &fn)
{
    if (Stopped())
        return false;
    // ran is captured by reference, which holds because HandBack waits for the call.
    bool ran = false;
    HandBack(FContext, [&] {
        if (Stopped())
            return;
        fn();
        ran = true;
    });
    return ran;
}

TBackgroundJob::TBackgroundJob(std::function<void(TJobToken &token)> work)
{
    QObject *context = new QObject;
    FToken = std::shared_ptr<TJobToken>(new TJobToken, [](TJobToken *token) {
        // The last holder may be the worker: the context goes with the user-interface thread's loop.
        token->FContext->deleteLater();
        delete token;
    });
    FToken->FContext = context;
    // The worker holds its own copy of the token, so destroying the job never frees state the
    // worker still uses.
    std::thread([token = FToken, work = std::move(work)] {
        try {
            work(*token);
        } catch (const std::exception &e) {
            WriteLog(QStringLiteral("Background job error: ") + QString::fromUtf8(e.what()));
        }
        // A job whose work threw a std::exception is logged and still counts as finished.
        token->FFinished = true;
    }).detach();
}

TBackgroundJob::~TBackgroundJob()
{
    Stop();
}

void TBackgroundJob::Stop()
{
    FToken->FStopped = true;
}
