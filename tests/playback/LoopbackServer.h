#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// What the loopback server sends for one request.
struct TLoopbackReply {
    QByteArray Head = "HTTP/1.1 200 OK";  // status line and header lines, CR LF separated, no blank line
    QByteArray Body;
    qint64 CutAfter = -1;      // close the connection after this many body bytes
    bool Silent = false;       // read the request and never answer
    int IcyMetaInt = 0;        // > 0: a radio stream: Body looped without end, a title every IcyMetaInt bytes
    QByteArray IcyMetadata;    // the inline block's text, e.g. "StreamTitle='A - B';"
};

// A bare HTTP server on 127.0.0.1 with full control over the bytes on the wire: cut bodies, silent
// peers and ICY radio streams, which a regular server library does not produce.
class TLoopbackServer {
public:
    explicit TLoopbackServer(std::function<TLoopbackReply(const QByteArray &request)> handler);
    ~TLoopbackServer();

    int Port() const { return FPort; }
    QString Url(const QString &path) const;
    // The request heads received so far.
    QList<QByteArray> Requests() const;

private:
    void AcceptLoop();
    void Serve(int socket);
    bool SendAll(int socket, const char *data, qint64 size);

    std::function<TLoopbackReply(const QByteArray &)> FHandler;
    int FListen = -1;
    int FPort = 0;
    std::atomic_bool FStop{false};
    std::thread FAcceptThread;
    mutable std::mutex FMutex;
    std::vector<std::thread> FConnections;
    QList<QByteArray> FRequests;
};
