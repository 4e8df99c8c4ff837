// The cloud steps against a loopback drive (cpp-httplib), on a library in a temporary folder:
//   BM_KnownCloudFiles  a OneDrive run over 1,000 files in 10 folders that are all sources already: the
//                       listings only, no download (counters: listing requests, file requests);
//   BM_RemoteTags       the tags of one remote file read through MediaInfo's buffer interface (counters:
//                       bytes transferred and requests per file), for a 4-minute MP3 with ID3v2 and a
//                       1-minute FLAC, both made by ffmpeg.

#include "services/AccountTokens.h"
#include "storage/DB.h"
#include "support/Endpoints.h"
#include "sync/OneDriveSync.h"
#include "sync/RemoteTagReader.h"
#include "sync/SourceStep.h"
#include "sync/SourceSynchState.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <thread>

namespace {

// Shared by the drive listing and by SeedKnown, so the drive shows 10 × 100 = 1,000 files and the
// library holds a source for each.
constexpr int Folders = 10;
constexpr int FilesPerFolder = 100;

// Set once in main by bind_to_any_port before any benchmark runs; Listing writes it into every
// download URL, and BM_RemoteTags into its file URL.
int gPort = 0;
// Incremented on the server's thread while the benchmarks read them, hence atomic;
// BM_KnownCloudFiles zeroes both before its runs.
std::atomic<int> gListings{0};
std::atomic<int> gFileRequests{0};
// The encoded bytes the /files route serves: the FLAC for the name t.flac, the MP3 for any other
// name.
std::string gMp3;
std::string gFlac;
// Points at main's temporary folder, which outlives every benchmark; Encode writes its outputs
// there.
QTemporaryDir *gWork = nullptr;

// Builds the JSON for one listing request. The root path gives the ten folders, with ids F0 to F9;
// any other path is taken as the children of the folder named in it.
std::string Listing(const std::string &path)
{
    QJsonArray value;
    if (path == "/v1.0/drive/root/children") {
        for (int f = 0; f < Folders; ++f)
            value.append(QJsonObject{{"name", QString("Folder %1").arg(f)}, {"id", QString("F%1").arg(f)},
                                     {"folder", QJsonObject{{"childCount", FilesPerFolder}}}});
    } else {
        // section counts the empty text before the leading slash as section 0, so section 4 is the
        // id, F3 here. The folder's tracks then get ids F3-0 to F3-99, the same text SeedKnown
        // stores as each source's stream.
        const QString folder = QString::fromStdString(path).section('/', 4, 4); // /v1.0/drive/items/F3/children
        // Every download URL points at the counted /files route, so the file requests counter
        // shows whether a run fetched anything.
        for (int i = 0; i < FilesPerFolder; ++i)
            value.append(QJsonObject{{"name", QString("Track %1.mp3").arg(i)}, {"id", folder + QString("-%1").arg(i)},
                                     {"file", QJsonObject{}},
                                     {"@content.downloadUrl", QString("http://127.0.0.1:%1/files/x.mp3").arg(gPort)}});
    }
    return QJsonDocument(QJsonObject{{"value", value}}).toJson(QJsonDocument::Compact).toStdString();
}

// Generates audio with ffmpeg from a lavfi source into the work folder, with the artist, title and
// album tags that BM_RemoteTags checks, and returns the whole file's bytes.
std::string Encode(const QStringList &codec, int seconds, const QString &source, const QString &name)
{
    const QString path = gWork->filePath(name);
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-y", "-f", "lavfi", "-i", source, "-t", QString::number(seconds), "-ac", "2",
                                       "-metadata", "artist=Bench Artist", "-metadata", "title=Bench Title", "-metadata", "album=Bench"}
                               + codec + QStringList{path});
    // Waits up to 120 s for the encoder; the file is read afterwards whatever the outcome.
    ffmpeg.waitForFinished(120000);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll().toStdString();
}

// A library whose sources are every file of the drive.
void SeedKnown(TDB &db)
{
    TSqlConnection &c = db.Connection(TDbRole::Main);
    auto exec = [&](const QString &sql) {
        TSqlQuery q(c, "seed", sql);
        q.Exec();
    };
    // The later inserts refer to these rows by id 1, which they get in the blank library.
    exec("INSERT INTO Artist (name, date_added) VALUES ('A', '2026-01-01')");
    exec("INSERT INTO Album (id_artist, title, date, id_type) VALUES (1, 'B', '2000', 1)");
    exec("INSERT INTO AlbumRelease (id_album, title, date) VALUES (1, 'B', '2000')");
    // One transaction around the 2,000 inserts that follow.
    exec("BEGIN");
    for (int f = 0; f < Folders; ++f)
        for (int i = 0; i < FilesPerFolder; ++i) {
            // The title number f * 1000 + i keeps titles apart across folders: folder 3, file 7
            // gives T3007.
            exec(QString("INSERT INTO Track (id_album_release, number, title, time) VALUES (1, '%1', 'T%2', 1)").arg(i).arg(f * 1000 + i));
            // last_insert_rowid() ties the source to the track inserted just before it; its stream
            // F%1-%2 is the id the drive listing gives the same file.
            exec(QString("INSERT INTO TrackSources (id_track, source_name, id_source_from, stream) VALUES "
                         "(last_insert_rowid(), 'A - T', 3, 'F%1-%2')").arg(f).arg(i));
        }
    exec("COMMIT");
}

void BM_KnownCloudFiles(benchmark::State &bench)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("data");
    // QFile::copy keeps the source file's permissions, so the copy is made writable before the
    // library opens it.
    QFile::copy(TUNELARK_BENCH_BLANK_DB, path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    TDB db(path);
    db.Connect();
    SeedKnown(db);
    TAccountTokens tokens;
    // The loopback handlers never look at the tokens; they only need to be present for the sync.
    tokens.Set(TAccount::OneDrive, {"token", "refresh", {}});
    TSyncContext context;
    context.DB = &db;
    context.Tokens = &tokens;
    TSourceSynchState state(db, "OneDriveSynchAudios", "OneDrive synchronization audios", true);
    gListings = 0;
    gFileRequests = 0;
    int runs = 0;
    // Each iteration is one full run, with a new TOneDriveSync on the same seeded library.
    for (auto _ : bench) {
        TStatusReporter status(state);
        TOneDriveSync sync(context, state, status);
        sync.Run({});
        ++runs;
    }
    // Listings are averaged over the runs: 110 listings in 10 runs gives 11 per run.
    bench.counters["listings/run"] = double(gListings) / runs;
    // Kept as a total over every run, not an average.
    bench.counters["file requests"] = double(gFileRequests.load());
    bench.counters["files/run"] = Folders * FilesPerFolder;
}
BENCHMARK(BM_KnownCloudFiles)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Reads the tags of one served file per iteration, summing bytes and requests. tagged stays true
// only while every read returns the artist that Encode wrote.
void BM_RemoteTags(benchmark::State &bench, const char *name)
{
    const QString url = QString("http://127.0.0.1:%1/files/%2").arg(gPort).arg(name);
    qint64 bytes = 0;
    int requests = 0;
    int reads = 0;
    bool tagged = true;
    for (auto _ : bench) {
        const TRemoteTags tags = TRemoteTagReader::Read(url);
        bytes += tags.BytesRead;
        requests += tags.Requests;
        tagged = tagged && tags.Artist == "Bench Artist";
        ++reads;
    }
    // Averages per read: three reads of 196,608 bytes in all give 64 KiB per file.
    bench.counters["KiB/file"] = double(bytes) / reads / 1024.0;
    bench.counters["requests/file"] = double(requests) / reads;
    // The full size of the served file, to compare with what the reader fetched.
    bench.counters["file KiB"] = double(std::string(name) == "t.mp3" ? gMp3.size() : gFlac.size()) / 1024.0;
    if (!tagged)
        bench.SkipWithError("tags not read");
}
// BENCHMARK_CAPTURE passes the file name as the extra argument; the two names pick the two files
// the /files route serves.
BENCHMARK_CAPTURE(BM_RemoteTags, mp3_id3v2_4min, "t.mp3")->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK_CAPTURE(BM_RemoteTags, flac_1min, "t.flac")->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    gWork = &work;
    // A 240 s, 128 kbit/s MP3 from a sine tone and a 60 s FLAC from noise. Both are ready before
    // the server starts serving them.
    gMp3 = Encode({"-c:a", "libmp3lame", "-b:a", "128k"}, 240, "sine=frequency=440:sample_rate=44100", "t.mp3");
    gFlac = Encode({"-c:a", "flac"}, 60, "anoisesrc=sample_rate=44100:amplitude=0.3", "t.flac");

    httplib::Server server;
    server.set_tcp_nodelay(true); // or each listing on a kept-alive connection waits 40 ms for a delayed ACK
    // Every drive API path is answered as a listing, and each one is counted.
    server.Get(R"(/v1\.0/drive/.*)", [](const httplib::Request &request, httplib::Response &response) {
        ++gListings;
        response.set_content(Listing(request.path), "application/json");
    });
    // matches[1] is the captured file name.
    server.Get(R"(/files/(.*))", [](const httplib::Request &request, httplib::Response &response) {
        ++gFileRequests;
        const std::string name = request.matches[1];
        response.set_content(name == "t.flac" ? gFlac : gMp3, "audio/mpeg");
    });
    // Binding to a free loopback port first gives gPort before the server listens, so the
    // endpoints file below can name it.
    gPort = server.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks until stop, so it runs on its own thread, which is joined at the
    // end.
    std::thread serving([&] { server.listen_after_bind(); });
    // Writes an endpoints file that sends OneDrive traffic to the loopback server, points
    // TUNELARK_ENDPOINTS at it and reloads, so the sync under test talks to this server; the
    // folder stays until main returns.
    QTemporaryDir endpoints;
    QFile file(endpoints.filePath("endpoints"));
    file.open(QIODevice::WriteOnly);
    file.write(QString("onedrive=http://127.0.0.1:%1\n").arg(gPort).toUtf8());
    file.close();
    qputenv("TUNELARK_ENDPOINTS", file.fileName().toUtf8());
    ReloadEndpoints();

    // Initialize takes the benchmark's own command-line flags.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // stop ends listen_after_bind, so the join returns.
    server.stop();
    serving.join();
    return 0;
}
