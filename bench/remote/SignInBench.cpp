// The remote control under refused requests, on the real server with its real log: how much the log
// grows over 20,000 requests of another site and 20,000 wrong passwords, and how long the right
// password takes from a fresh address while another address keeps guessing. Also the cost of one
// password check. Run by hand: build/bench/bench_signin [requests].

#include "LoadClient.h"
#include "remote/RemotePassword.h"
#include "remote/RemoteRoutes.h"
#include "remote/RemoteServer.h"
#include "storage/DB.h"
#include "support/Log.h"
#include "support/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// One request on a connection of its own; the reply's status, 0 when there was none.
int Send(int port, const std::string &source, const std::string &request)
{
    // ConnectLoopback connects from the given loopback source address; a negative descriptor
    // counts as no connection and gives status 0.
    const int fd = ConnectLoopback(port, source);
    if (fd < 0)
        return 0;
    int status = 0;
    // The reply is read only when the whole request went out in one send; a short or failed send
    // leaves the status at 0.
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
        std::string reply;
        char chunk[4096];
        ssize_t got;
        // Reads until the server closes the connection, which the request's Connection: close asks
        // for, or until an error.
        while ((got = ::recv(fd, chunk, sizeof(chunk), 0)) > 0)
            reply.append(chunk, size_t(got));
        // The status code starts after the nine characters of "HTTP/1.1 ", and atoi stops at the
        // next space: "HTTP/1.1 403 Forbidden" gives 403. Replies of 12 bytes or fewer give 0.
        if (reply.size() > 12)
            status = std::atoi(reply.c_str() + 9);
    }
    ::close(fd);
    return status;
}

// Each line in headers must end in "\r\n"; the empty body and Connection: close make every request
// one exchange on its own connection.
std::string Request(int port, const std::string &method, const std::string &target, const std::string &headers = {})
{
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + headers
        + "Connection: close\r\nContent-Length: 0\r\n\r\n";
}

struct TFlood {
    long long Sent = 0;
    // Counts replies whose status equals the one asked for, whatever it means: 403 for the other
    // site, 200 for the guesses.
    long long Refused = 0; // the status wanted
    double Seconds = 0;
};

// `count` requests from one source on `threads` threads.
TFlood Flood(int port, const std::string &source, const std::string &request, int count, int wantedStatus, int threads = 4)
{
    // next hands out request numbers across all workers, so exactly count requests are tried
    // whatever the thread count: with 20,000 and 4 threads, each worker stops once the shared
    // number reaches 20,000.
    std::atomic<long long> next{0}, refused{0};
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            while (next.fetch_add(1) < count)
                if (Send(port, source, request) == wantedStatus)
                    ++refused;
        });
    for (std::thread &worker : workers)
        worker.join();
    // Sent is the count asked for, not the sends that succeeded; Seconds includes starting and
    // joining the threads.
    return TFlood{count, refused.load(), double(timer.nsecsElapsed()) / 1e9};
}

qint64 LogBytes(const QString &log)
{
    // The current log plus its rotated copy; QFileInfo gives 0 for a file that does not exist.
    return QFileInfo(log).size() + QFileInfo(log + QStringLiteral(".1")).size();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // With an even number of values this is the upper middle one: of four values, the third
    // smallest.
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // An argument that is not a number reads as 0 and is raised to the floor of 100 requests.
    const int count = argc > 1 ? std::max(100, std::atoi(argv[1])) : 20000;

    QTemporaryDir data;
    // The data folder variable points at the temporary directory before the paths are computed;
    // the directory goes away when data is destroyed at the end of main.
    qputenv("TUNELARK_DATA_DIR", QFile::encodeName(data.path()));
    const TPaths paths = ComputePaths(QStringLiteral(TUNELARK_BENCH_PROGRAM_DIR) + u'/');
    PrepareDataFolder(paths);
    QDir().mkpath(data.filePath(QStringLiteral("web")));
    QFile page(data.filePath(QStringLiteral("web/auth.html")));
    page.open(QIODevice::WriteOnly);
    page.write("<html>sign in</html>");
    page.close();

    // The cost of the stored form, made and checked.
    QElapsedTimer timer;
    std::vector<double> store, check;
    QString stored;
    // Five rounds; stored keeps the form from the last round, and it becomes the server's password
    // for "right".
    for (int i = 0; i < 5; ++i) {
        timer.start();
        stored = RemotePasswordStored(QStringLiteral("right"));
        store.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.start();
        RemotePasswordMatches(stored, QStringLiteral("wrong"));
        check.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("password: storing %.0f ms, one check %.0f ms (medians of 5); older form's check: microseconds\n", Median(store),
                Median(check));

    TDB db(paths.DatabaseFile);
    db.Connect();
    TRemoteRoutes routes(&db, nullptr, TStaticFiles(data.filePath(QStringLiteral("web")), {}));
    routes.SetPassword(stored);
    TRemoteServer server(&routes, nullptr);
    server.Start(0, QStringLiteral("127.0.0.1"));
    const int port = server.Port();

    // Requests of another site: refused, each once worth a log line.
    qint64 before = LogBytes(paths.LogFile);
    TFlood foreign = Flood(port, "127.1.0.2", Request(port, "POST", "/set_volume?value=100", "Origin: http://attacker.example\r\n"),
                           count, 403);
    std::printf("%lld requests of another site: %lld refused in %.1f s (%.0f/s); log grew %lld bytes\n", foreign.Sent, foreign.Refused,
                foreign.Seconds, double(foreign.Sent) / foreign.Seconds, LogBytes(paths.LogFile) - before);

    // One address guessing while others sign in with the right password.
    before = LogBytes(paths.LogFile);
    std::atomic<bool> guessing{true};
    std::vector<double> signIns;
    std::vector<int> statuses;
    // Up to ten sign-ins, 300 ms apart, each from a new address LoopbackSource(100 + i). Only this
    // thread touches statuses and signIns until the join below, so they need no lock.
    std::thread owner([&] {
        for (int i = 0; i < 10 && guessing; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            QElapsedTimer latency;
            latency.start();
            statuses.push_back(Send(port, LoopbackSource(100 + i), Request(port, "GET", "/auth.html?pass=right")));
            signIns.push_back(double(latency.nsecsElapsed()) / 1e6);
        }
    });
    TFlood guesses = Flood(port, "127.1.0.3", Request(port, "GET", "/auth.html?pass=guess"), count, 200);
    // Ends the owner's loop early if the flood finishes before its ten attempts.
    guessing = false;
    owner.join();
    // Only a 302 reply counts as an accepted sign-in.
    const long long accepted = std::count(statuses.begin(), statuses.end(), 302);
    std::printf("%lld wrong passwords from one address in %.1f s (%.0f/s); log grew %lld bytes\n", guesses.Sent, guesses.Seconds,
                double(guesses.Sent) / guesses.Seconds, LogBytes(paths.LogFile) - before);
    std::printf("meanwhile the right password from %zu fresh addresses: %lld accepted, median %.1f ms, slowest %.1f ms\n",
                statuses.size(), accepted, Median(signIns), signIns.empty() ? 0.0 : *std::max_element(signIns.begin(), signIns.end()));
    std::printf("log in all: %lld bytes\n", LogBytes(paths.LogFile));
    // Prints only the current log file, not its rotated copy.
    if (qEnvironmentVariableIsSet("BENCH_SHOW_LOG")) {
        QFile log(paths.LogFile);
        log.open(QIODevice::ReadOnly);
        std::printf("%s", log.readAll().constData());
    }
    server.Stop();
    return 0;
}
