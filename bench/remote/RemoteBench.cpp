// Load on the remote control's real server, from 127.0.0.1 only.
//
// For each route, N keep-alive connections (threads) send requests back to back for T seconds; every
// answer must be status 200 with the expected beginning, else it counts as failed. Meanwhile a timer on
// the user-interface thread fires every 10 ms and records how late it ran: the window's responsiveness.

#include "LibraryGenerator.h"
#include "player/PlayerFrame.h"
#include "player/SourceKinds.h"
#include "remote/RemotePlayer.h"
#include "remote/RemoteRoutes.h"
#include "remote/RemoteServer.h"
#include "storage/DB.h"
#include "support/Paths.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <httplib.h>
#include <sys/resource.h>
#include <unistd.h>
#include <thread>
#include <vector>

namespace {

using TClockType = std::chrono::steady_clock;

struct TResult {
    qint64 Requests = 0;
    qint64 Failed = 0;
    std::vector<double> LatencyMs;
    std::vector<double> UiLagMs;
    double Seconds = 0;
    size_t BodyBytes = 0;
};

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p / 100.0 * double(values.size())));
    return values[index];
}

// Runs the load on worker threads while this thread keeps the event loop going.
TResult Load(int port, const std::string &target, const std::string &expectStart, int connections, int seconds)
{
    TResult result;
    std::atomic<bool> stop{false};
    const size_t count = static_cast<size_t>(connections);
    std::vector<std::vector<double>> latencies(count);
    std::vector<qint64> failed(count, 0);
    std::vector<size_t> bytes(count, 0);
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int c = 0; c < connections; ++c) {
        workers.emplace_back([&, c] {
            // The clients stand for phones elsewhere: they must not take the program's CPU from it.
            setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_read_timeout(30, 0);
            while (!stop.load()) {
                const auto start = TClockType::now();
                auto reply = client.Get(target.c_str());
                const double ms = std::chrono::duration<double, std::milli>(TClockType::now() - start).count();
                if (!reply || reply->status != 200 || reply->body.compare(0, expectStart.size(), expectStart) != 0) {
                    ++failed[size_t(c)];
                    continue;
                }
                bytes[size_t(c)] = reply->body.size();
                latencies[size_t(c)].push_back(ms);
            }
            ++finished;
        });
    }

    // The user-interface thread: how late does a 10 ms timer fire?
    QElapsedTimer wall;
    wall.start();
    qint64 expected = 10;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = wall.elapsed();
        result.UiLagMs.push_back(double(std::max<qint64>(0, now - expected)));
        expected = now + 10;
    });
    tick.start(10);
    while (wall.elapsed() < qint64(seconds) * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    stop = true;
    // Keep answering the reads still waiting for this thread while the workers finish.
    while (finished.load() < connections)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    for (auto &w : workers)
        w.join();
    tick.stop();
    result.Seconds = double(wall.elapsed()) / 1000.0;
    for (int c = 0; c < connections; ++c) {
        result.Requests += qint64(latencies[size_t(c)].size());
        result.Failed += failed[size_t(c)];
        result.LatencyMs.insert(result.LatencyMs.end(), latencies[size_t(c)].begin(), latencies[size_t(c)].end());
        result.BodyBytes = std::max(result.BodyBytes, bytes[size_t(c)]);
    }
    return result;
}

void Report(const char *name, const TResult &r, int connections)
{
    std::printf("%-20s %3d conn  %8.0f req/s  ok %8lld  failed %lld  latency p50 %7.2f ms  p99 %7.2f ms  max %7.2f ms  "
                "reply %zu bytes  UI lag p99 %5.1f ms  max %5.1f ms\n",
                name, connections, double(r.Requests) / r.Seconds, static_cast<long long>(r.Requests),
                static_cast<long long>(r.Failed), Percentile(r.LatencyMs, 50), Percentile(r.LatencyMs, 99),
                Percentile(r.LatencyMs, 100), r.BodyBytes, Percentile(r.UiLagMs, 99), Percentile(r.UiLagMs, 100));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const int connections = argc > 2 ? std::max(1, atoi(argv[2])) : 50;

    QTemporaryDir data;
    TPaths paths = ComputePaths(QStringLiteral(TUNELARK_BENCH_PROGRAM_DIR) + u'/');
    paths.DataFolder = data.path() + u'/';
    paths.DatabaseFile = paths.DataFolder + QStringLiteral("data");
    paths.ArtistImageFolder = paths.DataFolder + QStringLiteral("image/artist/");
    paths.AlbumImageFolder = paths.DataFolder + QStringLiteral("image/album/");
    paths.LogFile = paths.DataFolder + QStringLiteral("Tunelark.log");
    QDir().mkpath(paths.ArtistImageFolder);
    QDir().mkpath(paths.AlbumImageFolder);
    SetPaths(paths);

    std::printf("Generating a library of 10,000 artists...\n");
    std::fflush(stdout);
    const TGeneratedLibrary library = GenerateLibrary(QStringLiteral(TUNELARK_BENCH_BLANK_DB), paths.DatabaseFile);
    // A picture for every third artist, as a synchronised library has.
    for (int id = 1; id <= library.ArtistNames.size(); id += 3) {
        QFile picture(paths.ArtistImageFolder + QString::number(id) + QStringLiteral(".jpg"));
        picture.open(QIODevice::WriteOnly);
    }

    // A track that plays for the whole run.
    const QString tone = data.path() + QStringLiteral("/tone.wav");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                                            QStringLiteral("lavfi"), QStringLiteral("-i"),
                                            QStringLiteral("sine=frequency=440:duration=%1").arg(seconds * 3 + 30),
                                            QStringLiteral("-ar"), QStringLiteral("8000"), tone});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return 2;
    }

    TDB db(paths.DatabaseFile);
    db.Connect();
    TSourceKinds::Instance().SetSearches({});
    TEngineConfig engine;
    engine.AudioOutput = "null";
    engine.Video = TVideoRenderer::None;
    TPlayerFrame player(&db, engine);
    player.SetVisible(true);
    player.SendFiles({tone});
    player.TrackPlay(player.Track(0));

    TRemotePlayer remote(&player);
    TRemoteRoutes routes(&db, &remote,
                         TStaticFiles(paths.ProgramFolder + QStringLiteral("RemoteControl"),
                                      {paths.ArtistImageFolder, paths.AlbumImageFolder}));
    TRemoteServer server(&routes, &remote);
    QTcpServer probe;
    probe.listen(QHostAddress::AnyIPv4, 0);
    const int port = probe.serverPort();
    probe.close();
    server.Start(port, QStringLiteral("127.0.0.1"));

    QElapsedTimer waitPlay;
    waitPlay.start();
    while (player.CurrentTrackStatus() != tsPlay && waitPlay.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::printf("Player status %d; %d s per route, %d connections, %u cores\n", int(player.CurrentTrackStatus()), seconds,
                connections, std::thread::hardware_concurrency());

    Report("/get_artists", Load(port, "/get_artists", "{ \"artists\": [{\"id\": ", connections, seconds), connections);
    Report("/get_playing_now", Load(port, "/get_playing_now", "{\"length\": ", connections, seconds), connections);
    Report("/get_artists x1", Load(port, "/get_artists", "{ \"artists\": [{\"id\": ", 1, std::max(1, seconds / 2)), 1);

    server.Stop();
    TSourceKinds::Instance().ResetSearches();
    return 0;
}
