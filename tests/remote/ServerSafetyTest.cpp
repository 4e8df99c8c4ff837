// The server on a real network: requests of other sites, crowds of idle and slow connections, large
// bodies, a shared port, clients that half-close.

#include "RemoteTestSupport.h"

#include "remote/RemotePassword.h"
#include "support/Errors.h"

#include <QHostInfo>
#include <arpa/inet.h>
#include <fstream>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Scans /proc/self/status for the line starting with "VmRSS:" and parses what follows the
// six-character prefix; std::stol skips the leading spaces and stops before " kB", so the result
// is the resident size in kilobytes. Returns 0 when no such line is found.
long ResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

std::string Source(int n)
{
    return "127.2." + std::to_string(n / 250) + "." + std::to_string(2 + n % 250);
}

class ServerSafetyTest : public TRemoteTest {};

TEST_F(ServerSafetyTest, ARequestForAnotherHostIsRefused)
{
    const std::string port = std::to_string(Port);
    // The machine's own name is lower-cased so that it matches the server's comparison both bare
    // and with ".local". Each case sends a raw request whose Host header replaces the default one.
    const std::string name = QHostInfo::localHostName().toLower().toStdString();
    const struct {
        std::string Host;
        int Status;
    } cases[] = {
        {"127.0.0.1:" + port, 200},
        {"localhost:" + port, 200},
        {"LOCALHOST", 200},
        {name + ":" + port, 200},
        {name + ".local:" + port, 200},
        {"[::1]:" + port, 200},
        // A page of another site whose name was pointed at this computer.
        {"attacker.example:" + port, 403},
        {"attacker.example", 403},
        {"127.0.0.1.attacker.example:" + port, 403},
        {"8.8.8.8:" + port, 403},
    };
    for (const auto &c : cases) {
        const THttpResult r = Exchange(Port, RequestText(Port, "GET", "/get_playlist", "Host: " + c.Host + "\r\n"));
        EXPECT_EQ(r.Status, c.Status) << c.Host;
        // A refused request must carry the body "Forbidden" as well as the 403 status.
        if (c.Status == 403)
            EXPECT_EQ(r.Body, "Forbidden") << c.Host;
    }
    // HTTP/1.0 without a Host: no browser, so no other site behind it.
    EXPECT_EQ(Exchange(Port, "GET /get_playlist HTTP/1.0\r\n\r\n").Status, 200);
}

TEST_F(ServerSafetyTest, ACommandFromAnotherSitesPageIsRefused)
{
    const std::string self = "http://127.0.0.1:" + std::to_string(Port);
    const struct {
        std::string Headers;
        int Status;
    } cases[] = {
        {"Origin: http://attacker.example\r\n", 403},
        {"Origin: http://127.0.0.1:1\r\n", 403},
        {"Origin: null\r\n", 403},
        {"Sec-Fetch-Site: cross-site\r\n", 403},
        {"Sec-Fetch-Site: same-site\r\n", 403},
        {"Origin: " + self + "\r\nSec-Fetch-Site: same-origin\r\n", 200},
        {"", 200},
    };
    // The volume goes up by one before each case, so every request asks for a value the previous
    // one did not set. The check below can then tell whether this particular command changed the
    // player.
    int volume = 20;
    for (const auto &c : cases) {
        ++volume;
        const THttpResult r = Exchange(Port, RequestText(Port, "POST", "/set_volume?value=" + std::to_string(volume), c.Headers));
        EXPECT_EQ(r.Status, c.Status) << c.Headers;
        // An accepted command must have applied the volume; a refused one must have left it
        // unchanged.
        EXPECT_EQ(Player->Volume() == volume, c.Status == 200) << c.Headers;
    }
    // Reading is not a command: another site's page cannot read the reply anyway.
    EXPECT_EQ(Exchange(Port, RequestText(Port, "GET", "/get_playlist", "Origin: http://attacker.example\r\n")).Status, 200);
}

TEST_F(ServerSafetyTest, ASignInPostedFromAnotherSiteIsRefused)
{
    // The password posted below is the right one, so the only reason left for a refusal is the
    // foreign Origin, and no session cookie may be set.
    Routes->SetPassword(RemotePasswordStored(QStringLiteral("x")));
    const THttpResult r = Exchange(Port, RequestText(Port, "POST", "/auth.html", "Origin: http://attacker.example\r\n", "pass=x"));
    EXPECT_EQ(r.Status, 403);
    EXPECT_EQ(r.SetCookie, "");
}

TEST_F(ServerSafetyTest, ANormalClientIsServedWhileCrowdsOfIdleAndSlowConnectionsAreOpen)
{
    std::vector<int> crowd;
    // 2,000 idle and 600 slow connections, a few per address as many devices would have them.
    for (int i = 0; i < 2600; ++i) {
        // i / 20 puts 20 connections on each address: 2600 connections use Source(0) to
        // Source(129), which are all in 127.2.0.x.
        const int fd = ConnectLoopback(Port, Source(i / 20));
        ASSERT_GE(fd, 0) << i;
        crowd.push_back(fd);
        // From index 2000 on, each connection gets a request head with no closing blank line, so
        // it is slow rather than idle.
        if (i >= 2000) {
            const char start[] = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
            ::send(fd, start, sizeof(start) - 1, MSG_NOSIGNAL);
        }
    }
    std::atomic<bool> stop{false};
    // Adds one new header line to every slow connection about once a second. Ten sleeps of 100 ms,
    // each checking stop, keep the join below prompt.
    std::thread dribbler([&] {
        for (int line = 0; !stop.load(); ++line) {
            for (size_t i = 2000; i < crowd.size(); ++i) {
                const std::string header = "X-Slow-" + std::to_string(line) + ": 1\r\n";
                ::send(crowd[i], header.data(), header.size(), MSG_NOSIGNAL);
            }
            for (int i = 0; i < 10 && !stop.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Get("/get_playlist").Status, 200) << i;
    EXPECT_EQ(Body("/css/style.css"), "body{}");
    // The dribbler is stopped and joined before the descriptors are closed, so it never sends on a
    // closed descriptor.
    stop = true;
    dribbler.join();
    for (int fd : crowd)
        ::close(fd);
}

TEST_F(ServerSafetyTest, OneAddressGetsALimitedNumberOfConnections)
{
    std::vector<int> mine;
    const int limit = TRemoteServer::TLimits().PerAddress;
    for (int i = 0; i < limit + 20; ++i)
        mine.push_back(ConnectLoopback(Port, "127.3.0.2"));
    // Past the limit the server closes the connection without an answer.
    const THttpResult refused = Exchange(Port, RequestText(Port, "GET", "/css/style.css"), "127.3.0.2");
    // Status 0 means the connection closed with no reply. The next exchange, from a different
    // address, must still be served.
    EXPECT_EQ(refused.Status, 0);
    EXPECT_EQ(Exchange(Port, RequestText(Port, "GET", "/css/style.css"), "127.3.0.3").Body, "body{}");
    for (int fd : mine)
        ::close(fd);
}

TEST_F(ServerSafetyTest, ALargeBodyIsRefusedAtOnceWithoutBeingRead)
{
    // The resident size is sampled before the upload so that growth can be bounded afterwards.
    const long before = ResidentKb();
    const auto [reply, sent] = WhilePumping([&] {
        const int fd = ConnectLoopback(Port, {});
        // The declared length is 268435456 bytes, that is 256 × 2^20, so the 256 one-mebibyte
        // chunks below could at most send the whole body.
        const std::string head = "POST /auth.html HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 268435456\r\n\r\n";
        ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        // Keep sending until the server has had enough; it answers without waiting for the body.
        const std::string chunk(1 << 20, 'x');
        size_t sent = 0;
        for (int i = 0; i < 256; ++i) {
            const ssize_t n = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            // EAGAIN means the socket's send buffer is full; the attempt still counts toward the
            // 256, so the loop ends even if the server never drains.
            if (n < 0 && errno == EAGAIN) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            // Any other failure, or zero bytes sent, means the server has closed its side.
            if (n <= 0)
                break;
            sent += size_t(n);
        }
        // The buffer is zeroed and recv reads at most 255 bytes, so the reply string is always
        // terminated. The 10 s receive timeout bounds the wait.
        char reply[256] = {};
        timeval timeout{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        ::recv(fd, reply, sizeof(reply) - 1, 0);
        ::close(fd);
        return std::pair{std::string(reply), sent};
    });
    EXPECT_EQ(reply.substr(0, 12), "HTTP/1.1 413");
    // Sending less than the declared 256 MiB shows the server answered before taking the whole
    // body; the resident growth must also stay under 32 MiB (32 × 1024 kB).
    EXPECT_LT(sent, size_t(256) << 20);
    EXPECT_LT(ResidentKb() - before, 32 * 1024);

    // Without a length: the connection ends once the body outgrows the limit.
    std::string chunked = "POST /auth.html HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Eighty chunks of 0x400 = 1024 bytes each make an 80 KiB body with no end chunk. Status 0
    // means the server closed the connection without answering.
    for (int i = 0; i < 80; ++i)
        chunked += "400\r\n" + std::string(1024, 'x') + "\r\n";
    EXPECT_EQ(Exchange(Port, chunked).Status, 0);
    // A small form still goes through.
    EXPECT_EQ(Exchange(Port, RequestText(Port, "POST", "/auth.html", {}, "pass=x")).Status, 302);
}

TEST_F(ServerSafetyTest, ASecondServerCannotTakeThePort)
{
    // The second server shares the first one's routes and remote player, so only the port decides
    // the outcome. Start must throw the port error naming that port.
    TRemoteServer second(Routes.get(), Remote.get());
    try {
        second.Start(Port);
        FAIL() << "a second server shares the port";
    } catch (const EError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не удалось занять порт %1").arg(Port));
    }
    // Nor one that another program holds open for sharing.
    const int other = FreePort();
    // This socket sets both address and port reuse before binding, and Start is still expected to
    // throw on its port.
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(holder, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    ::setsockopt(holder, SOL_SOCKET, SO_REUSEPORT, &one, sizeof(one));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(other));
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(holder, 5), 0);
    EXPECT_THROW(second.Start(other), EError);
    // A failed Start leaves the server not running, and the fixture's server must still answer
    // afterwards.
    EXPECT_FALSE(second.Running());
    ::close(holder);
    EXPECT_EQ(Body("/css/style.css"), "body{}");
}

TEST_F(ServerSafetyTest, AClientThatHalfClosesAfterItsRequestGetsTheAnswer)
{
    for (const char *target : {"/css/style.css", "/get_playlist"}) {
        // The last argument shuts the sending side after the request. Both a static file and a
        // command route must still answer with a non-empty body.
        const THttpResult r = Exchange(Port, RequestText(Port, "GET", target), {}, true);
        EXPECT_EQ(r.Status, 200) << target;
        EXPECT_FALSE(r.Body.empty()) << target;
    }
}

TEST_F(ServerSafetyTest, StoppingAnswersTheRequestsStillWaitingForTheWindow)
{
    // Reads that wait for the window, which is busy (this thread runs no events meanwhile).
    std::vector<std::future<THttpResult>> waiting;
    // Each request runs on its own thread, while this thread runs no events, so the reads stay
    // queued for the window.
    for (const char *target : {"/get_playing_now", "/get_playlist", "/get_playing_now"})
        waiting.push_back(std::async(std::launch::async, [&, target] {
            THttpResult r;
            const int fd = ConnectLoopback(Port, {});
            const std::string request = RequestText(Port, "GET", target);
            ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
            char buffer[4096];
            const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
            ::close(fd);
            // In "HTTP/1.1 200" the code starts at offset 9; atoi reads the three digits and stops
            // at the space.
            if (got > 12)
                r.Status = std::atoi(buffer + 9);
            return r;
        }));
    // Polls for up to 6000 × 10 ms = 60 s until all three reads are queued.
    for (int i = 0; i < 6000 && Remote->QueuedReads() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(Remote->QueuedReads(), 3);
    // Stop must answer each queued read with 200, and each waiting thread gets up to 20 s to see
    // its reply.
    Server->Stop();
    for (auto &request : waiting) {
        ASSERT_EQ(request.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        EXPECT_EQ(request.get().Status, 200);
    }
}

TEST_F(ServerSafetyTest, AConnectionThatNeverFinishesItsRequestIsCutAtTheDeadline)
{
    TRemoteServer::TLimits limits;
    // With a 500 ms deadline, a request that is still unfinished half a second after it starts
    // must be cut, even though it never goes idle.
    limits.RequestDeadline = std::chrono::milliseconds(500);
    TRemoteServer strict(Routes.get(), Remote.get(), limits);
    const int port = FreePort();
    strict.Start(port);
    const bool cut = WhilePumping([&] {
        const int fd = ConnectLoopback(port, {});
        const std::string start = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        ::send(fd, start.data(), start.size(), MSG_NOSIGNAL);
        // A header line every 200 ms: never idle, never done.
        for (int i = 0; i < 300; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const std::string line = "X-Slow-" + std::to_string(i) + ": 1\r\n";
            if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) <= 0) {
                ::close(fd);
                return true;
            }
        }
        ::close(fd);
        return false;
    });
    EXPECT_TRUE(cut);
    // An ordinary request is done long before the deadline.
    EXPECT_EQ(Fetch(port, "/css/style.css").Body, "body{}");
}

} // namespace
