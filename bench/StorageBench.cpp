// The library queries the import pipeline and the views run most, on a generated large library.

#include "LibraryGenerator.h"

#include "storage/DB.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// Set in main to a connected database before any benchmark runs, and valid until main returns.
TDB *gDb = nullptr;
TGeneratedLibrary gLibrary;

void BM_ArtistSelect(benchmark::State &state)
{
    TSqlQuery query = gDb->Query("ArtistSelect");
    qint64 rows = 0;
    for (auto _ : state) {
        query.Exec();
        for (query.First(); !query.Eof(); query.Next()) {
            benchmark::DoNotOptimize(query.Value(QStringLiteral("name")));
            benchmark::DoNotOptimize(query.Value(QStringLiteral("download")));
            ++rows;
        }
    }
    // This gives the average number of rows read per iteration, not the total.
    state.counters["rows"] = benchmark::Counter(static_cast<double>(rows) / state.iterations());
}
BENCHMARK(BM_ArtistSelect)->Unit(benchmark::kMillisecond);

void BM_SourceExistHit(benchmark::State &state)
{
    int i = 0;
    for (auto _ : state) {
        // Every stored stream is a generated one, so each lookup here should find its row.
        const bool found = gDb->ST_SourceExist(gLibrary.Streams.at(i));
        if (!found)
            state.SkipWithError("a stored source was not found");
        // Stepping by 7919 modulo the list size scatters the lookups across the table: with
        // 100,000 streams the indexes go 0, 7919, 15838 and so on.
        i = (i + 7919) % gLibrary.Streams.size();
    }
}
BENCHMARK(BM_SourceExistHit)->Unit(benchmark::kMicrosecond);

void BM_SourceExistMiss(benchmark::State &state)
{
    int i = 0;
    for (auto _ : state) {
        // No generated stream ends in ".missing", since they end in ".mp3" or are hex or numeric
        // ids, so every lookup should miss.
        const bool found = gDb->ST_SourceExist(gLibrary.Streams.at(i) + QStringLiteral(".missing"));
        if (found)
            state.SkipWithError("a missing source was found");
        i = (i + 7919) % gLibrary.Streams.size();
    }
}
BENCHMARK(BM_SourceExistMiss)->Unit(benchmark::kMicrosecond);

void BM_TrackSelect(benchmark::State &state)
{
    TSqlQuery query = gDb->Query("TrackSelect");
    int release = 1;
    for (auto _ : state) {
        query.Bind(QStringLiteral("id_album_release"), release).Exec();
        for (query.First(); !query.Eof(); query.Next())
            benchmark::DoNotOptimize(query.Value(QStringLiteral("title")));
        // Cycles through releases 1 to Releases: with 20,000 releases, release 20,000 is followed
        // by 1.
        release = release % gLibrary.Releases + 1;
    }
}
BENCHMARK(BM_TrackSelect)->Unit(benchmark::kMicrosecond);

// The import pipeline's known-track lookup and its download check: one of each per imported file.
void BM_ST_TrackSelect(benchmark::State &state)
{
    TSqlQuery query = gDb->Query("ST_TrackSelect");
    int artist = 0;
    for (auto _ : state) {
        // ArtistNames and FirstTitles share indexes, so each lookup binds an artist with the title
        // of one of that artist's stored tracks. The stream is not among the generated ones.
        query.Bind(QStringLiteral("artist"), gLibrary.ArtistNames.at(artist))
            .Bind(QStringLiteral("title"), gLibrary.FirstTitles.at(artist))
            .Bind(QStringLiteral("stream"), QStringLiteral("/new/file.mp3"))
            .Exec();
        benchmark::DoNotOptimize(query.RowCount());
        artist = (artist + 97) % gLibrary.ArtistNames.size();
    }
}
BENCHMARK(BM_ST_TrackSelect)->Unit(benchmark::kMicrosecond);

void BM_ST_ArtistDownload(benchmark::State &state)
{
    int artist = 0;
    for (auto _ : state) {
        // Artist ids start at 1 while the list starts at index 0, hence artist + 1.
        benchmark::DoNotOptimize(gDb->ST_ArtistDownload(artist + 1, gLibrary.ArtistMbids.at(artist)));
        artist = (artist + 97) % gLibrary.ArtistMbids.size();
    }
}
BENCHMARK(BM_ST_ArtistDownload)->Unit(benchmark::kMicrosecond);

// The player's sources lookup: its OR across two tables reads every source (no index can serve it).
void BM_TrackSourcesSelect(benchmark::State &state)
{
    TSqlQuery query = gDb->Query("TrackSourcesSelect");
    int track = 1;
    for (auto _ : state) {
        // "none" matches no generated recording identifier, so only the id_track side of the query
        // can match.
        query.Bind(QStringLiteral("id_track"), track).Bind(QStringLiteral("recording_mbid"), QStringLiteral("none")).Exec();
        benchmark::DoNotOptimize(query.RowCount());
        // Keeps track ids within 1 to the number of streams, which equals the number of tracks.
        track = (track + 7919) % gLibrary.Streams.size() + 1;
    }
}
BENCHMARK(BM_TrackSourcesSelect)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // The temporary folder and the library in it are deleted when main returns.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data"));
    QElapsedTimer timer;
    timer.start();
    // $TUNELARK_BENCH_TRACKS sets the size (default 100,000; ten tracks an artist).
    TLibrarySize size;
    // An unset or non-numeric variable reads as 0 and keeps the default size.
    const int tracks = qEnvironmentVariableIntValue("TUNELARK_BENCH_TRACKS");
    if (tracks > 0)
        size.Artists = qMax(1, tracks / (size.AlbumsPerArtist * size.TracksPerAlbum));
    gLibrary = GenerateLibrary(QStringLiteral(TUNELARK_BENCH_BLANK_DB), path, size);
    std::fprintf(stderr, "library of %lld tracks generated in %lld ms\n", static_cast<long long>(gLibrary.Streams.size()),
                 static_cast<long long>(timer.elapsed()));
    // The library is opened only after GenerateLibrary has committed and returned.
    TDB db(path);
    db.Connect();
    gDb = &db;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
