#pragma once

#include <QString>
#include <chrono>
#include <memory>

class TRemoteRoutes;
class TRemotePlayer;

// The embedded HTTP/1.1 server: a few event loops (libmicrohttpd on epoll, one per core) read and write
// every connection; complete requests go to small pools of workers, so a request that waits for the window,
// the library or a web service holds up no other. GET, POST and HEAD go to the routes; other methods
// are answered 405.
class TRemoteServer {
public:
    struct TLimits {
        int PerAddress = 64;      // open connections of one address
        int Total = 8000;         // open connections in all
        int Backlog = 1024;       // connections waiting to be accepted
        size_t BodyBytes = 64 * 1024;
        std::chrono::milliseconds RequestDeadline{30000}; // to deliver a whole request
        int IdleSeconds = 60;     // a connection with no traffic at all
    };

    TRemoteServer(TRemoteRoutes *routes, TRemotePlayer *player);
    TRemoteServer(TRemoteRoutes *routes, TRemotePlayer *player, TLimits limits);
    ~TRemoteServer();
    TRemoteServer(const TRemoteServer &) = delete;
    TRemoteServer &operator=(const TRemoteServer &) = delete;

    // Binds the port for this program alone and starts listening; raises EError when the port cannot
    // be bound (another program has it, or it is not allowed). Stops first when running.
    // host: "0.0.0.0" (every IPv4 address) normally.
    void Start(int port, const QString &host = QStringLiteral("0.0.0.0"));
    // Stops listening; requests waiting on the user-interface thread are released first, so it may be
    // called from that thread.
    void Stop();
    bool Running() const;
    int Port() const { return FPort; }

    struct TImpl;

private:
    TRemoteRoutes *FRoutes;
    TRemotePlayer *FPlayer;
    TLimits FLimits;
    std::unique_ptr<TImpl> FImpl;
    int FPort = 0;
};
