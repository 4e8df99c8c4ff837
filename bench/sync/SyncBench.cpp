// The local-files synchronisation on a generated corpus of real MP3 and FLAC files (warm cache):
//   BM_StatFloor   walking the corpus with one lstat per file, the file system's own floor;
//   BM_Rescan      a run where every file is known already: no tag is read, nothing is asked;
//   BM_FirstImport every file new: tags read, every file written by its tags (the import asks no web
//                  service; its artists' identification runs afterwards, measured by bench_first_import);
//   BM_HugeNonAudioFile ten files and 2 GB of zeros named .mp3: the run's time and the longest wait of
//                  another writer meanwhile.
// Corpus: $TUNELARK_BENCH_FILES files (default 10,000) in $TUNELARK_BENCH_CORPUS, or in
// /tmp/tunelark-sync-corpus (another size: with "-<files>" appended); made once, kept between runs.

#include "SyncCorpus.h"

#include "storage/DB.h"
#include "support/Log.h"
#include "sync/LocalFilesSync.h"
#include "sync/SourceStep.h"
#include "sync/SourceSynchState.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/stat.h>
#include <atomic>
#include <thread>

namespace {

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

// A folder of ten good files and a 2 GB file of zeros named .mp3 (sparse): how long the run takes, and the
// longest another writer waits for the library meanwhile (a writer on its own connection trying every
// 5 ms, with a 10 s busy time-out).
void BM_HugeNonAudioFile(benchmark::State &state)
{
    const QString folder = gWork->filePath("huge");
    QDir().mkpath(folder);
    {
        QFile huge(folder + "/huge.mp3");
        huge.open(QIODevice::WriteOnly);
        huge.resize(2LL * 1024 * 1024 * 1024);
    }
    int copied = 0;
    for (QDirIterator it(gCorpus, {"*.mp3"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext() && copied < 10; ++copied)
        QFile::copy(it.next(), folder + QStringLiteral("/a%1.mp3").arg(copied, 2, 10, QLatin1Char('0')));
    qint64 longestWaitMs = 0;
    int sources = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = std::make_unique<TDB>(FreshLibrary("huge-library"));
        db->Connect();
        std::atomic<bool> done{false};
        std::atomic<qint64> longest{0};
        std::thread writer([&] {
            TSqlConnection other("writer", db->DatabasePath(), TSqlConnection::TOptions{true, true, false, 10000});
            while (!done) {
                QElapsedTimer wait;
                wait.start();
                try {
                    other.ExecDirect("INSERT INTO Settings (key, value) VALUES ('probe', 1); DELETE FROM Settings WHERE key = 'probe'");
                } catch (const std::exception &) {
                }
                longest = std::max(longest.load(), wait.elapsed());
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        state.ResumeTiming();
        {
            TSyncContext context;
            context.DB = db.get();
            TSourceSynchState source(*db, QStringLiteral("LocalFilesSynch"), QStringLiteral("LocalFiles synchronization audios"), false);
            TStatusReporter status(source);
            TLocalFilesSync(context, source, status).Run({folder});
        }
        state.PauseTiming();
        done = true;
        writer.join();
        longestWaitMs = longest.load();
        sources = Sources(*db);
        db.reset();
        state.ResumeTiming();
    }
    QDir(folder).removeRecursively();
    state.counters["files_in"] = sources;
    state.counters["longest_writer_wait_ms"] = double(longestWaitMs);
}
BENCHMARK(BM_HugeNonAudioFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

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

    // Warm the page cache.
    StatWalk(QFile::encodeName(gCorpus));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
