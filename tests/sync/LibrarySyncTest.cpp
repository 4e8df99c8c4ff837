/*
 * Tests for the library sync, which runs the chart loads, the local files source and the concert
 * checks, each in order and only when due. Its master thread makes a pass every hour, while the
 * local files have a thread and a folder watch of their own. The fixture puts one audio file in a
 * temporary folder and turns the local files source on for that folder. It serves empty charts so
 * that each pass can run without a real network.
 */
#include "SyncTestSupport.h"

#include "sync/LibrarySync.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <thread>

namespace {

class LibrarySyncTest : public TSyncFixture {
protected:
    LibrarySyncTest()
    {
        WriteAudioFile(Files.filePath("a.mp3"), "Artist", "Song");
        // The folder setting holds the path of the temporary folder, so the source sees the one
        // file.
        Exec(QStringLiteral("INSERT INTO Settings (key, value) VALUES ('LocalFilesSynch', 1), ('LocalFilesFolders', '%1')").arg(Files.path()));
        for (const char *chart : {"/rss/charts/billboard-200", "/rss/charts/hot-100", "/rss/charts/artist-100"})
            Fake.Route("GET", chart, TFakeReply::Text("<rss><channel/></rss>", 200, "application/rss+xml"));
    }
    // Leaves out the SQL, artist and worker lines, whose timing depends on the threads, so the
    // step order can be compared.
    QStringList StepLog()
    {
        QStringList lines;
        for (const QString &line : Log()) {
            if (!line.startsWith("ExecSQLWaitIfLocked") && !line.startsWith("Artist ") && !line.startsWith("DownloadQueueThread"))
                lines.append(line);
        }
        return lines;
    }

    QTemporaryDir Files;
};

} // namespace

TEST_F(LibrarySyncTest, APassRunsTheStepsInOrderAndTheSourceOnlyWhenDue)
{
    // Load reads the settings saved in the constructor.
    TLibrarySync sync(*DB, Context());
    sync.Load();
    sync.RunPass();
    sync.RunLocalFilesPass();
    ASSERT_TRUE(sync.WaitIdle(20000));
    EXPECT_EQ(StepLog(), (QStringList{"Popular albums load Billboard", "Popular tracks load BillboardTheHot100Chart",
                                      "Popular artists load BillboardArtist100", "LocalFiles synchronization audios start",
                                      "LocalFiles synchronization audios end"}));
    EXPECT_EQ(Count("TrackSources"), 1);
    // The file's new artist queued a picture item, which the worker has done by the time WaitIdle
    // returns.
    EXPECT_EQ(Count("Download"), 0); // the artist's picture item was done by the worker
    // The new artist was searched for once, in the background, and stays known by its name.
    EXPECT_EQ(MusicBrainz.Searches(), QStringList{"recording:\"Song\" AND artist:\"Artist\""});

    // An hour later only the new artist's concerts are due; the panel's button runs the source anyway.
    ManualClock.Advance(3600 * 1000);
    sync.RunPass();
    sync.RunLocalFilesPass();
    sync.LocalFilesSynch().StartNowClick();
    ASSERT_TRUE(sync.WaitIdle(20000));
    // It has no MBID: only its name is looked up.
    EXPECT_EQ(StepLog().mid(5), (QStringList{"BandsInTown Artist[1] try lookup by artist name",
                                             "BandsInTown Artist[1] lookup by Artist name error: HTTP 404",
                                             "LocalFiles synchronization audios start forced", "LocalFiles synchronization audios end"}));
}

// The chart route holds its reply for up to 30 seconds (600 times 50 ms), while the local files
// must be in within 15.
TEST_F(LibrarySyncTest, AStalledChartServerDoesNotHoldTheLocalFilesUp)
{
    // The chart server takes the request and answers only when the test lets it.
    auto release = std::make_shared<std::atomic<bool>>(false);
    Fake.Route("GET", "/rss/charts/billboard-200", [release](const TFakeRequest &) {
        for (int i = 0; i < 600 && !release->load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return TFakeReply::Text("<rss><channel/></rss>", 200, "application/rss+xml");
    });
    {
        TLibrarySync sync(*DB, Context());
        sync.Load();
        sync.StartSyncThread();
        QElapsedTimer timer;
        timer.start();
        // Pumps the events of this thread while it waits, since the sync posts work to it.
        while (Count("TrackSources") == 0 && timer.elapsed() < 15000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(Count("TrackSources"), 1) << "the local files waited for the chart";
        // Proves the file came in while the chart was still held.
        EXPECT_FALSE(release->load());
        // Lets the chart reply go and stops both threads, so that the sync can be destroyed at the
        // end of the block.
        release->store(true);
        sync.SyncThread().RequestStop();
        sync.LocalFilesThread().RequestStop();
    }
    EXPECT_TRUE(Log().contains("LocalFiles synchronization audios end"));
}

TEST_F(LibrarySyncTest, TheMasterThreadPassesEveryHour)
{
    std::atomic<qint64> paused{0};
    // Adds up the master thread's sleeps on the fake clock, so an hour's pause returns at once.
    ManualClock.OnSleep = [&](qint64 ms) { paused += ms; };
    {
        TLibrarySync sync(*DB, Context());
        sync.Load();
        sync.StartSyncThread();
        QElapsedTimer timer;
        timer.start();
        while (sync.SyncThread().Passes() < 2 && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        sync.SyncThread().RequestStop();
        EXPECT_GE(sync.SyncThread().Passes(), 2);
    }
    ManualClock.OnSleep = nullptr;
    // Two passes need at least one hourly pause between them.
    EXPECT_GE(paused.load(), 3600000);
    // The local files source runs only once, not on every pass.
    EXPECT_EQ(Log().count("LocalFiles synchronization audios start"), 1);
}

// While the source is on, a file written into a watched folder and a folder added in the settings
// are both taken in at once. Once the source is switched off, nothing is watched.
TEST_F(LibrarySyncTest, TheLocalFilesAreWatchedWhileTheSourceIsOnAndAFolderAddedIsTakenInAtOnce)
{
    TLibrarySync sync(*DB, Context());
    sync.Load();
    sync.StartSyncThread();
    QElapsedTimer timer;
    timer.start();
    // Waits for the first run to end as well, so that the watch is in place before new files are
    // written.
    while ((Count("TrackSources") == 0 || sync.LocalFilesSynch().Running()) && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(Count("TrackSources"), 1);

    WriteAudioFile(Files.filePath("new/b.mp3"), "Artist", "Second");
    // WaitSettled returns once the watch has dealt with the change.
    ASSERT_TRUE(sync.LocalFilesWatch().WaitSettled(20000));
    EXPECT_EQ(Count("TrackSources"), 2);

    QTemporaryDir more;
    WriteAudioFile(more.filePath("c.mp3"), "Artist", "Third");
    // Adding the folder also brings in the file already in it.
    ASSERT_TRUE(sync.LocalFilesFolders().Add(more.path()));
    ASSERT_TRUE(sync.LocalFilesWatch().WaitSettled(20000));
    EXPECT_EQ(Count("TrackSources", "stream = '" + more.filePath("c.mp3") + "'"), 1);

    // Switched off: nothing is watched.
    sync.LocalFilesSynch().SynchClick(false);
    ASSERT_TRUE(sync.LocalFilesWatch().WaitSettled(20000));
    WriteAudioFile(Files.filePath("d.mp3"), "Artist", "Fourth");
    WriteAudioFile(more.filePath("e.mp3"), "Artist", "Fifth");
    ASSERT_TRUE(sync.LocalFilesWatch().WaitSettled(20000));
    // Neither of the two files written after the switch-off was taken in.
    EXPECT_EQ(Count("TrackSources"), 3);
    EXPECT_EQ(sync.LocalFilesWatch().Stats().Watches, 0);
    sync.SyncThread().RequestStop();
    sync.LocalFilesThread().RequestStop();
}
