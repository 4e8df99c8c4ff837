/*
 * Implements the load client declared in its header. Each worker thread holds one keep-alive
 * socket bound to a loopback source address, sends the same request back to back, and reads
 * replies framed by Content-Length. Latencies, failures and body sizes are kept per thread and
 * merged by RunLoad only after every thread is joined, while the caller's pump keeps running on
 * the calling thread. TIdleCrowd opens sockets that send nothing or only an unfinished request
 * head, and a background thread adds a header line to the slow ones every two seconds until
 * destruction.
 */
#include "LoadClient.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using TSteady = std::chrono::steady_clock;

bool SendAll(int fd, const char *data, size_t size)
{
    // send may write only part of the data, so this loops until all of it is gone. MSG_NOSIGNAL
    // turns a closed peer into an error return instead of SIGPIPE, and a zero-byte send also
    // counts as failure.
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= size_t(sent);
    }
    return true;
}

// Reads one reply: the head up to the blank line, then Content-Length bytes (replies here always
// carry a length).
bool ReadReply(int fd, std::string &buffer, std::string &body, int &status)
{
    size_t headEnd;
    char chunk[65536];
    // The buffer may already hold bytes of this reply left over from the previous read, so the
    // head search runs before any recv.
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t got = ::recv(fd, chunk, sizeof(chunk), 0);
        if (got <= 0)
            return false;
        buffer.append(chunk, size_t(got));
    }
    // Offset 9 skips "HTTP/1.1 ", so atoi reads "200 OK..." as 200.
    status = std::atoi(buffer.c_str() + 9);
    size_t length = 0;
    std::string head = buffer.substr(0, headEnd);
    // A lowercased copy makes the header name match case-insensitive. The body is left untouched.
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // Searching with the leading CRLF matches only a header at the start of a line. The status
    // line always precedes it, so such a CRLF is there.
    const size_t at = head.find("\r\ncontent-length:");
    if (at != std::string::npos)
        length = size_t(std::strtoull(head.c_str() + at + 17, nullptr, 10));
    // With no Content-Length the body is taken as empty. Example: a head ending at index 100 with
    // length 50 gives total 154.
    const size_t total = headEnd + 4 + length;
    while (buffer.size() < total) {
        const ssize_t got = ::recv(fd, chunk, sizeof(chunk), 0);
        if (got <= 0)
            return false;
        buffer.append(chunk, size_t(got));
    }
    body.assign(buffer, headEnd + 4, length);
    // Only this reply is removed, so bytes of a following reply stay for the next call.
    buffer.erase(0, total);
    return true;
}

} // namespace

double TLoadResult::Percentile(double p) const
{
    if (LatencyMs.empty())
        return 0;
    std::vector<double> values = LatencyMs;
    std::sort(values.begin(), values.end());
    // Nearest rank on a sorted copy. With 200 values, p 99 gives index 198, and p 100 gives 200,
    // clamped to 199 (the maximum).
    return values[std::min(values.size() - 1, size_t(p / 100.0 * double(values.size())))];
}

std::string LoopbackSource(int n)
{
    return "127.1." + std::to_string((n / 250) % 256) + "." + std::to_string(2 + n % 250);
}

int ConnectLoopback(int port, const std::string &source)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    // With an empty source the kernel picks the local address. Port 0 in the bind lets it pick the
    // port too.
    if (!source.empty()) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof(local)) != 0) {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool RequestOnce(int fd, const std::string &request, std::string &body)
{
    if (!SendAll(fd, request.data(), request.size()))
        return false;
    std::string buffer;
    int status = 0;
    // A fresh buffer is used, so anything past the first reply is dropped; this suits one request
    // per socket.
    return ReadReply(fd, buffer, body, status) && status == 200;
}

TLoadResult RunLoad(const TLoadPlan &plan, const std::function<void()> &pump)
{
    const std::string request = "GET " + plan.Target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(plan.Port) + "\r\n"
        + plan.ExtraHeaders + "\r\n";
    std::atomic<bool> stop{false};
    std::atomic<int> finished{0};
    const size_t count = size_t(plan.Connections);
    // Each connection writes only its own slot, so no locking is needed until the merge after
    // join.
    std::vector<std::vector<double>> latencies(count);
    std::vector<long long> failed(count, 0);
    std::vector<size_t> bytes(count, 0);
    std::vector<std::thread> workers;
    const auto start = TSteady::now();
    for (size_t c = 0; c < count; ++c) {
        workers.emplace_back([&, c] {
            if (plan.Nice)
                setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), plan.Nice);
            // A few connections per source address, as a handful of phones and browsers would open.
            const std::string source = LoopbackSource(int(c / 4));
            int fd = -1;
            std::string buffer, body;
            while (!stop.load()) {
                if (fd < 0 && (fd = ConnectLoopback(plan.Port, source)) < 0) {
                    ++failed[c];
                    // After a failed connect it waits 10 ms before trying again, instead of
                    // spinning.
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    continue;
                }
                const auto begin = TSteady::now();
                int status = 0;
                // On a broken connection the socket and any partial reply bytes are dropped, and
                // the next turn reconnects.
                if (!SendAll(fd, request.data(), request.size()) || !ReadReply(fd, buffer, body, status)) {
                    ++failed[c];
                    ::close(fd);
                    fd = -1;
                    buffer.clear();
                    continue;
                }
                const double ms = std::chrono::duration<double, std::milli>(TSteady::now() - begin).count();
                // A reply that arrived intact keeps its connection even when rejected. Only
                // accepted replies record a latency.
                if (status != 200 || body.compare(0, plan.ExpectStart.size(), plan.ExpectStart) != 0) {
                    ++failed[c];
                    continue;
                }
                bytes[c] = body.size();
                latencies[c].push_back(ms);
            }
            if (fd >= 0)
                ::close(fd);
            ++finished;
        });
    }
    const auto until = start + std::chrono::duration<double>(plan.Seconds);
    while (TSteady::now() < until) {
        if (pump)
            pump();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    stop = true;
    // The last requests may still wait for the pumped thread.
    while (finished.load() < plan.Connections) {
        if (pump)
            pump();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (std::thread &worker : workers)
        worker.join();
    TLoadResult result;
    // Seconds includes the drain after stop, which lowers Rate slightly.
    result.Seconds = std::chrono::duration<double>(TSteady::now() - start).count();
    for (size_t c = 0; c < count; ++c) {
        result.Requests += (long long)latencies[c].size();
        result.Failed += failed[c];
        result.LatencyMs.insert(result.LatencyMs.end(), latencies[c].begin(), latencies[c].end());
        result.BodyBytes = std::max(result.BodyBytes, bytes[c]);
    }
    return result;
}

TIdleCrowd::TIdleCrowd(int port, int idle, int slow, int firstSource, int perSource)
{
    for (int i = 0; i < idle + slow; ++i) {
        // Example: perSource 20 and firstSource 5000 give sockets 0 to 19 the 5000th source
        // address.
        const int fd = ConnectLoopback(port, LoopbackSource(firstSource + i / perSource));
        if (fd < 0)
            continue;
        FSockets.push_back(fd);
        if (i >= idle) {
            // The head has no closing blank line, so the server never sees a complete request.
            const char start[] = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
            SendAll(fd, start, sizeof(start) - 1);
        }
    }
    FOpen = int(FSockets.size());
    // Failed connects are skipped, so the last `slow` sockets opened are the slow ones. Example:
    // 2,590 opened with slow 600 gives firstSlow 1,990.
    const size_t firstSlow = size_t(std::max(0, int(FSockets.size()) - slow));
    FDribbler = std::thread([this, firstSlow] {
        int line = 0;
        while (!FStop.load()) {
            // Twenty 100 ms naps make the two-second period while still noticing FStop within
            // about 100 ms.
            for (int i = 0; i < 20 && !FStop.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const std::string header = "X-Slow-" + std::to_string(line++) + ": 1\r\n";
            int open = 0;
            for (size_t i = 0; i < FSockets.size(); ++i) {
                if (FSockets[i] < 0)
                    continue;
                // A slow socket whose send fails is closed and marked -1. Idle ones are never
                // written, so they always count as open.
                if (i >= firstSlow && !SendAll(FSockets[i], header.data(), header.size())) {
                    ::close(FSockets[i]);
                    FSockets[i] = -1;
                    continue;
                }
                ++open;
            }
            FOpen = open;
        }
    });
}

TIdleCrowd::~TIdleCrowd()
{
    FStop = true;
    // Joining before closing keeps the dribbler from writing to descriptors already closed.
    FDribbler.join();
    for (int fd : FSockets)
        if (fd >= 0)
            ::close(fd);
}
