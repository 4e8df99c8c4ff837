// Runs the real program on a data folder whose settings switch the local files on, with the web
// services on a loopback fake, and checks what the library holds after a first and a second start.
#include "SyncTestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <csignal>
#include <functional>
#include <unistd.h>
#include <zlib.h>

#include "support/Endpoints.h"
#include "support/HttpClient.h"

namespace {

const QString kProgram = QStringLiteral(TUNELARK_TEST_PROGRAM_DIR "/tunelark");

class ProgramTest : public TSyncFixture {
protected:
    ProgramTest()
    {
        WriteAudioFile(Music.filePath("Artist A/Song 1.mp3"), "Artist A", "Song 1", "First", 1, "2000");
        WriteAudioFile(Music.filePath("Local Band/x.mp3"), "Local Band", "Song X");
        WriteAudioFile(Music.filePath("Local Band/copy.flac"), "Local Band", "Song X");
        MusicBrainz.Recording("Song 1", "Artist A", {"rec-1", "Song 1", "mb-a", "Artist A"});
        MusicBrainz.Discography("mb-a", {{"g-1", "First", "2000"}});
        MusicBrainz.Releases("g-1", {{"rel-1", "First", "2000", {{{"rec-1", "Song 1", 180000}, {"rec-2", "Song 2", 200000}}}}});
        for (const char *chart : {"/rss/charts/billboard-200", "/rss/charts/hot-100", "/rss/charts/artist-100"})
            Fake.Route("GET", chart, TFakeReply::Text("<rss><channel/></rss>", 200, "application/rss+xml"));
        Fake.Route("GET", "/artists/mbid_mb-a/events", TFakeReply::Text("<events/>", 200, "application/xml"));
        // The program's other services (update check, ...) on a closed port: nothing reaches the internet.
        QList<QPair<QString, QString>> endpoints;
        for (const QString &name : EndpointNames())
            endpoints.append({name, Endpoint(name).startsWith(Fake.BaseUrl()) ? Fake.BaseUrl() : QStringLiteral("http://127.0.0.1:1")});
        Endpoints.reset();
        Endpoints = std::make_unique<TEndpointsScope>(endpoints);
        Exec(QStringLiteral("INSERT INTO Settings (key, value) VALUES ('LocalFilesSynch', 1), ('LocalFilesFolders', '%1')")
                 .arg(Music.path()));
        DB.reset(); // the program's own connections from here on
    }

    void Start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment(); // TUNELARK_ENDPOINTS included
        env.insert("TUNELARK_DATA_DIR", DataFolder());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TUNELARK_NONINTERACTIVE", "1");
        Program.setProcessEnvironment(env);
        Program.setProcessChannelMode(QProcess::ForwardedChannels);
        Program.start(kProgram, {});
        ASSERT_TRUE(Program.waitForStarted(10000));
    }
    void Stop()
    {
        ::kill(static_cast<pid_t>(Program.processId()), SIGTERM);
        ASSERT_TRUE(Program.waitForFinished(20000));
        EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(Program.exitCode(), 0);
    }
    // Waits until the log holds the line `count` times, every artist is identified, its files matched
    // to its discography, and the download queue is empty.
    bool WaitFor(const QString &line, int count, int timeoutMs = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs && Program.state() == QProcess::Running) {
            if (Log().count(line) >= count && Query("SELECT count(*) FROM Download") == "0"
                && Query("SELECT count(*) FROM Artist WHERE awaiting_mbid <> 0") == "0")
                return true;
            QThread::msleep(100);
        }
        return false;
    }
    QString Query(const QString &sql)
    {
        TSqlConnection connection("check", DataFolder() + "data", TSqlConnection::TOptions{true, false, false, 2000});
        TSqlQuery query(connection, "check", sql);
        query.Exec();
        return query.IsEmpty() ? QString() : query.Rows().Data.first().first().toString();
    }
    QString Sources()
    {
        return Query(QStringLiteral("SELECT group_concat(t, ' | ') FROM (SELECT Track.title || ' <- ' || replace(stream, '%1/', '') AS t "
                                    "FROM Track, TrackSources WHERE TrackSources.id_track = Track.id ORDER BY stream)")
                         .arg(Music.path()));
    }

    QTemporaryDir Music;
    QProcess Program;
};

} // namespace

TEST_F(ProgramTest, TheLibraryFillsAtStartUpAndASecondStartImportsNothingTwice)
{
    Start();
    ASSERT_TRUE(WaitFor("LocalFiles synchronization audios end", 1)) << Log().join('\n').toStdString();
    // Every file came in by its tags; Artist A was recognised, its discography downloaded and its file
    // matched to it at once.
    EXPECT_EQ(Query("SELECT group_concat(name || ' ' || ifnull(mbid, '-'), ', ') FROM (SELECT * FROM Artist ORDER BY name)"),
              "Artist A mb-a, Local Band -");
    EXPECT_EQ(Query("SELECT group_concat(title || ' ' || ifnull(mbid_group, '-') || ' ' || id_type, ', ') FROM (SELECT * FROM Album ORDER BY title)"),
              "First g-1 1, Неизвесный альбом - 1");
    EXPECT_EQ(Query("SELECT group_concat(title || ' ' || ifnull(recording_mbid, '-'), ', ') FROM (SELECT * FROM Track ORDER BY title)"),
              "Song 1 rec-1, Song 2 rec-2, Song X -");
    EXPECT_EQ(Sources(), "Song 1 <- Artist A/Song 1.mp3 | Song X <- Local Band/copy.flac | Song X <- Local Band/x.mp3");
    EXPECT_EQ(Query("SELECT value FROM Settings WHERE key = 'LocalFilesSynchLastCheck'"), QDate::currentDate().toString("yyyy-MM-dd"));
    // One search per artist.
    EXPECT_EQ(MusicBrainz.Searches().size(), 2);
    Stop();

    // A week later (the run is due again) nothing is imported or asked twice.
    Query("DELETE FROM Settings WHERE key = 'LocalFilesSynchLastCheck'");
    Start();
    ASSERT_TRUE(WaitFor("LocalFiles synchronization audios end", 2)) << Log().join('\n').toStdString();
    EXPECT_EQ(Sources(), "Song 1 <- Artist A/Song 1.mp3 | Song X <- Local Band/copy.flac | Song X <- Local Band/x.mp3");
    EXPECT_EQ(Query("SELECT count(*) FROM Artist") + Query("SELECT count(*) FROM Album") + Query("SELECT count(*) FROM AlbumRelease")
                  + Query("SELECT count(*) FROM Track"),
              "2223");
    EXPECT_EQ(MusicBrainz.Searches().size(), 2);
    Stop();
    const QStringList log = Log();
    EXPECT_EQ(log.count("LocalFiles synchronization audios start"), 2);
    EXPECT_EQ(log.count("Artist Artist A [] add in DB"), 1);
    EXPECT_EQ(log.count("Artist Artist A [mb-a] identified"), 1);
    EXPECT_EQ(log.count("Artist Local Band [] add in DB"), 1);
}

namespace {

bool WaitUntil(QProcess &program, const std::function<bool()> &done, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs && program.state() == QProcess::Running) {
        if (done())
            return true;
        QThread::msleep(100);
    }
    return false;
}

} // namespace

TEST_F(ProgramTest, OfflineEveryTaggedFileArrivesAndTheArtistsAreIdentifiedWhenTheServiceAnswers)
{
    WriteAudioFile(Music.filePath("Кино/Группа крови.mp3"), "Кино", "Группа крови", "Группа крови", 1, "1988");
    WriteAudioFile(Music.filePath("Кино/Звезда по имени Солнце.flac"), "КИНО", "Звезда по имени Солнце");
    WriteAudioFile(Music.filePath("Земфира/Искала.mp3"), "Земфира", "Искала");
    MusicBrainz.Recording("Группа крови", "Кино", {"rec-blood", "Группа крови", "mb-kino", "Кино"});
    {
        // Every web service on a closed port.
        QList<QPair<QString, QString>> closed;
        for (const QString &name : EndpointNames())
            closed.append({name, QStringLiteral("http://127.0.0.1:1")});
        TEndpointsScope offline(closed);
        Start();
        ASSERT_TRUE(WaitUntil(Program, [&] { return Log().contains("LocalFiles synchronization audios end"); }))
            << Log().join('\n').toStdString();
        ASSERT_TRUE(WaitUntil(Program, [&] {
            const QStringList log = Log();
            return std::any_of(log.begin(), log.end(), [](const QString &l) { return l.startsWith("MusicBrainz unreachable"); });
        })) << Log().join('\n').toStdString();
        Stop();
    }
    // All six files are in the library, each a source; the two spellings of Кино are one artist.
    EXPECT_EQ(Query("SELECT count(*) FROM TrackSources"), "6");
    EXPECT_EQ(Query("SELECT group_concat(name, ', ') FROM (SELECT name FROM Artist WHERE awaiting_mbid = 1 AND mbid IS NULL ORDER BY name)"),
              "Artist A, Local Band, Земфира, Кино");
    EXPECT_EQ(MusicBrainz.Searches().size(), 0);
    const QStringList firstLog = Log();
    EXPECT_EQ(std::count_if(firstLog.begin(), firstLog.end(), [](const QString &l) { return l.startsWith("MusicBrainz unreachable"); }), 1);

    // The service answers: one search per waiting artist, and the identified ones get their discography.
    Start();
    ASSERT_TRUE(WaitUntil(Program, [&] {
        return Query("SELECT count(*) FROM Album WHERE mbid_group = 'g-1'") == "1" && Query("SELECT count(*) FROM Download") == "0"
            && Query("SELECT count(*) FROM Artist WHERE awaiting_mbid <> 0") == "0";
    })) << Log().join('\n').toStdString();
    Stop();
    EXPECT_EQ(MusicBrainz.Searches().size(), 4) << MusicBrainz.Searches().join('\n').toStdString();
    EXPECT_EQ(Query("SELECT group_concat(name || ' ' || ifnull(mbid, '-'), ', ') FROM (SELECT * FROM Artist ORDER BY name)"),
              "Artist A mb-a, Local Band -, Земфира -, Кино mb-kino");
    EXPECT_EQ(Query("SELECT count(*) FROM TrackSources"), "6");
    EXPECT_EQ(Sources().count("Song 1 <- Artist A/Song 1.mp3"), 1);
}

TEST_F(ProgramTest, AMalformedDiscographyReplyIsTriedAgainAndTheArtistsFilesArrive)
{
    // The first discography reply of Artist A is cut off; the service is healthy after it.
    auto calls = std::make_shared<std::atomic<int>>(0);
    Fake.Route("GET", "/ws/2/release-group", [calls](const TFakeRequest &) {
        if ((*calls)++ == 0)
            return TFakeReply::Text("<metadata><release-group-list><release-group", 200, "application/xml");
        return TFakeReply::Text(TFakeMusicBrainz::Metadata(
                                    "<release-group-list><release-group id=\"g-1\" type=\"Album\"><title>First</title>"
                                    "<first-release-date>2000</first-release-date></release-group></release-group-list>"),
                                200, "application/xml");
    }, {{"artist", "mb-a"}});
    Start();
    ASSERT_TRUE(WaitFor("LocalFiles synchronization audios end", 1, 90000)) << Log().join('\n').toStdString();
    Stop();
    EXPECT_GE(calls->load(), 2);
    EXPECT_TRUE(Log().contains("DownloadQueueThread artist[mb-a] albums success")) << Log().join('\n').toStdString();
    EXPECT_EQ(Sources(), "Song 1 <- Artist A/Song 1.mp3 | Song X <- Local Band/copy.flac | Song X <- Local Band/x.mp3");
}

namespace {

// What a running process has cost so far: its peak resident memory and its CPU time.
struct TProcessCost {
    long PeakRssMb = 0;
    double CpuSeconds = 0;
};

TProcessCost CostOf(qint64 pid)
{
    TProcessCost cost;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                cost.PeakRssMb = line.mid(6).trimmed().split(' ').first().toLong() / 1024;
    }
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        // After the command name (which may hold spaces) come the state, ..., utime and stime (fields 14, 15).
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            cost.CpuSeconds = double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(::sysconf(_SC_CLK_TCK));
    }
    return cost;
}

// 200 MB of zeros, gzipped (about 200 KB).
QByteArray GzipBomb()
{
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    QByteArray out;
    const QByteArray zeros(1 << 20, '\0');
    char buffer[65536];
    for (int mb = 0; mb < 200; ++mb) {
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        z.avail_in = uInt(zeros.size());
        do {
            z.next_out = reinterpret_cast<Bytef *>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, mb == 199 ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

QString SearchOf(const QString &title, const QString &artist)
{
    return QStringLiteral("recording:\"%1\" AND artist:\"%2\"").arg(title, artist);
}

} // namespace

TEST_F(ProgramTest, ATitleOfSeventyKilobytesAmongNormalFiles)
{
    // Far beyond what a web server takes in an address: the whole title in the query would be refused.
    const QString longTitle(35000, u'я');
    WriteAudioFile(Music.filePath("Long/long.mp3"), "Long", longTitle);
    WriteAudioFile(Music.filePath("Zemfira/z.mp3"), "Земфира", "Искала");
    Start();
    ASSERT_TRUE(WaitFor("LocalFiles synchronization audios end", 1)) << Log().join('\n').toStdString();
    Stop();
    // The long one is imported by its tags, whole; the files after it arrive too.
    EXPECT_EQ(Query("SELECT length(title) FROM Track, TrackSources WHERE TrackSources.id_track = Track.id AND stream LIKE '%long.mp3'"),
              "35000");
    EXPECT_EQ(Query("SELECT count(*) FROM TrackSources"), "5");
    EXPECT_EQ(Query("SELECT group_concat(name, ', ') FROM (SELECT name FROM Artist ORDER BY name)"),
              "Artist A, Local Band, Long, Земфира");
    const QStringList log = Log();
    EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](const QString &l) {
        return (l.startsWith("LocalFiles synchronization audios") && (l.contains(" error") || l.contains(" skip ")))
            || l.contains("identification error");
    })) << log.join('\n').toStdString();
    // The query carried a part of the title only.
    EXPECT_EQ(MusicBrainz.Searches().size(), 4);
    for (const QString &search : MusicBrainz.Searches())
        EXPECT_LT(search.size(), 1000);
}

TEST_F(ProgramTest, HostileSearchRepliesCostBoundedMemoryAndTimeAndTheirFilesAreIn)
{
    WriteAudioFile(Music.filePath("Bomb/b.mp3"), "Bomb", "B");
    WriteAudioFile(Music.filePath("Deep/d.mp3"), "Deep", "D");
    WriteAudioFile(Music.filePath("Huge/h.mp3"), "Huge", "H");
    // Sent as they are (a type the loopback server does not compress on its own).
    TFakeReply huge = TFakeReply::Text(QByteArray(100 * 1024 * 1024, 'x'), 200, "application/octet-stream");
    TFakeReply bomb = TFakeReply::Text(GzipBomb(), 200, "application/octet-stream");
    bomb.Headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
    const int levels = 150000; // about 300 KB
    TFakeReply deep = TFakeReply::Text(QByteArray("<metadata>") + QByteArray("<a>").repeated(levels)
                                           + QByteArray("</a>").repeated(levels) + "</metadata>",
                                       200, "application/xml");
    Fake.Route("GET", "/ws/2/recording/", huge, {{"query", SearchOf("H", "Huge")}});
    Fake.Route("GET", "/ws/2/recording/", bomb, {{"query", SearchOf("B", "Bomb")}});
    Fake.Route("GET", "/ws/2/recording/", deep, {{"query", SearchOf("D", "Deep")}});

    // Each hostile reply skips its artist with one line (tried again on the next pass).
    const QString tooLarge = QStringLiteral("the reply is larger than %1 bytes").arg(ApiReplyLimit);
    const QString tooDeep = QStringLiteral("Invalid XML reply: nested deeper than 64 levels");
    const auto skipped = [&](const QStringList &log, const QString &artist, const QString &why) {
        return std::count_if(log.begin(), log.end(), [&](const QString &l) {
            return l.startsWith("Artist " + artist + " identification error: ") && l.contains(why);
        });
    };
    Start();
    ASSERT_TRUE(WaitUntil(Program, [&] {
        const QStringList log = Log();
        return skipped(log, "Bomb", tooLarge) + skipped(log, "Deep", tooDeep) + skipped(log, "Huge", tooLarge) == 3
            && Query("SELECT count(*) FROM Album WHERE mbid_group = 'g-1'") == "1" && Query("SELECT count(*) FROM Download") == "0";
    }, 120000)) << Log().join('\n').toStdString();
    const TProcessCost cost = CostOf(Program.processId());
    Stop();
    // Unbounded, the huge reply alone took 800 MB, the bomb 1.6 GB and the nesting over a minute of CPU.
    EXPECT_LT(cost.PeakRssMb, 300) << "peak RSS " << cost.PeakRssMb << " MB";
    EXPECT_LT(cost.CpuSeconds, 10.0) << "CPU " << cost.CpuSeconds << " s";
    RecordProperty("PeakRssMb", int(cost.PeakRssMb));
    RecordProperty("CpuMs", int(cost.CpuSeconds * 1000));
    EXPECT_EQ(Sources(), "Song 1 <- Artist A/Song 1.mp3 | B <- Bomb/b.mp3 | D <- Deep/d.mp3 | H <- Huge/h.mp3 | "
                         "Song X <- Local Band/copy.flac | Song X <- Local Band/x.mp3");
    EXPECT_EQ(Query("SELECT group_concat(name, ', ') FROM (SELECT name FROM Artist WHERE awaiting_mbid = 1 ORDER BY name)"),
              "Bomb, Deep, Huge");
}

TEST_F(ProgramTest, SigtermWhileAHugeFileIsReadKeepsTheFilesReadAndTheWindowState)
{
    for (int i = 1; i <= 10; ++i)
        WriteAudioFile(Music.filePath(QStringLiteral("Big/a%1.mp3").arg(i, 2, 10, QLatin1Char('0'))), "Big", QStringLiteral("Song %1").arg(i));
    // 2 GB that are no audio, named as an MP3 (sparse).
    {
        QFile sparse(Music.filePath("Big/huge.mp3"));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.resize(2LL * 1024 * 1024 * 1024));
    }
    Start();
    // The ten files before it are in while it is read, or soon after.
    WaitUntil(Program, [&] { return Query("SELECT count(*) FROM TrackSources WHERE stream LIKE '%/Big/a%'") == "10"; }, 20000);
    QElapsedTimer timer;
    timer.start();
    Stop();
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_EQ(Query("SELECT count(*) FROM TrackSources WHERE stream LIKE '%/Big/a%'"), "10");
    EXPECT_FALSE(Query("SELECT value FROM Settings WHERE key = 'MainFormState'").isEmpty());
    const QStringList log = Log();
    EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](const QString &l) { return l.startsWith("FormClose error"); }))
        << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("Close application")) << log.join('\n').toStdString();
}
