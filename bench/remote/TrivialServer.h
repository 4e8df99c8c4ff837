#pragma once

// The yardstick of the remote control's benchmark: the least a server can do, one thread per
// connection answering every request with the same prepared bytes in one write.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TTrivialServer {
public:
    TTrivialServer();
    ~TTrivialServer();
    int Port() const { return FPort; }
    // The reply to every request from now on: body and its headers (each line ending in "\r\n").
    void SetReply(const std::string &body, const std::string &headers);

private:
    void Serve(int fd);

    int FListen = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::mutex FMutex;
    std::shared_ptr<const std::string> FReply;
    std::thread FAcceptor;
    std::vector<std::thread> FConnections;
};
