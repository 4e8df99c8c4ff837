/*
 * Enforces whole-request deadlines from a background thread that shuts down sockets whose clock
 * has run out. It wakes every quarter of the deadline, and at least every 500 ms. The server
 * reports each connection's life through Opened, Answering, Answered and Closed, all under one
 * mutex shared with the sweeper. Entries are keyed by the connection pointer and hold a duplicated
 * descriptor, which only Closed or the destructor closes.
 */
#include "remote/ConnectionDeadlines.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

// FSweeper is declared last, so the mutex, map and flags exist before the thread starts.
TConnectionDeadlines::TConnectionDeadlines(std::chrono::milliseconds deadline)
    : FDeadline(deadline), FSweeper([this] { Sweep(); })
{
}

TConnectionDeadlines::~TConnectionDeadlines()
{
    {
        std::lock_guard lock(FMutex);
        FStop = true;
        FWake.notify_all();
    }
    // Joined before the duplicates are closed, so the sweeper can no longer shut one of them down.
    FSweeper.join();
    for (auto &[connection, entry] : FEntries)
        if (entry.Fd >= 0)
            ::close(entry.Fd);
}

void TConnectionDeadlines::Opened(const void *connection, int fd)
{
    // Duplicated before the lock is taken; a failed duplication leaves -1, which the sweeper
    // skips.
    const int copy = fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    std::lock_guard lock(FMutex);
    TEntry &entry = FEntries[connection];
    // A key seen again replaces its old entry, and the old duplicate is closed.
    if (entry.Fd >= 0)
        ::close(entry.Fd);
    entry = TEntry{copy, std::chrono::steady_clock::now(), false, false};
}

void TConnectionDeadlines::Answering(const void *connection)
{
    std::lock_guard lock(FMutex);
    const auto it = FEntries.find(connection);
    if (it != FEntries.end())
        it->second.Answering = true;
}

void TConnectionDeadlines::Answered(const void *connection)
{
    std::lock_guard lock(FMutex);
    const auto it = FEntries.find(connection);
    if (it != FEntries.end()) {
        it->second.Answering = false;
        it->second.Since = std::chrono::steady_clock::now();
    }
}

void TConnectionDeadlines::Closed(const void *connection)
{
    std::lock_guard lock(FMutex);
    const auto it = FEntries.find(connection);
    if (it == FEntries.end())
        return;
    if (it->second.Fd >= 0)
        ::close(it->second.Fd);
    FEntries.erase(it);
}

void TConnectionDeadlines::Sweep()
{
    // Example: a 10 s deadline gives 2501 ms, capped to 500 ms; a 2 ms deadline gives 1 ms, the
    // added millisecond keeping the wait above zero.
    const auto step = std::min<std::chrono::milliseconds>(FDeadline / 4 + std::chrono::milliseconds(1), std::chrono::milliseconds(500));
    std::unique_lock lock(FMutex);
    while (!FWake.wait_for(lock, step, [&] { return FStop; })) {
        const TTime now = std::chrono::steady_clock::now();
        for (auto &[connection, entry] : FEntries) {
            if (entry.Answering || entry.Cut || entry.Fd < 0 || now - entry.Since < FDeadline)
                continue;
            // The server sees the connection end and closes its own descriptor.
            ::shutdown(entry.Fd, SHUT_RDWR);
            // An entry is cut only once, and it stays in the map until Closed removes it.
            entry.Cut = true;
        }
    }
}
