// Runs the real program on a data folder whose settings switch the local files on, with the web
// services on a loopback fake, and checks what the library holds after a first and a second start.
#include "SyncTestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <csignal>
#include <functional>

#include "support/Endpoints.h"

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
    // Waits until the log holds the line `count` times and the download queue is empty.
    bool WaitFor(const QString &line, int count, int timeoutMs = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs && Program.state() == QProcess::Running) {
            if (Log().count(line) >= count && Query("SELECT count(*) FROM Download") == "0")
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
    // Artist A was recognised and its discography downloaded; its file waits for the next run.
    EXPECT_EQ(Query("SELECT group_concat(name || ' ' || ifnull(mbid, '-'), ', ') FROM (SELECT * FROM Artist ORDER BY name)"),
              "Artist A mb-a, Local Band -");
    EXPECT_EQ(Query("SELECT group_concat(title || ' ' || ifnull(mbid_group, '-') || ' ' || id_type, ', ') FROM (SELECT * FROM Album ORDER BY title)"),
              "First g-1 1, Неизвесный альбом - 1");
    EXPECT_EQ(Query("SELECT group_concat(title || ' ' || ifnull(recording_mbid, '-'), ', ') FROM (SELECT * FROM Track ORDER BY title)"),
              "Song 1 rec-1, Song 2 rec-2, Song X -");
    EXPECT_EQ(Sources(), "Song X <- Local Band/copy.flac | Song X <- Local Band/x.mp3");
    EXPECT_EQ(Query("SELECT count(*) FROM Settings WHERE key = 'LocalFilesSynchLastCheck'"), "0");
    EXPECT_EQ(MusicBrainz.Searches().size(), 2);
    Stop();

    Start();
    ASSERT_TRUE(WaitFor("LocalFiles synchronization audios end", 2)) << Log().join('\n').toStdString();
    EXPECT_EQ(Sources(), "Song 1 <- Artist A/Song 1.mp3 | Song X <- Local Band/copy.flac | Song X <- Local Band/x.mp3");
    EXPECT_EQ(Query("SELECT count(*) FROM Artist") + Query("SELECT count(*) FROM Album") + Query("SELECT count(*) FROM AlbumRelease")
                  + Query("SELECT count(*) FROM Track"),
              "2223");
    EXPECT_EQ(MusicBrainz.Searches().size(), 2);
    EXPECT_EQ(Query("SELECT value FROM Settings WHERE key = 'LocalFilesSynchLastCheck'"), QDate::currentDate().toString("yyyy-MM-dd"));
    Stop();
    const QStringList log = Log();
    EXPECT_EQ(log.count("LocalFiles synchronization audios start"), 2);
    EXPECT_EQ(log.count("Artist Artist A [mb-a] add in DB"), 1);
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
    WriteAudioFile(Music.filePath("Кино/Звезда по имени Солнце.flac"), "Кино", "Звезда по имени Солнце");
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
        Stop();
    }
    // All six files are in the library, each a source; nothing reached the fake.
    EXPECT_EQ(Query("SELECT count(*) FROM TrackSources"), "6");
    EXPECT_EQ(Query("SELECT group_concat(name, ', ') FROM (SELECT name FROM Artist WHERE awaiting_mbid = 1 AND mbid IS NULL ORDER BY name)"),
              "Artist A, Local Band, Земфира, Кино");
    EXPECT_EQ(MusicBrainz.Searches().size(), 0);
    const QStringList firstLog = Log();
    EXPECT_EQ(std::count_if(firstLog.begin(), firstLog.end(), [](const QString &l) { return l.startsWith("MusicBrainz unreachable"); }), 1);

    // The service answers: one search per waiting artist, and the identified ones get their discography.
    Start();
    ASSERT_TRUE(WaitUntil(Program, [&] {
        return Log().count("LocalFiles synchronization audios end") == 2 && Query("SELECT count(*) FROM Album WHERE mbid_group = 'g-1'") == "1";
    })) << Log().join('\n').toStdString();
    Stop();
    EXPECT_EQ(MusicBrainz.Searches().size(), 4) << MusicBrainz.Searches().join('\n').toStdString();
    EXPECT_EQ(Query("SELECT group_concat(name || ' ' || ifnull(mbid, '-'), ', ') FROM (SELECT * FROM Artist ORDER BY name)"),
              "Artist A mb-a, Local Band -, Земфира -, Кино mb-kino");
    EXPECT_EQ(Query("SELECT count(*) FROM Artist WHERE awaiting_mbid = 1"), "0");
    EXPECT_EQ(Query("SELECT count(*) FROM TrackSources"), "6");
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
    Start();
    ASSERT_TRUE(WaitFor("LocalFiles synchronization audios end", 2, 90000)) << Log().join('\n').toStdString();
    Stop();
    EXPECT_EQ(Sources(), "Song 1 <- Artist A/Song 1.mp3 | Song X <- Local Band/copy.flac | Song X <- Local Band/x.mp3");
}
