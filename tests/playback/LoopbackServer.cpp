/*
 * Serves raw HTTP replies on a loopback port chosen by the kernel, one thread per connection. The
 * constructor binds and starts an accept thread. Each accepted socket gets a thread that runs
 * Serve, which reads the request head, stores it, asks the handler for a reply and then writes it
 * in one of three ways: stay silent, send an endless ICY stream, or send a plain (possibly cut)
 * body. FStop is polled every 50 ms by every loop, and this is what lets the destructor end all
 * threads. FMutex guards both the list of connection threads and the stored requests.
 */
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TLoopbackServer::TLoopbackServer(std::function<TLoopbackReply(const QByteArray &)> handler)
    : FHandler(std::move(handler))
{
    FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname then reads back the port it picked.
    address.sin_port = 0;
    ::bind(FListen, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    ::listen(FListen, 16);
    socklen_t length = sizeof(address);
    ::getsockname(FListen, reinterpret_cast<sockaddr *>(&address), &length);
    FPort = ntohs(address.sin_port);
    FAcceptThread = std::thread([this] { AcceptLoop(); });
}

TLoopbackServer::~TLoopbackServer()
{
    // FStop is set first so that the accept loop and all Serve loops leave within one 50 ms poll.
    // The accept thread is joined before the swap, so no connection thread can be added after it.
    FStop = true;
    FAcceptThread.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(FMutex);
        // The threads are joined outside the lock, because Serve takes FMutex to store its request
        // and would otherwise wait forever.
        connections.swap(FConnections);
    }
    for (auto &thread : connections)
        thread.join();
    ::close(FListen);
}

QString TLoopbackServer::Url(const QString &path) const
{
    return QString("http://127.0.0.1:%1%2").arg(FPort).arg(path);
}

QList<QByteArray> TLoopbackServer::Requests() const
{
    std::lock_guard lock(FMutex);
    return FRequests;
}

void TLoopbackServer::AcceptLoop()
{
    while (!FStop) {
        pollfd fd{FListen, POLLIN, 0};
        // The 50 ms timeout makes sure FStop is seen even when no client connects.
        if (::poll(&fd, 1, 50) <= 0)
            continue;
        const int socket = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        std::lock_guard lock(FMutex);
        FConnections.emplace_back([this, socket] {
            Serve(socket);
            ::close(socket);
        });
    }
}

bool TLoopbackServer::SendAll(int socket, const char *data, qint64 size)
{
    // Returns false when the peer fails a send or when a stop arrives with bytes still unsent.
    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
    while (size > 0 && !FStop) {
        pollfd fd{socket, POLLOUT, 0};
        if (::poll(&fd, 1, 50) <= 0)
            continue;
        const ssize_t sent = ::send(socket, data, size_t(size), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return size == 0;
}

void TLoopbackServer::Serve(int socket)
{
    QByteArray request;
    // Reads until the blank line that ends the head; any bytes past it are kept in the stored
    // request, and the request body is not read.
    while (!FStop && !request.contains("\r\n\r\n")) {
        pollfd fd{socket, POLLIN, 0};
        if (::poll(&fd, 1, 50) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = ::recv(socket, buffer, sizeof(buffer), 0);
        if (got <= 0)
            return;
        request.append(buffer, got);
    }
    if (FStop)
        return;
    {
        std::lock_guard lock(FMutex);
        FRequests.append(request);
    }
    const TLoopbackReply reply = FHandler(request);
    // A silent reply keeps draining the socket without answering, until the client closes or the
    // server stops.
    if (reply.Silent) {
        while (!FStop) {
            pollfd fd{socket, POLLIN, 0};
            if (::poll(&fd, 1, 50) > 0) {
                char buffer[256];
                if (::recv(socket, buffer, sizeof(buffer), 0) <= 0)
                    return;
            }
        }
        return;
    }
    const QByteArray head = reply.Head + "\r\n\r\n";
    if (!SendAll(socket, head.constData(), head.size()))
        return;
    if (reply.IcyMetaInt > 0) {
        QByteArray block = reply.IcyMetadata;
        // The ICY block is a length byte counting 16-byte units, followed by zero-padded text: 30
        // bytes of text become 2 units, are padded to 32 bytes and get the byte 2 in front.
        const int units = int((block.size() + 15) / 16);
        block.resize(units * 16, '\0');
        block.prepend(char(units));
        // About twice as fast as 128 kbit/s is played: the client never starves, the CPU stays idle.
        const auto pause = std::chrono::microseconds(qint64(reply.IcyMetaInt) * 1000000 / 32000);
        qint64 offset = 0;
        while (!FStop) {
            QByteArray audio;
            while (audio.size() < reply.IcyMetaInt) {
                // Each audio chunk is filled from Body and wraps at its end. With a 10000-byte
                // body and IcyMetaInt 8192, the first chunk takes 8192 bytes. The second takes
                // 1808 bytes, wraps to offset 0, then takes 6384 more.
                const qint64 take = qMin<qint64>(reply.IcyMetaInt - audio.size(), reply.Body.size() - offset);
                audio.append(reply.Body.constData() + offset, take);
                offset = (offset + take) % reply.Body.size();
            }
            if (!SendAll(socket, audio.constData(), audio.size()) || !SendAll(socket, block.constData(), block.size()))
                return;
            std::this_thread::sleep_for(pause);
        }
        return;
    }
    // CutAfter is clamped to the body size. The write half is then shut down so that the client
    // sees the end of data right after the cut; the socket is closed once Serve returns.
    const qint64 size = reply.CutAfter >= 0 ? qMin<qint64>(reply.CutAfter, reply.Body.size()) : reply.Body.size();
    SendAll(socket, reply.Body.constData(), size);
    ::shutdown(socket, SHUT_WR);
}
