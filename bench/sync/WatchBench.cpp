// The folder watch of the local files source, with the program's own settings (a batch once the folders
// are quiet for 200 ms, gathered for at most 1 s):
//   BM_FileToLibrary  a tagged file written into a watched folder, until its track is in the library
//                     (read from another connection every 2 ms);
//   BM_CopyIn         1,000 files of the corpus copied in at once with cp -r, until all are in the library;
//                     the batches and transactions it took;
//   BM_WatchSetUp     watching 100,000 files in 5,000 folders: the time to set up, the memory it adds
//                     (the heap it holds, and the resident size), its CPU at rest over 5 s (the
//                     kernel's own memory for the watches is not counted: up to 1 KiB each, inotify(7));
//   BM_MovedAlbum     an album folder renamed: time until its sources follow, and the tracks, playlist
//                     entries and favourites kept, the files imported again.
// Corpus: 1,000 files of SyncCorpus in /tmp/tunelark-watch-corpus; the tree of empty files in
// /tmp/tunelark-watch-tree (5,000 album folders of 20 files under 250 artist folders). Both made once.

#include "SyncCorpus.h"

#include "storage/DB.h"
#include "support/Log.h"
#include "sync/LocalFilesWatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <ctime>
#include <malloc.h>

namespace {

QTemporaryDir *gWork = nullptr;
QString gCorpus;
int gCorpusFiles = 0;
QString gTree;

QString FreshLibrary(const QString &name)
{
    const QString path = gWork->filePath(name);
    for (const QString &file : {path, path + "-wal", path + "-shm"})
        QFile::remove(file);
    QFile::copy(QStringLiteral(TUNELARK_BENCH_BLANK_DB), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

QString FreshFolder(const QString &name)
{
    const QString path = gWork->filePath(name);
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

// A fresh library and a watched folder, the watch settled.
struct TWatchedFolder {
    explicit TWatchedFolder(const QString &name) : Db(FreshLibrary(name)), Folder(FreshFolder(name + "-folder"))
    {
        Db.Connect();
        Context.DB = &Db;
        Watch = std::make_unique<TLocalFilesWatch>(Context);
        Watch->SetFolders({Folder}, false);
        Watch->WaitSettled(-1);
    }

    TDB Db;
    QString Folder;
    TSyncContext Context;
    std::unique_ptr<TLocalFilesWatch> Watch;
};

int Scalar(TSqlConnection &connection, const QString &sql)
{
    TSqlQuery query(connection, sql, sql);
    query.Exec();
    return query.Rows().Data.first().first().toInt();
}

// Waits until the query gives the wanted number, looking every 2 ms; the milliseconds it took, -1 after a minute.
double WaitFor(TSqlConnection &connection, const QString &sql, int wanted, const QElapsedTimer &since)
{
    while (since.elapsed() < 60000) {
        if (Scalar(connection, sql) == wanted)
            return since.nsecsElapsed() / 1e6;
        QThread::msleep(2);
    }
    return -1;
}

qint64 ResidentKiB()
{
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// Bytes the heap holds for the program now, every thread's arena counted.
qint64 HeapKiB()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd) / 1024;
}

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

QStringList CorpusFiles()
{
    QStringList files;
    for (QDirIterator it(gCorpus, {"*.mp3", "*.flac"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        files.append(it.next());
    files.sort();
    return files;
}

void BM_FileToLibrary(benchmark::State &state)
{
    TWatchedFolder watched("latency");
    const QString &folder = watched.Folder;
    TSqlConnection reader("reader", watched.Db.DatabasePath());
    const QStringList files = CorpusFiles();
    double longest = 0;
    int i = 0;
    for (auto _ : state) {
        QFile source(files.at(i % files.size()));
        source.open(QIODevice::ReadOnly);
        const QByteArray bytes = source.readAll();
        const QString path = folder + QStringLiteral("/%1.%2").arg(i).arg(QFileInfo(source.fileName()).suffix());
        ++i;
        QElapsedTimer since;
        since.start();
        {
            QFile target(path);
            target.open(QIODevice::WriteOnly);
            target.write(bytes);
        }
        const double ms = WaitFor(reader, "SELECT count(*) FROM TrackSources WHERE stream = '" + path + "'", 1, since);
        if (ms < 0) {
            state.SkipWithError("the file did not come in");
            break;
        }
        longest = std::max(longest, ms);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["longest_ms"] = longest;
}
BENCHMARK(BM_FileToLibrary)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();

void BM_CopyIn(benchmark::State &state)
{
    double settledMs = 0;
    TLocalFilesWatch::TStats stats;
    for (auto _ : state) {
        state.PauseTiming();
        auto watched = std::make_unique<TWatchedFolder>("copy-in");
        TSqlConnection reader("reader", watched->Db.DatabasePath());
        state.ResumeTiming();
        QElapsedTimer since;
        since.start();
        QProcess::execute("cp", {"-r", gCorpus, watched->Folder + "/copy"});
        const double allIn = WaitFor(reader, "SELECT count(*) FROM TrackSources", gCorpusFiles, since);
        state.PauseTiming();
        if (allIn < 0)
            state.SkipWithError("not every file came in");
        watched->Watch->WaitSettled(-1);
        settledMs = since.elapsed();
        stats = watched->Watch->Stats();
        watched.reset();
        state.ResumeTiming();
    }
    state.counters["files"] = gCorpusFiles;
    state.counters["settled_ms"] = settledMs;
    state.counters["batches"] = stats.Batches;
    state.counters["transactions"] = stats.Transactions;
}
BENCHMARK(BM_CopyIn)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void MakeTree()
{
    const QString marker = gTree + "/.complete";
    if (QFile::exists(marker))
        return;
    QDir(gTree).removeRecursively();
    for (int artist = 0; artist < 250; ++artist) {
        for (int album = 0; album < 20; ++album) {
            const QString folder = gTree + QStringLiteral("/Artist %1/Album %2").arg(artist).arg(album);
            QDir().mkpath(folder);
            for (int track = 0; track < 20; ++track)
                QFile(folder + QStringLiteral("/%1 - Track.mp3").arg(track, 2, 10, QLatin1Char('0'))).open(QIODevice::WriteOnly);
        }
    }
    QFile(marker).open(QIODevice::WriteOnly);
}

void BM_WatchSetUp(benchmark::State &state)
{
    TDB db(FreshLibrary("tree"));
    db.Connect();
    TSyncContext context;
    context.DB = &db;
    qint64 residentAdded = 0;
    qint64 heapAdded = 0;
    double restPercent = 0;
    double cpuMs = 0;
    int watches = 0;
    for (auto _ : state) {
        const qint64 resident = ResidentKiB();
        const qint64 heap = HeapKiB();
        TLocalFilesWatch watch(context);
        QElapsedTimer since;
        since.start();
        const double setUpCpu = CpuSeconds();
        watch.SetFolders({gTree}, false);
        watch.WaitSettled(-1);
        state.SetIterationTime(since.nsecsElapsed() / 1e9);
        cpuMs = std::max(cpuMs, (CpuSeconds() - setUpCpu) * 1000);
        residentAdded = std::max(residentAdded, ResidentKiB() - resident);
        heapAdded = std::max(heapAdded, HeapKiB() - heap);
        watches = watch.Stats().Watches;
        const double cpu = CpuSeconds();
        QThread::sleep(5);
        restPercent = std::max(restPercent, (CpuSeconds() - cpu) / 5 * 100);
    }
    state.counters["watches"] = watches;
    state.counters["resident_added_KiB"] = double(residentAdded);
    state.counters["heap_added_KiB"] = double(heapAdded);
    state.counters["cpu_at_rest_pct"] = restPercent;
    state.counters["set_up_cpu_ms"] = cpuMs;
}
BENCHMARK(BM_WatchSetUp)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_MovedAlbum(benchmark::State &state)
{
    TWatchedFolder watched("moved");
    TDB &db = watched.Db;
    TLocalFilesWatch &watch = *watched.Watch;
    const QString &folder = watched.Folder;
    // One album of the corpus, its tracks in a playlist and in the favourites.
    const QString album = QFileInfo(CorpusFiles().first()).absolutePath();
    QProcess::execute("cp", {"-r", album, folder + "/Album"});
    watch.WaitSettled(-1);
    TSqlConnection &main = db.Connection(TDbRole::Main);
    const int tracks = Scalar(main, "SELECT count(*) FROM TrackSources");
    main.ExecDirect("INSERT INTO Playlist (id, name) VALUES (2, 'Evening');"
                    "INSERT INTO PlaylistTrack (id_playlist, id_track, title, id_source_from, stream) "
                    "SELECT 1, id_track, source_name, 7, stream FROM TrackSources;"
                    "INSERT INTO PlaylistTrack (id_playlist, id_track, title, id_source_from, stream) "
                    "SELECT 2, id_track, source_name, 7, stream FROM TrackSources");
    const auto places = [&] {
        TSqlQuery query(main, "places", "SELECT group_concat(id_track) FROM (SELECT id_track FROM PlaylistTrack ORDER BY id)");
        return query.Exec().Rows().Data.first().first().toString();
    };
    const QString entries = places();
    const int trackRows = Scalar(main, "SELECT count(*) FROM Track");
    const int imported = watch.Stats().Imported;
    TSqlConnection reader("reader", db.DatabasePath());
    QString from = folder + "/Album";
    int n = 0;
    for (auto _ : state) {
        const QString to = folder + QStringLiteral("/Album %1").arg(++n);
        QElapsedTimer since;
        since.start();
        QDir().rename(from, to);
        const double ms = WaitFor(reader, "SELECT count(*) FROM TrackSources WHERE stream LIKE '" + to + "/%' AND stream IN "
                                          "(SELECT stream FROM PlaylistTrack WHERE id_playlist = 2)",
                                  tracks, since);
        if (ms < 0) {
            state.SkipWithError("the sources did not follow the album");
            break;
        }
        state.SetIterationTime(ms / 1000);
        from = to;
    }
    watch.WaitSettled(-1);
    state.counters["tracks"] = tracks;
    state.counters["tracks_kept"] = Scalar(main, "SELECT count(*) FROM Track") == trackRows ? tracks : 0;
    state.counters["entries_kept"] = places() == entries ? Scalar(main, "SELECT count(*) FROM PlaylistTrack") : 0;
    state.counters["reimported"] = watch.Stats().Imported - imported;
}
BENCHMARK(BM_MovedAlbum)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work(QDir::tempPath() + "/tunelark-watch-bench-XXXXXX");
    gWork = &work;
    SetLogFile(work.filePath("bench.log"));
    gCorpus = QStringLiteral("/tmp/tunelark-watch-corpus");
    TCorpusShape shape;
    shape.Files = 1000;
    gCorpusFiles = EnsureCorpus(gCorpus, shape);
    gTree = QStringLiteral("/tmp/tunelark-watch-tree");
    std::fprintf(stderr, "corpus %s: %d files; tree %s\n", qPrintable(gCorpus), gCorpusFiles, qPrintable(gTree));
    MakeTree();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
