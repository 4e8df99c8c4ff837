/*
 * A fixed pool of threads, started in the constructor, takes jobs from one queue under a mutex and
 * calls each with true. Once Stop sets the stopping flag, queued and later jobs are called with
 * false on the calling thread instead.
 */
#include "remote/RemoteWorkers.h"

#include <sys/resource.h>
#include <unistd.h>

TRemoteWorkers::TRemoteWorkers(int threads, int nice)
{
    for (int i = 0; i < threads; ++i)
        FThreads.emplace_back([this, nice] { Run(nice); });
}

TRemoteWorkers::~TRemoteWorkers()
{
    Stop();
}

void TRemoteWorkers::Post(TJob job)
{
    {
        std::lock_guard lock(FMutex);
        if (!FStopping) {
            FJobs.push_back(std::move(job));
            FWake.notify_one();
            return;
        }
    }
    job(false);
}

void TRemoteWorkers::Stop()
{
    std::deque<TJob> left;
    {
        std::lock_guard lock(FMutex);
        // A second Stop, such as the destructor's after an explicit one, returns here once the
        // threads have been joined.
        if (FStopping && FThreads.empty())
            return;
        FStopping = true;
        left.swap(FJobs);
        FWake.notify_all();
    }
    for (TJob &job : left)
        job(false);
    for (std::thread &thread : FThreads)
        thread.join();
    FThreads.clear();
}

void TRemoteWorkers::Run(int nice)
{
    // Below the user-interface thread: a flood of requests must not make the window or the sound stutter.
    setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice);
    for (;;) {
        TJob job;
        {
            std::unique_lock lock(FMutex);
            FWake.wait(lock, [&] { return FStopping || !FJobs.empty(); });
            // The wait ends only on a job or on stopping, so an empty queue here means Stop has
            // run and the thread ends.
            if (FJobs.empty())
                return;
            job = std::move(FJobs.front());
            FJobs.pop_front();
        }
        job(true);
    }
}
