/*
 * Tests for the background download worker, which takes the items queued in the Download table one
 * at a time, oldest first, and deletes each one when it is done. Kinds covered: artist pictures
 * from Last.fm, album releases and cover art from MusicBrainz, an artist's albums, and concerts
 * from BandsInTown. A failed item is retried after a wait that doubles each time, while the items
 * behind it carry on, and the wait is kept in the row across restarts. The fake clock's OnSleep
 * hook stands in for the worker's pauses, so tests add up or count the waits without really
 * sleeping.
 */
#include "SyncTestSupport.h"

#include "support/Log.h"
#include "support/Paths.h"
#include "sync/DownloadQueue.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QThread>
#include <QTimeZone>
#include <atomic>

namespace {

// Encodes an 8x8 red image in the given format, so the worker gets a real picture it can read.
QByteArray Picture(const char *format)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

class DownloadQueueTest : public TSyncFixture {
protected:
    DownloadQueueTest()
    {
        // Last.fm answers every artist.getinfo with "artist not found" unless a test routes
        // something else.
        Exec("INSERT INTO Artist (id, name, mbid) VALUES (1, 'Band', 'mb-band')");
        // Last.fm knows no picture unless a test says otherwise.
        Fake.Fixture("GET", "/2.0/", "lastfm/error-6-artist-not-found.json", {{"method", "artist.getinfo"}});
        // Runs on the worker thread; it counts only pauses of ten seconds or more, which only
        // retry waits reach, and so Pauses is atomic.
        ManualClock.OnSleep = [this](qint64 ms) {
            if (ms >= 10000)
                ++Pauses;
        };
    }
    // The hook captures this, so it must be cleared before the fixture goes away.
    ~DownloadQueueTest() override { ManualClock.OnSleep = nullptr; }

    // The Last.fm key and secret are set so the worker asks Last.fm for pictures.
    TSyncContext QueueContext()
    {
        TSyncContext context = Context();
        context.LastFMApiKey = "testkey";
        context.LastFMSecret = "testsecret";
        return context;
    }
    // Runs one queue until it is idle. The ASSERT returns only from Drain, so the calling test
    // goes on after a timeout.
    void Drain()
    {
        TDownloadQueue queue(QueueContext());
        queue.Start();
        ASSERT_TRUE(queue.WaitIdle(30000));
    }
    // Keeps only the worker's result lines, without their prefix.
    QStringList WorkerLog()
    {
        QStringList lines;
        for (const QString &line : Log()) {
            if (line.startsWith("DownloadQueueThread artist"))
                lines.append(line.mid(QStringLiteral("DownloadQueueThread ").size()));
        }
        return lines;
    }
    // Returns the new album's id, taken as the table's largest id.
    int AddAlbum(const QString &group, const QString &title = "Album")
    {
        Exec(QStringLiteral("INSERT INTO Album (id_artist, title, date, id_type, mbid_group) VALUES (1, '%1', '2000', 1, '%2')")
                 .arg(title, group));
        return Scalar("SELECT max(id) FROM Album").toInt();
    }
    void Queue(int type, const QString &value)
    {
        Exec(QStringLiteral("INSERT INTO Download (id_type, value) VALUES (%1, '%2')").arg(type).arg(value));
    }
    // Routes artist.getinfo to a reply whose mega-sized picture has the given URL; the large entry
    // has an empty URL and must be skipped.
    void ArtistInfoImage(const QString &url)
    {
        Fake.Route("GET", "/2.0/",
                   TFakeReply::Text(R"({"artist":{"name":"Band","image":[{"#text":"","size":"large"},{"#text":")" + url.toUtf8()
                                        + R"(","size":"mega"}]}})",
                                    200, "application/json"),
                   {{"method", "artist.getinfo"}});
    }

    std::atomic<int> Pauses{0};
};

} // namespace

// Items are done in the order they were queued and every one is removed, even the unknown kind 7,
// which logs nothing.
TEST_F(DownloadQueueTest, ItemsAreDoneOldestFirstAndRemoved)
{
    // What subscribing queues: the picture, one item per stored album, the concerts.
    const int first = AddAlbum("g1", "First");
    const int second = AddAlbum("g2", "Second");
    Queue(dtArtistImage, "1");
    Queue(dtAlbum, QString::number(first));
    Queue(dtAlbum, QString::number(second));
    Queue(dtConcerts, "mb-band");
    Queue(7, "unknown kind");
    // Only g1 has front cover art, so only the first album gets a picture file.
    Fake.Route("GET", "/release-group/g1/front-500.jpg", TFakeReply::Text(Picture("JPG"), 200, "image/jpeg"));
    MusicBrainz.Releases("g1", {});
    MusicBrainz.Releases("g2", {});
    Fake.Route("GET", "/artists/mbid_mb-band/events", TFakeReply::Text("<events/>", 200, "application/xml"));

    Drain();
    EXPECT_EQ(WorkerLog(), (QStringList{"artist[1] image not found", QStringLiteral("artist album[%1] success").arg(first),
                                        QStringLiteral("artist album[%1] success").arg(second), "artist[mb-band] сoncerts success"}));
    EXPECT_EQ(Count("Download"), 0);
    EXPECT_TRUE(QFile::exists(Paths().AlbumImageFolder + QString::number(first) + ".jpg"));
    EXPECT_FALSE(QFile::exists(Paths().AlbumImageFolder + QString::number(second) + ".jpg"));
    // No item failed, so the worker never made a retry pause.
    EXPECT_EQ(Pauses, 0);
    EXPECT_EQ(Log().count("DownloadQueueThread start"), 1);
    EXPECT_EQ(Log().count("DownloadQueueThread end"), 1);
}

// Releases whose first disc has the same track list are stored once, and only that first disc is
// read. The expected rows show rel-a kept from the pair rel-a/rel-b, while the live release, with
// its own list, is kept as well.
TEST_F(DownloadQueueTest, ReleasesWithTheSameTrackListAreStoredOnceAndOnlyTheirFirstDisc)
{
    const int album = AddAlbum("g1");
    Queue(dtAlbum, QString::number(album));
    const QList<TFakeTrack> disc = {{"rec-1", "One", 200900}, {"rec-2", "Two", 180200}, {"rec-3", "Three", 61000}};
    MusicBrainz.Releases("g1", {{"rel-b", "Album (reissue)", "2005", {disc}},
                                {"rel-a", "Album", "2000", {disc, {{"rec-9", "Bonus", 100000}}}},
                                {"rel-c", "Album (live)", "2010", {{{"rec-4", "One (live)", 300000}}}}});
    Drain();
    // The disc ids are the values the worker computes for each stored release.
    EXPECT_EQ(Scalar("SELECT group_concat(mbid || ' ' || discid, ';') FROM AlbumRelease ORDER BY id").toString(),
              "rel-a 1301b903;rel-c 02012c01");
    // Track lengths are stored in whole seconds, cut down from milliseconds: 200900 becomes 200,
    // 180200 becomes 180 and 61000 becomes 61.
    EXPECT_EQ(Scalar("SELECT group_concat(number || ' ' || title || ' ' || time || ' ' || recording_mbid, ';') FROM Track "
                     "WHERE id_album_release = (SELECT id FROM AlbumRelease WHERE mbid = 'rel-a') ORDER BY id")
                  .toString(),
              "1 One 200 rec-1;2 Two 180 rec-2;3 Three 61 rec-3");
    EXPECT_TRUE(Views.Calls().contains(QStringLiteral("AlbumArrived %1 g1").arg(album)));
}

// Each case fails the album's request a set number of times. A 404 drops the item after one try.
// Other failures are retried after 10, 20, then 40 seconds, so three failures wait at least 70000
// ms in all.
TEST_F(DownloadQueueTest, AFailedItemWaitsLongerEachTimeWithoutHoldingUpTheOthersAndOnlyA404DropsIt)
{
    const struct {
        const char *Name;
        int Status;
        QByteArray Body;
        int FailuresBeforeSuccess; // -1: fails for good
        qint64 Waited;             // at least, in ms
    } cases[] = {
        {"not found", 404, "<error><text>Not Found</text></error>", -1, 0},
        {"unreadable reply twice", 200, "<metadata><release-group", 2, 10000 + 20000},
        {"service unavailable three times", 503, "", 3, 10000 + 20000 + 40000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Resetting sqlite_sequence restarts the Download ids, so in each case the album item is
        // again older than the picture item.
        Exec("DELETE FROM Album; DELETE FROM Download; DELETE FROM sqlite_sequence WHERE name = 'Download'");
        // Shared so the worker thread's hook and the route thread update the same counters after
        // this loop body has moved on.
        auto waited = std::make_shared<std::atomic<qint64>>(0);
        ManualClock.OnSleep = [waited](qint64 ms) { *waited += ms; };
        const int album = AddAlbum("g-bad");
        Queue(dtAlbum, QString::number(album));
        Queue(dtArtistImage, "1"); // behind the failing item
        auto calls = std::make_shared<std::atomic<int>>(0);
        const int failures = c.FailuresBeforeSuccess;
        const int status = c.Status;
        const QByteArray body = c.Body;
        // Until the failure count is used up this serves the failing reply; after that it serves
        // an empty release list, so the item succeeds.
        Fake.Route("GET", "/ws/2/release-group/g-bad", [=](const TFakeRequest &) {
            if (failures < 0 || (*calls)++ < failures)
                return TFakeReply::Text(body, status, "application/xml");
            return TFakeReply::Text(TFakeMusicBrainz::Metadata("<release-group><release-list/></release-group>"), 200, "application/xml");
        });
        ClearLog();
        Drain();
        const QStringList log = WorkerLog();
        const QString fail = QStringLiteral("artist album[%1] fail").arg(album);
        // Counts lines by prefix, since a fail line carries the reason after it.
        const int failLines = static_cast<int>(std::count_if(log.begin(), log.end(), [&](const QString &l) { return l.startsWith(fail); }));
        EXPECT_EQ(failLines, failures < 0 ? 1 : failures) << log.join('\n').toStdString();
        const QString success = QStringLiteral("artist album[%1] success").arg(album);
        EXPECT_EQ(log.contains(success), failures >= 0);
        // The item behind was done right after the first failure.
        EXPECT_EQ(log.indexOf("artist[1] image not found"), 1) << log.join('\n').toStdString();
        EXPECT_GE(waited->load(), c.Waited);
        // The upper bound allows for the sleeps between polls but rules out one more doubling.
        EXPECT_LT(waited->load(), c.Waited + 20000);
        EXPECT_EQ(Count("Download"), 0);
        // Clears the hook, since it holds this case's counter.
        ManualClock.OnSleep = nullptr;
    }
}

// A row with three failures and a retry time half an hour ahead makes the worker wait until that
// time, not start over at ten seconds.
TEST_F(DownloadQueueTest, TheWaitOfAFailedItemIsKeptAcrossRestarts)
{
    // Left by an earlier run: three failures, due in half an hour.
    const int album = AddAlbum("g-bad");
    Queue(dtAlbum, QString::number(album));
    // retry_at is stored as UTC text without a zone.
    Exec(QStringLiteral("UPDATE Download SET failures = 3, retry_at = '%1'")
             .arg(ManualClock.Now().toUTC().addSecs(1800).toString("yyyy-MM-ddTHH:mm:ss")));
    auto waited = std::make_shared<std::atomic<qint64>>(0);
    ManualClock.OnSleep = [waited](qint64 ms) { *waited += ms; };
    MusicBrainz.Releases("g-bad", {});
    Drain();
    ManualClock.OnSleep = nullptr;
    EXPECT_GE(waited->load(), 1800 * 1000);
    // It waits until the stored time, give or take a few seconds, and then succeeds on the first
    // try.
    EXPECT_LT(waited->load(), 1805 * 1000);
    EXPECT_EQ(WorkerLog(), QStringList{QStringLiteral("artist album[%1] success").arg(album)});
}

// The picture's file extension comes from the path of its URL, not from the query. Only png and
// jpg are stored. A reply that is not a readable image gives no file, and an existing picture is
// never replaced.
TEST_F(DownloadQueueTest, ArtistPictureIsNamedByTheExtensionOfItsAddress)
{
    Fake.Route("GET", "/img/a.png", TFakeReply::Text(Picture("PNG"), 200, "image/png"));
    Fake.Route("GET", "/img/b.jpg", TFakeReply::Text(Picture("JPG"), 200, "image/jpeg"));
    Fake.Route("GET", "/img/c.webp", TFakeReply::Text("webp bytes", 200, "image/webp"));
    Fake.Route("GET", "/img/error.jpg", TFakeReply::Text("<html>Service unavailable</html>", 200, "image/jpeg"));
    const struct {
        QString Path;
        const char *File; // nullptr: no picture
        // When true, a jpg is written before the run and must be left as it was.
        bool HadOne = false; // a picture of the artist is there before
    } cases[] = {{"/img/a.png?size=300&v=2", "1.png"}, {"/img/b.jpg", "1.jpg"}, {"/img/c.webp", nullptr}, {"/img/noext?x=1.png", nullptr},
                 {"/img/error.jpg", nullptr}, {"/img/error.jpg", "1.jpg", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        // Clears the folder so the file list shows only what this case wrote.
        QDir(Paths().ArtistImageFolder).removeRecursively();
        QDir().mkpath(Paths().ArtistImageFolder);
        const QByteArray before = Picture("JPG");
        if (c.HadOne) {
            QFile old(Paths().ArtistImageFolder + "1.jpg");
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write(before);
        }
        Views.Clear();
        ArtistInfoImage(Fake.BaseUrl() + c.Path);
        Queue(dtArtistImage, "1");
        Drain();
        const QStringList files = QDir(Paths().ArtistImageFolder).entryList(QDir::Files);
        EXPECT_EQ(files, c.File ? QStringList{c.File} : QStringList{});
        // A picture counts as downloaded only when none was there before.
        const bool downloaded = c.File && !c.HadOne;
        EXPECT_EQ(Views.Calls().contains("ArtistImageChanged 1"), downloaded);
        EXPECT_EQ(WorkerLog().last(), downloaded ? "artist[1] image success" : "artist[1] image not found");
        if (c.HadOne) {
            QFile kept(Paths().ArtistImageFolder + "1.jpg");
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), before);
        }
    }
}

// A 404 for concerts is logged as "not available" and drops the item. Items for an unknown MBID, a
// missing album id or a non-numeric artist id are done without any request; only the concerts
// request is sent.
TEST_F(DownloadQueueTest, ConcertsNotAvailableAndItemsOfGoneArtists)
{
    Queue(dtConcerts, "mb-band");
    Queue(dtArtistAlbums, "mb-gone");
    Queue(dtAlbum, "999");
    Queue(dtArtistImage, "abc");
    Fake.Route("GET", "/artists/mbid_mb-band/events", TFakeReply::Text("{\"errors\":[\"Unknown Artist\"]}", 404));
    Drain();
    EXPECT_EQ(WorkerLog(), (QStringList{"artist[mb-band] concerts not available: HTTP 404", "artist[mb-gone] albums success",
                                        "artist album[999] success", "artist[abc] image not found"}));
    EXPECT_EQ(Fake.RequestCount(), 1);
    EXPECT_EQ(Count("Download"), 0);
}

// Through the queue an artist's albums are added as in the discography pass, but with no sync_date
// set, and the view is told the artist id.
TEST_F(DownloadQueueTest, ArtistAlbumsAddAlbumsAndRecentSinglesAndQueueThem)
{
    MusicBrainz.Discography("mb-band", {{"g-s0", "Old single", "1999", "Single"},
                                        {"g-a1", "First", "2000"},
                                        {"g-boot", "Bootleg", "2001", "Album", false},
                                        {"g-ep", "EP", "2002", "EP"},
                                        {"g-s1", "New single", "2003", "Single"},
                                        {"g-live", "Live", "2004", "Live"},
                                        {"g-s2", "Newest single", "2005", "Single"}});
    Queue(dtArtistAlbums, "mb-band");
    Drain();
    EXPECT_EQ(Scalar("SELECT group_concat(title || ' ' || id_type || ' ' || ifnull(sync_date, '-'), ';') FROM Album ORDER BY id").toString(),
              "First 1 -;EP 3 -;Newest single 2 -;New single 2 -");
    EXPECT_TRUE(Views.Calls().contains("ArtistAlbumsArrived mb-band 1"));
}

// An item queued while the worker is ending must start it again, not be left behind.
TEST_F(DownloadQueueTest, AnItemQueuedWhileTheWorkerEndsIsTakenUp)
{
    TDownloadQueue queue(QueueContext());
    Queue(7, "first");
    queue.Start();
    // The worker removes the item, finds the queue empty and waits to clear its flag on this thread,
    // which does not turn its events yet: an item queued now finds the worker still running.
    for (int i = 0; i < 500 && Count("Download") > 0; ++i)
        QThread::msleep(10);
    QThread::msleep(100);
    Queue(7, "second");
    queue.Start();
    ASSERT_TRUE(queue.WaitIdle(20000));
    EXPECT_EQ(Count("Download"), 0);
    // False once the queue is idle.
    EXPECT_FALSE(queue.DownloadNow());
    // Two starts prove the worker ended and was started again for the second item.
    EXPECT_EQ(Log().count("DownloadQueueThread start"), 2);
}
