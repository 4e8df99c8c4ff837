#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A few threads that carry out the requests the server's event loop hands over, so that a request
// waiting for the window, the library or a web service holds up no other connection.
class TRemoteWorkers {
public:
    // A job is called with true on a worker, or with false when the workers stop before it ran.
    using TJob = std::function<void(bool run)>;

    TRemoteWorkers(int threads, int nice);
    ~TRemoteWorkers();
    TRemoteWorkers(const TRemoteWorkers &) = delete;
    TRemoteWorkers &operator=(const TRemoteWorkers &) = delete;

    // After Stop the job is called at once with false.
    void Post(TJob job);
    // Calls the queued jobs with false and waits for the running ones.
    void Stop();

private:
    void Run(int nice);

    std::mutex FMutex;
    std::condition_variable FWake;
    std::deque<TJob> FJobs;
    bool FStopping = false;
    std::vector<std::thread> FThreads;
};
