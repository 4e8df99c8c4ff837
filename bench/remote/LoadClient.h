#pragma once

// A small HTTP/1.1 load client on plain sockets, for the remote control's benchmarks: keep-alive
// connections that send requests back to back, each bound to a loopback source address of its own
// choosing (the server limits connections per address), plus idle and slow connections that only
// occupy the server.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct TLoadResult {
    long long Requests = 0;
    long long Failed = 0;
    double Seconds = 0;
    size_t BodyBytes = 0;
    std::vector<double> LatencyMs;

    double Rate() const { return Seconds > 0 ? double(Requests) / Seconds : 0; }
    double Percentile(double p) const;
};

struct TLoadPlan {
    int Port = 0;
    std::string Target = "/";
    std::string ExtraHeaders;  // each line ending in "\r\n"
    std::string ExpectStart;   // the body must begin with this (empty: anything)
    int Connections = 50;
    double Seconds = 10;
    int Nice = 0;              // the clients' priority: they stand for phones elsewhere
};

// "127.1.<b>.<c>" for the n-th source address (n from 0): 250 to a third octet.
std::string LoopbackSource(int n);

// Connects from the source address (empty: any); -1 on failure.
int ConnectLoopback(int port, const std::string &source);

// One request on an open socket: false on a broken connection or a reply that is not 200.
bool RequestOnce(int fd, const std::string &request, std::string &body);

// Runs the load on worker threads; `pump` is called on this thread until the load ends (an event loop
// that must keep running, for one).
TLoadResult RunLoad(const TLoadPlan &plan, const std::function<void()> &pump = {});

// Connections that only take room on the server: idle ones that send nothing, and slow ones that send
// a header line every few seconds and never finish. Closed on destruction.
class TIdleCrowd {
public:
    TIdleCrowd(int port, int idle, int slow, int firstSource, int perSource);
    ~TIdleCrowd();
    int Open() const { return FOpen.load(); }

private:
    std::vector<int> FSockets;
    std::atomic<bool> FStop{false};
    std::atomic<int> FOpen{0};
    std::thread FDribbler;
};
