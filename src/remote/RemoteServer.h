#pragma once

#include <QString>
#include <memory>
#include <mutex>
#include <thread>

namespace httplib {
class Server;
}
class TRemoteRoutes;
class TRemotePlayer;

// The embedded HTTP/1.1 server: listens on every local IPv4 address, one thread per connection, and
// hands GET, POST and HEAD requests to the routes (other methods get the library's default answer).
class TRemoteServer {
public:
    TRemoteServer(TRemoteRoutes *routes, TRemotePlayer *player);
    ~TRemoteServer();
    TRemoteServer(const TRemoteServer &) = delete;
    TRemoteServer &operator=(const TRemoteServer &) = delete;

    // Binds and starts listening; raises EError when the port cannot be bound. Stops first when running.
    // host: "0.0.0.0" normally.
    void Start(int port, const QString &host = QStringLiteral("0.0.0.0"));
    // Stops listening and waits for the connection threads; requests waiting on the user-interface
    // thread are released first, so it may be called from that thread.
    void Stop();
    bool Running() const;
    int Port() const { return FPort; }

private:
    TRemoteRoutes *FRoutes;
    TRemotePlayer *FPlayer;
    std::unique_ptr<httplib::Server> FServer;
    std::thread FThread;
    int FPort = 0;
};
