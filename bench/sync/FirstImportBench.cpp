// The first import of a music folder as a user sees it, against a loopback MusicBrainz that answers
// like the real one: replies shaped like the captured ones, at most one request a second (503 when asked
// faster), 0.1 s per reply. The program keeps its real 1.5 s spacing; a virtual clock skips the waits
// (every wait of the program goes through Clock()) so that a run of hours takes seconds, and the time
// the web work would take is read from that clock.
//
// For each corpus size: the local-files run on an empty library (wall time until every file is in the
// library), then the identification of the artists, their discographies and the matching of their files
// to them, until the download queue is empty. Reported beside the times: requests per artist and per
// file, requests refused for the rate, files missing after the run, files matched to a discography.
//
// Corpus: the one of bench_sync (SyncCorpus), $TUNELARK_BENCH_CORPUS_DIR/<files> (default
// /tmp/tunelark-first-import-<files>), made once and kept.

#include "SyncCorpus.h"

#include "storage/DB.h"
#include "storage/SqlConnection.h"
#include "support/Clock.h"
#include "support/Endpoints.h"
#include "support/Log.h"
#include "sync/ArtistIdentification.h"
#include "sync/DownloadQueue.h"
#include "sync/FileList.h"
#include "sync/LocalFilesSync.h"
#include "sync/SourceStep.h"
#include "sync/SourceSynchState.h"
#include "sync/TagReader.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <atomic>
#include <mutex>
#include <thread>

namespace {

// Real time plus every wait skipped: the program's waits cost nothing, and the time they stand for
// is still counted.
class TVirtualClock : public TClock {
public:
    // The real-time part starts here; Now adds it and the skipped waits to the wall time taken
    // when the clock was made.
    TVirtualClock() { FStart.start(); }
    QDateTime Now() const override { return FWallStart.addMSecs(FStart.elapsed() + FSkipped.load()); }
    // Both clocks move forward by every skipped wait at once: after Sleep(1500), the next
    // MonotonicMs reads 1.5 s later plus whatever real time passed.
    qint64 MonotonicMs() const override { return FStart.elapsed() + FSkipped.load(); }
    // Returns at once, and a zero or negative wait skips nothing. All threads share the total, so
    // waits that would overlap in real time add up here: two threads that each sleep 1000 ms move
    // the clock forward by 2000 ms.
    void Sleep(qint64 ms) override
    {
        if (ms > 0)
            FSkipped += ms;
        // Let the other threads run, as a real wait would.
        std::this_thread::yield();
    }

private:
    QElapsedTimer FStart;
    QDateTime FWallStart = QDateTime::currentDateTime();
    std::atomic<qint64> FSkipped{0};
};

struct TTrack {
    QString Id;
    QString Title;
};
struct TAlbum {
    QString Group;
    QString Release;
    QString Title;
    QString Date;
    QList<TTrack> Tracks;
};
struct TArtist {
    QString Id;
    QString Name;
    QList<TAlbum> Albums;
};

// What the fake MusicBrainz knows: the corpus's artists, albums and titles, as its tags say.
struct TCatalogue {
    QList<TArtist> Artists;
    QHash<QString, int> ByArtistId;
    // Release-group id to the artist's index and to the album's index in that artist's list.
    QHash<QString, QPair<int, int>> ByGroup;   // group -> artist, album
    QHash<QString, QPair<int, int>> ByRelease; // release -> artist, album
    // The key is the folded title, "|", then the folded artist name; when two files give the same
    // key, the later file in path order wins.
    QHash<QString, QPair<int, QString>> ByRecordingQuery; // folded "title|artist" -> artist, recording id
};

// Name-based UUID (version 5, null namespace) of "kind/a/b/c", so the same indices give the same
// id in every run: Uuid("group", 2, 0) hashes "group/2/0/0".
QString Uuid(const QString &kind, int a, int b = 0, int c = 0)
{
    return QUuid::createUuidV5(QUuid(), kind + QStringLiteral("/%1/%2/%3").arg(a).arg(b).arg(c)).toString(QUuid::WithoutBraces);
}

// Paths are sorted before reading, so the artist, album and track indices, and the ids made from
// them, do not depend on directory order. Artists are grouped by folded name, and albums by folded
// artist plus the album tag as written. An artist keeps the name of the first file seen, and an
// album its date.
TCatalogue ReadCatalogue(const QString &corpus)
{
    TCatalogue catalogue;
    QHash<QString, int> artists;
    QHash<QString, int> albums; // artist|album -> index
    QStringList paths;
    QDirIterator it(corpus, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    paths.sort();
    for (const QString &path : paths) {
        TFileTags tags;
        // Files whose tags cannot be read are absent from the catalogue, so the fake service knows
        // nothing of them.
        if (ReadFileTags(path, tags) != TTagRead::Read)
            continue;
        const QString artistKey = FoldName(tags.Artist);
        if (!artists.contains(artistKey)) {
            const int index = int(catalogue.Artists.size());
            artists.insert(artistKey, index);
            catalogue.Artists.append({Uuid("artist", index), tags.Artist, {}});
            catalogue.ByArtistId.insert(catalogue.Artists.last().Id, index);
        }
        const int a = artists.value(artistKey);
        TArtist &artist = catalogue.Artists[a];
        const QString albumKey = artistKey + u'|' + tags.Album;
        if (!albums.contains(albumKey)) {
            const int index = int(artist.Albums.size());
            albums.insert(albumKey, index);
            artist.Albums.append({Uuid("group", a, index), Uuid("release", a, index), tags.Album, tags.RecordedDate, {}});
            catalogue.ByGroup.insert(artist.Albums.last().Group, {a, index});
            catalogue.ByRelease.insert(artist.Albums.last().Release, {a, index});
        }
        const int b = albums.value(albumKey);
        TAlbum &album = artist.Albums[b];
        // Track ids follow the order in which files appear within the album.
        album.Tracks.append({Uuid("recording", a, b, int(album.Tracks.size())), tags.Title});
        catalogue.ByRecordingQuery.insert(FoldName(tags.Title) + u'|' + artistKey, {a, album.Tracks.last().Id});
    }
    return catalogue;
}

QByteArray Esc(const QString &text)
{
    // Escapes &, <, > and the double quote, which covers both XML text and the quoted attributes
    // below.
    return text.toHtmlEscaped().toUtf8();
}

QByteArray Metadata(const QByteArray &inner)
{
    // Every reply is wrapped in the metadata root with the service's two XML namespaces.
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
           R"(<metadata xmlns="http://musicbrainz.org/ns/mmd-2.0#" xmlns:ext="http://musicbrainz.org/ns/ext#-2.0">)"
        + inner + "</metadata>";
}

QByteArray ArtistCredit(const TArtist &artist)
{
    // The sort name is the name itself.
    return "<artist-credit><name-credit><artist id=\"" + Esc(artist.Id) + "\"><name>" + Esc(artist.Name) + "</name><sort-name>"
        + Esc(artist.Name) + "</sort-name></artist></name-credit></artist-credit>";
}

// "recording:"T" AND artist:"A"" -> T, A (the query's escapes undone).
bool ParseRecordingQuery(const QString &query, QString &title, QString &artist)
{
    // Double quotes open and close a value. Inside one, a backslash takes the next character as it
    // is, and text outside quotes is skipped: recording:"a \"b\"" AND artist:"c" yields a "b" and
    // c. Any number of quoted values other than two fails.
    QStringList values;
    QString current;
    bool inside = false;
    for (qsizetype i = 0; i < query.size(); ++i) {
        const QChar c = query.at(i);
        if (inside && c == u'\\' && i + 1 < query.size()) {
            current += query.at(++i);
        } else if (c == u'"') {
            if (inside)
                values << current;
            current.clear();
            inside = !inside;
        } else if (inside) {
            current += c;
        }
    }
    if (values.size() != 2)
        return false;
    title = values.at(0);
    artist = values.at(1);
    return true;
}

// MusicBrainz on loopback, as the real service answers.
class TFakeMusicBrainz {
public:
    // Keeps a reference to the catalogue, which must outlive this object; the benchmark declares
    // the catalogue first, so it is destroyed last.
    explicit TFakeMusicBrainz(const TCatalogue &catalogue) : FCatalogue(catalogue)
    {
        FServer.set_tcp_nodelay(true);
        FServer.set_keep_alive_max_count(1000);
        FServer.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
            // Drops the request's Accept-Encoding before routing, so httplib sees no encoding
            // asked for.
            const_cast<httplib::Request &>(req).headers.erase("Accept-Encoding");
            // Paths outside /ws/2/ are neither counted nor throttled; no route matches them, so
            // they end in the 404 of the error handler below.
            if (req.path.rfind("/ws/2/", 0) != 0)
                return httplib::Server::HandlerResponse::Unhandled;
            std::lock_guard lock(FMutex);
            ++FRequests;
            // At most one request a second, by the program's clock.
            const qint64 now = Clock().MonotonicMs();
            // Spacing is measured from the last accepted request, and a refused one does not move
            // it. If a request was accepted at 10,000 ms, one at 10,900 ms gets 503 and one at
            // 11,000 ms is served. The first request after Reset is always served.
            if (FHasLast && now - FLastMs < 1000) {
                ++FRefused;
                res.status = 503;
                res.set_content("<error><text>Your requests are exceeding the allowable rate limit.</text></error>", "application/xml");
                return httplib::Server::HandlerResponse::Handled;
            }
            FHasLast = true;
            FLastMs = now;
            // Adds 0.1 s to the program's clock; with the virtual clock this returns at once.
            Clock().Sleep(100); // its answer takes 0.1 s
            // FSearches counts only the recording searches that were served, while FRequests above
            // counts refused requests too.
            if (req.path == "/ws/2/recording/")
                ++FSearches;
            // Unhandled lets the request go on to the Get routes below.
            return httplib::Server::HandlerResponse::Unhandled;
        });
        FServer.Get("/ws/2/recording/", [this](const httplib::Request &req, httplib::Response &res) { Xml(res, Recording(req)); });
        // With the trailing slash this is the search by query, and without it the browse by
        // artist; the two patterns below take an id after the slash.
        FServer.Get("/ws/2/release-group/", [this](const httplib::Request &req, httplib::Response &res) { Xml(res, GroupSearch(req)); });
        FServer.Get("/ws/2/release-group", [this](const httplib::Request &req, httplib::Response &res) { Xml(res, GroupBrowse(req)); });
        FServer.Get(R"(/ws/2/release-group/([^/]+))", [this](const httplib::Request &req, httplib::Response &res) {
            Xml(res, GroupReleases(QString::fromStdString(req.matches[1])));
        });
        FServer.Get(R"(/ws/2/release/([^/]+))", [this](const httplib::Request &req, httplib::Response &res) {
            Xml(res, ReleaseTracks(QString::fromStdString(req.matches[1])));
        });
        // Gives each 404 an XML body like the service's; other statuses keep their own bodies.
        FServer.set_error_handler([](const httplib::Request &, httplib::Response &res) {
            if (res.status == 404)
                res.set_content("<error><text>Not Found</text></error>", "application/xml");
        });
        FPort = FServer.bind_to_any_port("127.0.0.1");
        FThread = std::thread([this] { FServer.listen_after_bind(); });
    }
    ~TFakeMusicBrainz()
    {
        FServer.stop();
        FThread.join();
    }
    int Port() const { return FPort; }
    int Requests() const { std::lock_guard lock(FMutex); return FRequests; }
    int Searches() const { std::lock_guard lock(FMutex); return FSearches; }
    int Refused() const { std::lock_guard lock(FMutex); return FRefused; }
    // Clears the counters and the last accepted time. Each run makes a new virtual clock that
    // restarts near zero, so a kept FLastMs would make now - FLastMs negative and refuse that
    // run's first request.
    void Reset()
    {
        std::lock_guard lock(FMutex);
        FRequests = FSearches = FRefused = 0;
        FHasLast = false;
    }

private:
    static void Xml(httplib::Response &res, const QByteArray &body)
    {
        res.set_content(body.toStdString(), "application/xml; charset=utf-8");
    }
    QByteArray Recording(const httplib::Request &req) const
    {
        QString title;
        QString artistName;
        // "%1" is replaced by the number of recordings found, 0 or 1, once the list is built.
        QByteArray inner = "<recording-list offset=\"0\" count=\"%1\">";
        int count = 0;
        if (ParseRecordingQuery(QString::fromStdString(req.get_param_value("query")), title, artistName)) {
            // Only an exact match of folded title and folded artist finds a recording, which is
            // reported with score 100; anything else gives an empty list.
            const auto it = FCatalogue.ByRecordingQuery.constFind(FoldName(title) + u'|' + FoldName(artistName));
            if (it != FCatalogue.ByRecordingQuery.constEnd()) {
                const TArtist &artist = FCatalogue.Artists.at(it->first);
                const TAlbum &album = artist.Albums.first();
                inner += "<recording ext:score=\"100\" id=\"" + Esc(it->second) + "\"><title>" + Esc(title) + "</title><length>1000</length>"
                    + ArtistCredit(artist) + "<release-list><release id=\"" + Esc(album.Release) + "\"><title>" + Esc(album.Title)
                    + "</title><status>Official</status><release-group type=\"Album\" id=\"" + Esc(album.Group) + "\"/><date>"
                    + Esc(album.Date) + "</date><medium-list><medium><position>1</position></medium></medium-list></release></release-list>"
                      "</recording>";
                count = 1;
            }
        }
        return Metadata(inner.replace("%1", QByteArray::number(count)) + "</recording-list>");
    }
    const TArtist *ArtistOf(const QString &id) const
    {
        const auto it = FCatalogue.ByArtistId.constFind(id);
        return it == FCatalogue.ByArtistId.constEnd() ? nullptr : &FCatalogue.Artists.at(*it);
    }
    QByteArray GroupSearch(const httplib::Request &req) const
    {
        // The artist id is read from the query after its first five characters. Only the page at
        // offset 0 lists albums; any other offset gets an empty list, which ends the paging.
        const TArtist *artist = ArtistOf(QString::fromStdString(req.get_param_value("query")).mid(5));
        QByteArray inner = "<release-group-list>";
        if (artist && req.get_param_value("offset") == "0") {
            for (const TAlbum &album : artist->Albums) {
                inner += "<release-group id=\"" + Esc(album.Group) + "\" type=\"Album\" ext:score=\"100\"><title>" + Esc(album.Title)
                    + "</title><primary-type>Album</primary-type>" + ArtistCredit(*artist) + "<release-list><release id=\""
                    + Esc(album.Release) + "\"><title>" + Esc(album.Title) + "</title><status>Official</status></release></release-list>"
                      "</release-group>";
            }
        }
        return Metadata(inner + "</release-group-list>");
    }
    QByteArray GroupBrowse(const httplib::Request &req) const
    {
        // Same paging as the search: every album of the artist on the first page, nothing after
        // it.
        const TArtist *artist = ArtistOf(QString::fromStdString(req.get_param_value("artist")));
        QByteArray inner = "<release-group-list>";
        if (artist && req.get_param_value("offset") == "0") {
            for (const TAlbum &album : artist->Albums) {
                inner += "<release-group id=\"" + Esc(album.Group) + "\" type=\"Album\"><title>" + Esc(album.Title)
                    + "</title><first-release-date>" + Esc(album.Date) + "</first-release-date><primary-type>Album</primary-type>"
                      "</release-group>";
            }
        }
        return Metadata(inner + "</release-group-list>");
    }
    QByteArray GroupReleases(const QString &group) const
    {
        // An unknown group gets a release group with an empty release list rather than a 404.
        const auto it = FCatalogue.ByGroup.constFind(group);
        if (it == FCatalogue.ByGroup.constEnd())
            return Metadata("<release-group id=\"" + Esc(group) + "\"><release-list/></release-group>");
        const TAlbum &album = FCatalogue.Artists.at(it->first).Albums.at(it->second);
        return Metadata("<release-group id=\"" + Esc(group) + "\" type=\"Album\"><title>" + Esc(album.Title) + "</title><release-list>"
                        "<release id=\"" + Esc(album.Release) + "\"><title>" + Esc(album.Title) + "</title><status>Official</status><date>"
                        + Esc(album.Date) + "</date><barcode/><packaging>Jewel Case</packaging></release></release-list></release-group>");
    }
    QByteArray ReleaseTracks(const QString &release) const
    {
        const auto it = FCatalogue.ByRelease.constFind(release);
        QByteArray tracks;
        // An unknown release gets an empty track list. Track ids come from the artist, album and
        // track indices, and positions and numbers count from 1.
        if (it != FCatalogue.ByRelease.constEnd()) {
            const TArtist &artist = FCatalogue.Artists.at(it->first);
            const TAlbum &album = artist.Albums.at(it->second);
            for (int t = 0; t < album.Tracks.size(); ++t) {
                const TTrack &track = album.Tracks.at(t);
                tracks += "<track id=\"" + Esc(Uuid("track", it->first, it->second, t)) + "\"><position>" + QByteArray::number(t + 1)
                    + "</position><number>" + QByteArray::number(t + 1) + "</number><length>1000</length><recording id=\"" + Esc(track.Id)
                    + "\"><title>" + Esc(track.Title) + "</title><length>1000</length>" + ArtistCredit(artist) + "</recording></track>";
            }
        }
        return Metadata("<release id=\"" + Esc(release) + "\"><medium-list count=\"1\"><medium><position>1</position><track-list>" + tracks
                        + "</track-list></medium></medium-list></release>");
    }

    const TCatalogue &FCatalogue;
    httplib::Server FServer;
    int FPort = 0;
    std::thread FThread;
    // Mutable so that the const counter getters can lock it; it guards the counters and the rate
    // state that the server's threads change.
    mutable std::mutex FMutex;
    int FRequests = 0;
    int FSearches = 0;
    int FRefused = 0;
    bool FHasLast = false;
    qint64 FLastMs = 0;
};

// main sets this to a temporary directory that lives through all the benchmarks; it holds the
// endpoints file, the library copies and the log.
QTemporaryDir *gWork = nullptr;

// The first column of the first row as an int; meant for count queries, which always return one
// row.
int Scalar(TDB &db, const QString &sql)
{
    TSqlQuery query(db.Connection(TDbRole::Main), QStringLiteral("bench"), sql);
    query.Exec();
    return query.Rows().Data.first().first().toInt();
}

void BM_FirstImportWithTheRealSpacing(benchmark::State &state)
{
    TCorpusShape shape;
    shape.Files = int(state.range(0));
    // $TUNELARK_BENCH_CORPUS_DIR, or /tmp, plus a folder named after the file count, such as
    // /tmp/tunelark-first-import-300.
    const QString corpus = qEnvironmentVariable("TUNELARK_BENCH_CORPUS_DIR", QStringLiteral("/tmp")) + QStringLiteral("/tunelark-first-import-%1").arg(shape.Files);
    // The file count from EnsureCorpus is the base for missing and for requests per file.
    const int files = EnsureCorpus(corpus, shape);
    const TCatalogue catalogue = ReadCatalogue(corpus);
    // Declared after the catalogue it refers to, so it is destroyed first.
    TFakeMusicBrainz musicBrainz(catalogue);

    // Every other service the download worker asks (pictures, covers, concerts) on the same loopback
    // port, where it finds nothing.
    QFile endpoints(gWork->filePath("endpoints"));
    endpoints.open(QIODevice::WriteOnly);
    for (const char *name : {"musicbrainz", "lastfm", "bandsintown", "amazon", "coverartarchive"})
        endpoints.write(QByteArray(name) + "=http://127.0.0.1:" + QByteArray::number(musicBrainz.Port()) + "\n");
    endpoints.close();
    qputenv("TUNELARK_ENDPOINTS", QFile::encodeName(endpoints.fileName()));
    ReloadEndpoints();

    double inLibrarySeconds = 0;
    double doneVirtualSeconds = 0;
    double identifiedVirtualSeconds = 0;
    int missing = 0;
    int matched = 0;
    // One timed iteration (Iterations(1) below); PauseTiming keeps set-up and tear-down out of the
    // timing.
    for (auto _ : state) {
        state.PauseTiming();
        musicBrainz.Reset();
        const QString path = gWork->filePath(QStringLiteral("library-%1").arg(shape.Files));
        // The old library and its WAL and shared-memory files are removed, so nothing from an
        // earlier run is applied to the fresh copy.
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
        QFile::copy(QStringLiteral(TUNELARK_BENCH_BLANK_DB), path);
        // The copy is made owner-readable and writable before the database opens it.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        TVirtualClock clock;
        // Installed before the database and workers are made, so all their waits go through it; it
        // is cleared only after they are destroyed.
        SetClock(&clock);
        auto db = std::make_unique<TDB>(path);
        db->Connect();
        // Each worker is made from the context and then stored in it, before the run that uses
        // them.
        TSyncContext context;
        context.DB = db.get();
        auto queue = std::make_unique<TDownloadQueue>(context);
        context.Queue = queue.get();
        auto identification = std::make_unique<TArtistIdentification>(context);
        context.Identification = identification.get();
        TSourceSynchState source(*db, QStringLiteral("LocalFilesSynch"), QStringLiteral("LocalFiles synchronization audios"), false);
        state.ResumeTiming();

        QElapsedTimer wall;
        wall.start();
        // Taken before the local-files run, so both virtual times below include it.
        const qint64 virtualStart = clock.MonotonicMs();
        {
            TStatusReporter status(source);
            TLocalFilesSync(context, source, status).Run({corpus});
        }
        inLibrarySeconds = wall.elapsed() / 1000.0;
        // Files that the run did not turn into a TrackSources row.
        missing = files - Scalar(*db, QStringLiteral("SELECT count(*) FROM TrackSources"));

        // The background work: identification, discographies, matching.
        for (;;) {
            identification->WaitIdle(-1);
            // Recorded once, the first time no artist has awaiting_mbid = 1; 0 means not yet
            // recorded.
            if (identifiedVirtualSeconds == 0 && Scalar(*db, QStringLiteral("SELECT count(*) FROM Artist WHERE awaiting_mbid = 1")) == 0)
                identifiedVirtualSeconds = (clock.MonotonicMs() - virtualStart) / 1000.0;
            queue->WaitIdle(-1);
            // Done only when no Download row is left and no artist has any nonzero awaiting_mbid.
            if (Scalar(*db, QStringLiteral("SELECT count(*) FROM Download")) == 0
                && Scalar(*db, QStringLiteral("SELECT count(*) FROM Artist WHERE awaiting_mbid <> 0")) == 0)
                break;
            QThread::msleep(20);
        }
        doneVirtualSeconds = (clock.MonotonicMs() - virtualStart) / 1000.0;
        state.PauseTiming();
        // Track sources whose track got a recording id.
        matched = Scalar(*db, QStringLiteral("SELECT count(*) FROM TrackSources, Track WHERE Track.id = id_track AND recording_mbid IS NOT NULL"));
        // The workers go before the database they use, and the clock is cleared only after all
        // three are gone.
        identification.reset();
        queue.reset();
        db.reset();
        SetClock(nullptr);
        state.ResumeTiming();
    }
    const int artists = int(catalogue.Artists.size());
    // The fake's counters cover the last iteration only, since Reset clears them at the start of
    // each.
    const int requests = musicBrainz.Requests();
    const int searches = musicBrainz.Searches();
    state.counters["files"] = files;
    state.counters["artists"] = artists;
    state.counters["in_library_s"] = inLibrarySeconds;
    state.counters["missing"] = missing;
    state.counters["identified_virtual_s"] = identifiedVirtualSeconds;
    state.counters["all_done_virtual_s"] = doneVirtualSeconds;
    state.counters["searches"] = searches;
    // Every /ws/2/ request other than the served recording searches, refused ones included.
    state.counters["discography_req"] = requests - searches;
    state.counters["req_per_artist"] = double(requests) / artists;
    state.counters["search_per_artist"] = double(searches) / artists;
    state.counters["req_per_file"] = double(requests) / files;
    state.counters["refused_503"] = musicBrainz.Refused();
    state.counters["matched"] = matched;
}
// Two corpus sizes, one iteration each, reported in seconds of wall time.
BENCHMARK(BM_FirstImportWithTheRealSpacing)->Arg(300)->Arg(10000)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    gWork = &work;
    // The program's log goes to the temporary directory for the whole run.
    SetLogFile(work.filePath("bench.log"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
