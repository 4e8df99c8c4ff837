#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

// Whole-request deadlines for the server's connections: a connection must deliver a complete request
// within the deadline from its opening or from its previous answer, however slowly it trickles bytes
// in. A late one is shut down. Keeps a duplicate of each socket, so a shutdown can never reach a
// descriptor that the server has closed and the system handed to someone else.
class TConnectionDeadlines {
public:
    explicit TConnectionDeadlines(std::chrono::milliseconds deadline);
    ~TConnectionDeadlines();
    TConnectionDeadlines(const TConnectionDeadlines &) = delete;
    TConnectionDeadlines &operator=(const TConnectionDeadlines &) = delete;

    // Keyed by the server's connection; fd: its socket.
    void Opened(const void *connection, int fd);
    // The request is complete: the clock stops while it is answered.
    void Answering(const void *connection);
    // The answer went out: the next request's clock starts.
    void Answered(const void *connection);
    void Closed(const void *connection);

private:
    using TTime = std::chrono::steady_clock::time_point;
    struct TEntry {
        int Fd = -1;
        TTime Since;
        bool Answering = false;
        bool Cut = false;
    };
    void Sweep();

    const std::chrono::milliseconds FDeadline;
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FStop = false;
    std::unordered_map<const void *, TEntry> FEntries;
    std::thread FSweeper;
};
