/*
 * Runs each recording search on a helper thread started in the constructor, while the caller
 * blocks in Search. Both sides share the query and result pointers, the pending flag and the error
 * under FMutex, and signal over one condition variable. The destructor sets FEnd and joins the
 * thread.
 */
#include "sync/RecordingSearch.h"

#include "services/MusicBrainz.h"

TRecordingSearch::TRecordingSearch() : FThread([this] { Work(); })
{
}

TRecordingSearch::~TRecordingSearch()
{
    {
        std::lock_guard lock(FMutex);
        FEnd = true;
    }
    FChanged.notify_all();
    FThread.join();
}

void TRecordingSearch::Search(const QString &query, TMBRecordings &result, int slowMs, const std::function<void()> &onSlow)
{
    std::unique_lock lock(FMutex);
    FQuery = &query;
    FResult = &result;
    FError = nullptr;
    FPending = true;
    FChanged.notify_all();
    // If no answer comes within slowMs, onSlow runs with the mutex unlocked, then the wait resumes
    // with no time limit.
    if (!FChanged.wait_for(lock, std::chrono::milliseconds(slowMs), [this] { return !FPending; })) {
        lock.unlock();
        onSlow();
        lock.lock();
        FChanged.wait(lock, [this] { return !FPending; });
    }
    if (FError)
        std::rethrow_exception(std::exchange(FError, nullptr));
}

void TRecordingSearch::Work()
{
    std::unique_lock lock(FMutex);
    for (;;) {
        FChanged.wait(lock, [this] { return FEnd || FPending; });
        if (FEnd)
            return;
        // The query is copied before unlocking, while the caller still holds it.
        const QString query = *FQuery;
        TMBRecordings *result = FResult;
        lock.unlock();
        std::exception_ptr error;
        try {
            result->Search(query);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        FError = error;
        FPending = false;
        FChanged.notify_all();
    }
}
