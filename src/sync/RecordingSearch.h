#pragma once

#include <QString>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

class TMBRecordings;

// A MusicBrainz recording search that the import waits for as for any blocking call, made on a helper
// thread so that the import can act when the answer is slow: an answer within a few milliseconds lets
// the import keep its transaction open over many files; a slow one (the service's request spacing, a
// slow network) makes it commit first, so the write lock is never held while waiting for the web.
class TRecordingSearch {
public:
    TRecordingSearch();
    ~TRecordingSearch();
    TRecordingSearch(const TRecordingSearch &) = delete;
    TRecordingSearch &operator=(const TRecordingSearch &) = delete;

    // Searches; calls onSlow on the caller's thread, once, when no answer came within slowMs. A failure
    // of the search is raised here.
    void Search(const QString &query, TMBRecordings &result, int slowMs, const std::function<void()> &onSlow);

private:
    void Work();

    std::mutex FMutex;
    std::condition_variable FChanged;
    const QString *FQuery = nullptr;
    TMBRecordings *FResult = nullptr;
    std::exception_ptr FError;
    bool FPending = false;
    bool FEnd = false;
    std::thread FThread;
};
