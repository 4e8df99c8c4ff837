// Load on the remote control's real server, from loopback addresses only, measured against a trivial
// server that sends the same bytes in the same run (the ratio is what counts on a shared machine).
//
// Each load: N keep-alive connections (threads, a few per source address) send requests back to back;
// every answer must be status 200 with the expected beginning, else it counts as failed. Meanwhile a
// timer on the user-interface thread fires every 10 ms and records how late it ran: the window's
// responsiveness.

#include "LibraryGenerator.h"
#include "LoadClient.h"
#include "TrivialServer.h"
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
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utime.h>
#include <vector>

namespace {

struct TRun {
    long long Requests = 0;
    long long Failed = 0;
    double Seconds = 0;
    size_t BodyBytes = 0;
    double P50 = 0, P99 = 0, Max = 0;
    std::vector<double> UiLagMs;
    double Rate() const { return Seconds > 0 ? double(Requests) / Seconds : 0; }
};

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p / 100.0 * double(values.size())))];
}

// The load while this thread runs the event loop and measures how late a 10 ms timer fires.
TRun Measure(const TLoadPlan &plan)
{
    TRun run;
    QElapsedTimer wall;
    wall.start();
    qint64 expected = 10;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = wall.elapsed();
        run.UiLagMs.push_back(double(std::max<qint64>(0, now - expected)));
        expected = now + 10;
    });
    tick.start(10);
    QProcess client;
    client.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--client"), QString::number(plan.Port), QString::fromStdString(plan.Target),
                  QString::number(plan.Connections), QString::number(plan.Seconds), QString::fromStdString(plan.ExpectStart),
                  QString::fromStdString(plan.ExtraHeaders)});
    client.waitForStarted();
    while (client.state() != QProcess::NotRunning)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const QList<QByteArray> fields = client.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() == 7) {
        run.Requests = fields[0].toLongLong();
        run.Failed = fields[1].toLongLong();
        run.Seconds = fields[2].toDouble();
        run.BodyBytes = size_t(fields[3].toULongLong());
        run.P50 = fields[4].toDouble();
        run.P99 = fields[5].toDouble();
        run.Max = fields[6].toDouble();
    } else {
        run.Failed = -1;
    }
    return run;
}

long StatusKb(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::strlen(key)));
    return 0;
}

void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void Line(const char *name, const char *server, const TRun &r, int connections)
{
    std::printf("  %-8s %-28s %3d conn %8.0f req/s  p50 %7.2f  p99 %7.2f  max %7.2f ms  failed %lld  %zu bytes  UI lag p99 %5.1f max %5.1f ms\n",
                server, name, connections, r.Rate(), r.P50, r.P99, r.Max, r.Failed, r.BodyBytes, Percentile(r.UiLagMs, 99),
                Percentile(r.UiLagMs, 100));
    std::fflush(stdout);
}

// The real server and the trivial one under the same load, and their ratio; the program's peak memory
// during the real server's run.
void Compare(const char *name, TLoadPlan plan, int realPort, TTrivialServer &trivial, const std::string &bytes,
             const std::string &headers)
{
    trivial.SetReply(bytes, headers);
    plan.Port = realPort;
    ResetPeakMemory();
    const long before = StatusKb("VmRSS:");
    const TRun real = Measure(plan);
    const long peak = StatusKb("VmHWM:");
    const long after = StatusKb("VmRSS:");
    plan.Port = trivial.Port();
    const TRun yardstick = Measure(plan);
    std::printf("%s\n", name);
    Line(name, "remote", real, plan.Connections);
    Line(name, "trivial", yardstick, plan.Connections);
    std::printf("  program memory during the remote run: RSS %ld MB before, peak %ld MB, %ld MB after\n", before / 1024, peak / 1024,
                after / 1024);
    std::printf("  ratio: trivial/remote req/s %.2f, remote/trivial p99 %.2f\n\n",
                real.Rate() > 0 ? yardstick.Rate() / real.Rate() : 0, yardstick.P99 > 0 ? real.P99 / yardstick.P99 : 0);
    std::fflush(stdout);
}

} // namespace

// The load runs in a process of its own, so that the program's memory is measured without the clients'.
// Its answer is one line: requests failed seconds bytes p50 p99 max.
int RunClient(int argc, char **argv)
{
    if (argc < 7)
        return 2;
    TLoadPlan plan;
    plan.Port = std::atoi(argv[2]);
    plan.Target = argv[3];
    plan.Connections = std::atoi(argv[4]);
    plan.Seconds = std::atof(argv[5]);
    plan.ExpectStart = argv[6];
    plan.ExtraHeaders = argc > 7 ? argv[7] : "";
    plan.Nice = 19;
    const TLoadResult r = RunLoad(plan);
    std::printf("%lld %lld %f %zu %f %f %f\n", r.Requests, r.Failed, r.Seconds, r.BodyBytes, r.Percentile(50), r.Percentile(99),
                r.Percentile(100));
    return 0;
}

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--client") == 0)
        return RunClient(argc, argv);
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
    // As a folder last changed a while ago (a folder that just changed is looked at again).
    const utimbuf past{::time(nullptr) - 60, ::time(nullptr) - 60};
    ::utime(QFile::encodeName(paths.ArtistImageFolder).constData(), &past);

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
    std::printf("Player status %d; %d s per load, %d connections, %u cores\n\n", int(player.CurrentTrackStatus()), seconds,
                connections, std::thread::hardware_concurrency());
    std::fflush(stdout);

    TTrivialServer trivial;
    const std::string artistsStart = "{ \"artists\": [{\"id\": ";
    const std::string defaultType = std::string("Content-Type: ") + TRemoteRoutes::DefaultContentType + "\r\n";
    const auto plan = [&](const std::string &target, const std::string &expect, int count, const std::string &headers = {}) {
        TLoadPlan s;
        s.Target = target;
        s.ExpectStart = expect;
        s.Connections = count;
        s.Seconds = seconds;
        s.ExtraHeaders = headers;
        // The clients stand for phones elsewhere: they must not take the program's CPU from it.
        s.Nice = 19;
        return s;
    };

    // What is playing: a small reply read on the user-interface thread.
    const std::string playing = routes.PlayingNow().toStdString();
    Compare("/get_playing_now, 50 connections", plan("/get_playing_now", "{\"length\": ", connections), port, trivial, playing,
            defaultType);

    // The artist list, 10,000 artists: as it is, and as a browser asks for it.
    const std::shared_ptr<const TEncodedBody> artists = routes.ArtistsBody();
    Compare("/get_artists, 50 connections, no compression", plan("/get_artists", artistsStart, connections), port, trivial,
            artists->Plain.toStdString(), defaultType);
    const char *browser = "Accept-Encoding: gzip, deflate, br\r\n";
    const char *encoding = artists->Choose(browser);
    std::printf("/get_artists compressed once: %lld bytes plain, %lld gzip, %lld brotli; a browser gets \"%s\"\n",
                (long long)artists->Plain.size(), (long long)artists->Gzip.size(), (long long)artists->Brotli.size(), encoding);
    Compare("/get_artists, 50 connections, Accept-Encoding of a browser", plan("/get_artists", "", connections, browser), port,
            trivial, artists->Bytes(encoding).toStdString(), defaultType + "Content-Encoding: " + encoding + "\r\nVary: Accept-Encoding\r\n");

    // Many keep-alive clients: no error, no request over a second.
    Compare("/get_playing_now, 200 keep-alive connections", plan("/get_playing_now", "{\"length\": ", 200), port, trivial, playing,
            defaultType);

    // A normal client while 2,000 idle and 600 slow connections are open.
    {
        TIdleCrowd crowd(port, 2000, 600, 5000, 20);
        std::printf("crowd: %d connections open (2,000 idle, 600 sending a header line every 2 s)\n", crowd.Open());
        TLoadPlan one = plan("/get_playing_now", "{\"length\": ", 1);
        one.Port = port;
        one.Seconds = std::max(2, seconds / 2);
        one.Nice = 0;
        Line("/get_playing_now beside the crowd", "remote", Measure(one), 1);
        std::printf("crowd: %d connections still open\n\n", crowd.Open());
    }

    // A burst of 500 new connections at once, each asking once.
    {
        QElapsedTimer burst;
        burst.start();
        std::vector<std::thread> clients;
        std::atomic<int> answered{0};
        std::vector<double> times(500);
        for (int i = 0; i < 500; ++i)
            clients.emplace_back([&, i] {
                const auto start = std::chrono::steady_clock::now();
                const int fd = ConnectLoopback(port, LoopbackSource(9000 + i / 8));
                std::string body;
                if (fd >= 0 && RequestOnce(fd, "GET /get_playing_now HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", body))
                    ++answered;
                times[size_t(i)] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                if (fd >= 0)
                    ::close(fd);
            });
        while (answered.load() < 500 && burst.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        for (std::thread &client : clients)
            client.join();
        std::printf("burst of 500 new connections: %d answered, p99 %.1f ms, max %.1f ms, all in %lld ms\n\n", answered.load(),
                    Percentile(times, 99), Percentile(times, 100), (long long)burst.elapsed());
    }

    server.Stop();
    TSourceKinds::Instance().ResetSearches();
    return 0;
}
