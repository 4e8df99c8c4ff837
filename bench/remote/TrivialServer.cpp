/*
 * Serves one fixed HTTP reply on a loopback port that the system picks. The constructor binds the
 * socket, listens, and starts an acceptor thread. That thread starts one thread per connection,
 * and each of those answers every complete request header with the current prepared reply.
 * SetReply swaps the shared reply under the mutex, so each connection sends the new bytes from its
 * next request on. The destructor sets the stop flag, shuts the listening socket so accept
 * returns, and joins every thread.
 */
#include "TrivialServer.h"

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

TTrivialServer::TTrivialServer()
{
    FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(FListen, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    ::listen(FListen, 1024);
    socklen_t size = sizeof(address);
    ::getsockname(FListen, reinterpret_cast<sockaddr *>(&address), &size);
    // The port was left at 0 for bind, so the system chose one; getsockname reads it back.
    FPort = ntohs(address.sin_port);
    // An empty reply is in place before any connection can ask for one, since Serve dereferences
    // it.
    SetReply({}, {});
    FAcceptor = std::thread([this] {
        for (;;) {
            const int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
            // After the destructor shuts the listening socket, accept fails or the stop flag is
            // seen, and the acceptor ends.
            if (fd < 0 || FStop.load()) {
                if (fd >= 0)
                    ::close(fd);
                return;
            }
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
            std::lock_guard lock(FMutex);
            FConnections.emplace_back([this, fd] { Serve(fd); });
        }
    });
}

TTrivialServer::~TTrivialServer()
{
    FStop = true;
    ::shutdown(FListen, SHUT_RDWR);
    ::close(FListen);
    FAcceptor.join();
    for (std::thread &connection : FConnections)
        connection.join();
}

void TTrivialServer::SetReply(const std::string &body, const std::string &headers)
{
    auto reply = std::make_shared<std::string>("HTTP/1.1 200 OK\r\n" + headers + "Content-Length: " + std::to_string(body.size())
                                               + "\r\n\r\n" + body);
    std::lock_guard lock(FMutex);
    FReply = reply;
}

void TTrivialServer::Serve(int fd)
{
    // The one-second receive timeout makes the loop check FStop at least once a second; a timeout
    // only repeats the loop.
    timeval timeout{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    std::string pending;
    char buffer[16384];
    while (!FStop.load()) {
        const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
            break;
        if (got < 0)
            continue;
        pending.append(buffer, size_t(got));
        size_t end;
        // Every blank line that ends a header is answered once, so several requests in one read
        // get one reply each. Bodies are not read.
        while ((end = pending.find("\r\n\r\n")) != std::string::npos) {
            pending.erase(0, end + 4);
            std::shared_ptr<const std::string> reply;
            {
                std::lock_guard lock(FMutex);
                // The held copy keeps the reply alive while it is sent, even if SetReply replaces
                // it meanwhile.
                reply = FReply;
            }
            size_t sent = 0;
            while (sent < reply->size()) {
                const ssize_t n = ::send(fd, reply->data() + sent, reply->size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += size_t(n);
            }
        }
    }
    ::close(fd);
}
