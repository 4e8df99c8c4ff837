// The local-files synchronisation on a generated corpus of real MP3 and FLAC files (warm cache):
//   BM_StatFloor   walking the corpus with one lstat per file, the file system's own floor;
//   BM_Rescan      a run where every file is known already: no tag is read, nothing is asked;
//   BM_FirstImport every file new: tags read, a MusicBrainz search each (a loopback fake that answers
//                  at once with no recording, so every file takes the by-name path and is written).
// The request spacing of MusicBrainz is 0 here (a clock that does not wait), for this benchmark only.
// Corpus: $TUNELARK_BENCH_FILES files (default 10,000) in $TUNELARK_BENCH_CORPUS, or in
// /tmp/tunelark-sync-corpus (another size: with "-<files>" appended); made once, kept between runs.

#include "SyncCorpus.h"

#include "storage/DB.h"
#include "support/Clock.h"
#include "support/Endpoints.h"
#include "support/Log.h"
#include "sync/LocalFilesSync.h"
#include "sync/SourceStep.h"
#include "sync/SourceSynchState.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <httplib.h>
#include <sys/stat.h>
#include <thread>

namespace {

class TNoWaitClock : public TClock {
public:
    void Sleep(qint64) override {}
};

QString gCorpus;
int gFiles = 0;
QTemporaryDir *gWork = nullptr;

// Runs one local-files run over the corpus on a library; returns the track sources it holds after.
void ScanCorpus(TDB &db)
{
    TSyncContext context;
    context.DB = &db;
    TSourceSynchState state(db, QStringLiteral("LocalFilesSynch"), QStringLiteral("LocalFiles synchronization audios"), false);
    TStatusReporter status(state);
    TLocalFilesSync sync(context, state, status);
    sync.Run({gCorpus});
}

QString FreshLibrary(const QString &name)
{
    const QString path = gWork->filePath(name);
    QFile::remove(path);
    QFile::remove(path + "-wal");
    QFile::remove(path + "-shm");
    QFile::copy(QStringLiteral(TUNELARK_BENCH_BLANK_DB), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

int Sources(TDB &db)
{
    TSqlQuery query(db.Connection(TDbRole::Main), "count", "SELECT count(*) FROM TrackSources");
    query.Exec();
    return query.Rows().Data.first().first().toInt();
}

int StatWalk(const QByteArray &folder)
{
    int files = 0;
    DIR *dir = opendir(folder.constData());
    if (!dir)
        return 0;
    while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const QByteArray path = folder + '/' + entry->d_name;
        struct stat st;
        if (lstat(path.constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            files += StatWalk(path);
        else
            ++files;
    }
    closedir(dir);
    return files;
}

void BM_StatFloor(benchmark::State &state)
{
    int files = 0;
    for (auto _ : state)
        files = StatWalk(QFile::encodeName(gCorpus));
    state.counters["files"] = files;
    state.counters["files/s"] = benchmark::Counter(files, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StatFloor)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_Rescan(benchmark::State &state)
{
    TDB db(FreshLibrary("rescan"));
    db.Connect();
    ScanCorpus(db); // everything becomes known
    if (Sources(db) != gFiles)
        state.SkipWithError("the first import did not take every file");
    for (auto _ : state)
        ScanCorpus(db);
    state.counters["files/s"] = benchmark::Counter(gFiles, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Rescan)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// Imports the corpus into a fresh library on every iteration (the library's making is not timed);
// returns the sources of the last one.
int TimedFirstImports(benchmark::State &state, const char *name)
{
    int sources = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = std::make_unique<TDB>(FreshLibrary(name));
        db->Connect();
        state.ResumeTiming();
        ScanCorpus(*db);
        state.PauseTiming();
        sources = Sources(*db);
        db.reset();
        state.ResumeTiming();
    }
    return sources;
}

void BM_FirstImport(benchmark::State &state)
{
    const int sources = TimedFirstImports(state, "first");
    if (sources != gFiles)
        state.SkipWithError("not every file was imported");
    state.counters["files/s"] = benchmark::Counter(gFiles, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FirstImport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The first import with MusicBrainz unreachable (a closed loopback port): one failed search, then
// every file by its tags.
void BM_FirstImportOffline(benchmark::State &state)
{
    QFile endpoints(gWork->filePath("endpoints-offline"));
    endpoints.open(QIODevice::WriteOnly);
    endpoints.write("musicbrainz=http://127.0.0.1:1\n");
    endpoints.close();
    const QByteArray previous = qgetenv("TUNELARK_ENDPOINTS");
    qputenv("TUNELARK_ENDPOINTS", QFile::encodeName(endpoints.fileName()));
    ReloadEndpoints();
    const int sources = TimedFirstImports(state, "offline");
    qputenv("TUNELARK_ENDPOINTS", previous);
    ReloadEndpoints();
    if (sources != gFiles)
        state.SkipWithError("not every file was imported");
    state.counters["files/s"] = benchmark::Counter(gFiles, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FirstImportOffline)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    gWork = &work;
    SetLogFile(work.filePath("bench.log"));
    TCorpusShape shape;
    if (qEnvironmentVariableIntValue("TUNELARK_BENCH_FILES") > 0)
        shape.Files = qEnvironmentVariableIntValue("TUNELARK_BENCH_FILES");
    const QString defaultCorpus = QStringLiteral("/tmp/tunelark-sync-corpus")
        + (shape.Files == TCorpusShape().Files ? QString() : QStringLiteral("-%1").arg(shape.Files));
    gCorpus = qEnvironmentVariable("TUNELARK_BENCH_CORPUS", defaultCorpus);
    std::fprintf(stderr, "corpus %s: ", qPrintable(gCorpus));
    gFiles = EnsureCorpus(gCorpus, shape);
    std::fprintf(stderr, "%d files\n", gFiles);

    // MusicBrainz on loopback, answering every recording search at once with no recording.
    httplib::Server server;
    // The reply goes out in two writes (head, body): without NODELAY the body waits for the client's
    // delayed ACK on a kept-alive connection, 40 ms a request. Real services send with NODELAY.
    server.set_tcp_nodelay(true);
    // And keeps the connection for many requests (a web server's usual thousand), not five.
    server.set_keep_alive_max_count(1000);
    // A real service compresses on its own machine; here it would spend our two cores on it.
    server.set_pre_routing_handler([](const httplib::Request &req, httplib::Response &) {
        const_cast<httplib::Request &>(req).headers.erase("Accept-Encoding");
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.Get("/ws/2/recording/", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(R"(<?xml version="1.0" encoding="UTF-8"?><metadata xmlns="http://musicbrainz.org/ns/mmd-2.0#">)"
                        R"(<recording-list count="0" offset="0"/></metadata>)",
                        "application/xml");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serverThread([&] { server.listen_after_bind(); });
    QFile endpoints(work.filePath("endpoints"));
    endpoints.open(QIODevice::WriteOnly);
    endpoints.write("musicbrainz=http://127.0.0.1:" + QByteArray::number(port) + "\n");
    endpoints.close();
    qputenv("TUNELARK_ENDPOINTS", QFile::encodeName(endpoints.fileName()));
    ReloadEndpoints();
    TNoWaitClock clock;
    SetClock(&clock);

    // Warm the page cache.
    StatWalk(QFile::encodeName(gCorpus));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SetClock(nullptr);
    server.stop();
    serverThread.join();
    return 0;
}
