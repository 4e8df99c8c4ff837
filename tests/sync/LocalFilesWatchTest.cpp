/*
 * Tests the live watch that keeps the library in step with changes in the chosen folders. Each
 * test starts TLocalFilesWatch with short gathering delays and a temporary root. It then changes
 * files the way copy programs, editors and users do, waits for WaitSettled, and checks the library
 * tables, the Stats counters, the notices and the log. Tagged files are made in FOutside, outside
 * the watched folders, and their bytes are copied in, so the watch sees a real create, write and
 * close. TGate can hold the tag reader on one file, which lets a test change the folder while an
 * import is in flight.
 */
#include "SyncTestSupport.h"

#include "support/FileNames.h"
#include "sync/LocalFilesSync.h"
#include "sync/LocalFilesWatch.h"
#include "sync/TagReader.h"

#include <QDir>
#include <QFile>
#include <condition_variable>
#include <fcntl.h>
#include <fileref.h>
#include <mutex>
#include <sys/stat.h>
#include <tpropertymap.h>
#include <unistd.h>

namespace {

// Holds the tag reader on one file until the test lets it go.
class TGate {
public:
    // Records that the reader got here and wakes WaitReached, then blocks for up to 60 s until
    // Open is called. FReached is set before the wait, so a later WaitReached still sees it.
    void Block()
    {
        std::unique_lock lock(FMutex);
        FReached = true;
        FChanged.notify_all();
        FChanged.wait_for(lock, std::chrono::seconds(60), [this] { return FOpen; });
    }
    // True if Block was reached within 30 s. FReached is never reset, so one gate serves one hold;
    // after Open, later matching files pass straight through.
    bool WaitReached()
    {
        std::unique_lock lock(FMutex);
        return FChanged.wait_for(lock, std::chrono::seconds(30), [this] { return FReached; });
    }
    // Sets FOpen under the lock before notifying, so the predicate in Block cannot miss the
    // change.
    void Open()
    {
        std::lock_guard lock(FMutex);
        FOpen = true;
        FChanged.notify_all();
    }
    // A watch whose tag reader stops at the file whose path ends so.
    TLocalFilesWatchOptions HeldAt(const QString &end)
    {
        TLocalFilesWatchOptions options;
        options.Reader = [this, end](const QString &path, TFileTags &tags, QString *problem) {
            if (path.endsWith(end))
                Block();
            return ReadFileTags(path, tags, TagReadBudgetMs, problem);
        };
        return options;
    }

private:
    std::mutex FMutex;
    std::condition_variable FChanged;
    bool FReached = false;
    bool FOpen = false;
};

class LocalFilesWatchTest : public TSyncFixture {
protected:
    // Resets the watch in the destructor body, so it ends while the temporary folders and the base
    // fixture's database still exist.
    ~LocalFilesWatchTest() override { Watch.reset(); }

    QString Root() const { return FFiles.path(); }
    QString File(const QString &relative) const { return FFiles.filePath(relative); }
    // A tagged file made outside the watched folders.
    QString Tagged(const QString &name, const QString &artist, const QString &title, const QString &album = {}, int track = 0)
    {
        const QString path = FOutside.filePath(name);
        WriteAudioFile(path, artist, title, album, track);
        return path;
    }
    // A file written into a watched folder as a copy program does it: created, written, closed.
    static void Write(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Gives an empty array if the file cannot be opened.
    static QByteArray Bytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Sets the gathering delays to 50 ms and at most 500 ms to keep tests quick, and watches the
    // root unless other folders are given. It asserts that the first settle happens within 20 s.
    void Start(TLocalFilesWatchOptions options = {}, QStringList folders = {})
    {
        options.GatherMs = 50;
        options.MaxGatherMs = 500;
        Watch = std::make_unique<TLocalFilesWatch>(Context(), std::move(options));
        Watch->SetFolders(folders.isEmpty() ? QStringList{Root()} : folders, false);
        ASSERT_TRUE(Watch->WaitSettled(20000));
    }
    bool Settle(int timeoutMs = 30000) { return Watch->WaitSettled(timeoutMs); }
    // Local files of the library below the watched folder, sorted.
    QStringList Streams()
    {
        TSqlQuery q(DB->Connection(TDbRole::Main), "q", "SELECT stream FROM TrackSources WHERE id_source_from = 7 ORDER BY stream");
        q.Exec();
        QStringList streams;
        for (const QVariantList &row : q.Rows().Data)
            streams.append(row[0].toString().mid(Root().size() + 1));
        return streams;
    }
    // Gives 0 when no row matches, since an empty result converts to 0. The path is pasted into
    // the SQL text.
    int TrackOf(const QString &relative)
    {
        return Scalar("SELECT id_track FROM TrackSources WHERE stream = '" + File(relative) + "'").toInt();
    }

    QTemporaryDir FFiles;
    QTemporaryDir FOutside;
    std::unique_ptr<TLocalFilesWatch> Watch;
};

} // namespace

// A file copied in and closed is imported with its tags and reported to the views, with no web
// search. A file written halfway through a raw descriptor that is still open is left alone until
// the close. Each file is committed in its own transaction.
TEST_F(LocalFilesWatchTest, AFileClosedAfterWritingIsInTheLibraryAndOneStillBeingWrittenWaitsForItsClose)
{
    QDir().mkpath(File("Band/Album"));
    Start();
    Write(File("Band/Album/01.mp3"), Bytes(Tagged("01.mp3", "Band", "Song", "Album", 1)));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Streams(), QStringList{"Band/Album/01.mp3"});
    EXPECT_EQ(Scalar("SELECT Artist.name || '|' || Album.title || '|' || Track.title FROM Artist, Album, AlbumRelease, Track "
                     "WHERE Album.id_artist = Artist.id AND AlbumRelease.id_album = Album.id AND Track.id_album_release = AlbumRelease.id")
                  .toString(),
              "Band|Album|Song");
    EXPECT_EQ(Views.Calls(), QStringList{"ArtistsAdded Band*"});
    EXPECT_TRUE(MusicBrainz.Searches().isEmpty());

    // Half written and still open: not taken yet.
    const QByteArray bytes = Bytes(Tagged("02.mp3", "Band", "Second", "Album", 2));
    const int fd = ::open(QFile::encodeName(File("Band/Album/02.mp3")).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // Half of the bytes, rounded down, go in now; the rest follow after the settle.
    ASSERT_EQ(::write(fd, bytes.constData(), bytes.size() / 2), bytes.size() / 2);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Streams(), QStringList{"Band/Album/01.mp3"});
    ASSERT_EQ(::write(fd, bytes.constData() + bytes.size() / 2, bytes.size() - bytes.size() / 2), bytes.size() - bytes.size() / 2);
    ::close(fd);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Streams(), (QStringList{"Band/Album/01.mp3", "Band/Album/02.mp3"}));
    EXPECT_EQ(Count("Track"), 2);
    const TLocalFilesWatch::TStats stats = Watch->Stats();
    EXPECT_EQ(stats.Imported, 2);
    EXPECT_EQ(stats.Transactions, 2); // one for each file
}

// Renames the file, then its album folder, then its artist folder. The track ids, the set of
// tracks and both playlist entries stay, and only the stored paths change. Nothing is imported
// twice, and a new file in the renamed folders is still seen.
TEST_F(LocalFilesWatchTest, MovedFilesAndFoldersKeepTheirTracksPlaylistEntriesAndFavourites)
{
    Start();
    Write(File("Band/Album/01.mp3"), Bytes(Tagged("01.mp3", "Band", "One", "Album", 1)));
    Write(File("Band/Album/02.mp3"), Bytes(Tagged("02.mp3", "Band", "Two", "Album", 2)));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(Streams(), (QStringList{"Band/Album/01.mp3", "Band/Album/02.mp3"}));
    const int one = TrackOf("Band/Album/01.mp3");
    const int two = TrackOf("Band/Album/02.mp3");
    Exec(QStringLiteral("INSERT INTO Playlist (id, name) VALUES (2, 'Вечер');"
                        "INSERT INTO PlaylistTrack (id_playlist, id_track, title, artist, id_source_from, stream) VALUES "
                        "(1, %1, 'One', 'Band', 7, '%3'), (2, %2, 'Two', 'Band', 7, '%4')")
             .arg(one)
             .arg(two)
             .arg(File("Band/Album/01.mp3"), File("Band/Album/02.mp3")));
    const QVariant tracksBefore = Scalar("SELECT group_concat(id) FROM Track");

    ASSERT_EQ(::rename(QFile::encodeName(File("Band/Album/02.mp3")).constData(), QFile::encodeName(File("Band/Album/02 - Two.mp3")).constData()), 0);
    ASSERT_TRUE(QDir().rename(File("Band/Album"), File("Band/2001 - Album")));
    ASSERT_TRUE(QDir().rename(File("Band"), File("Группа")));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Streams(), (QStringList{"Группа/2001 - Album/01.mp3", "Группа/2001 - Album/02 - Two.mp3"}));
    EXPECT_EQ(TrackOf("Группа/2001 - Album/01.mp3"), one);
    EXPECT_EQ(TrackOf("Группа/2001 - Album/02 - Two.mp3"), two);
    EXPECT_EQ(Scalar("SELECT group_concat(id) FROM Track"), tracksBefore);
    // SQLite's substr counts from 1, so starting at the root length plus 2 skips the root and its
    // slash.
    EXPECT_EQ(Scalar("SELECT group_concat(id_playlist || ':' || id_track || ':' || substr(stream, " + QString::number(Root().size() + 2)
                     + "), ' ') FROM (SELECT * FROM PlaylistTrack ORDER BY id)")
                  .toString(),
              "1:" + QString::number(one) + ":Группа/2001 - Album/01.mp3 2:" + QString::number(two) + ":Группа/2001 - Album/02 - Two.mp3");
    TLocalFilesWatch::TStats stats = Watch->Stats();
    EXPECT_EQ(stats.Imported, 2); // the first two only: nothing came in twice
    EXPECT_EQ(stats.Moved, 5);    // the file, then the album folder (2), then the artist folder (2)

    // The renamed folders are watched under their new names.
    Write(File("Группа/2001 - Album/03.mp3"), Bytes(Tagged("03.mp3", "Band", "Three", "Album", 3)));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Streams().last(), "Группа/2001 - Album/03.mp3");
}

// A new file renamed twice before its batch is applied comes in once, under its last name. A known
// file renamed through a non-audio ".part" name keeps its track. A temporary file renamed over it,
// as editors save, keeps the same track and still leaves a single source.
TEST_F(LocalFilesWatchTest, AFileRenamedTwiceQuicklyIsImportedOnceUnderItsLastName)
{
    Start();
    const QByteArray bytes = Bytes(Tagged("a.mp3", "Band", "Song"));
    const auto rename = [this](const char *from, const char *to) {
        ASSERT_EQ(::rename(QFile::encodeName(File(from)).constData(), QFile::encodeName(File(to)).constData()), 0);
    };
    // New, then renamed twice before the batch is applied.
    Write(File("a.mp3"), bytes);
    rename("a.mp3", "b.mp3");
    rename("b.mp3", "c.mp3");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Streams(), QStringList{"c.mp3"});
    const int track = TrackOf("c.mp3");
    // Known, renamed twice: through a name that is no audio on the way.
    rename("c.mp3", "c.mp3.part");
    rename("c.mp3.part", "d.mp3");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Streams(), QStringList{"d.mp3"});
    EXPECT_EQ(TrackOf("d.mp3"), track);
    EXPECT_EQ(Count("Track"), 1);
    EXPECT_EQ(Watch->Stats().Imported, 1);
    // Saved the way editors do: a new file under another name put over the old one.
    Write(File(".d.mp3.tmp"), bytes);
    rename(".d.mp3.tmp", "d.mp3");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Streams(), QStringList{"d.mp3"});
    EXPECT_EQ(TrackOf("d.mp3"), track);
    EXPECT_EQ(Count("TrackSources"), 1);
}

// Deleting a file and a folder tree removes all three sources. The track with a playlist entry
// stays along with its album X, while the other tracks and album B go.
TEST_F(LocalFilesWatchTest, DeletedFilesAndFoldersLeaveTheLibraryAndWhatTheUserKeptStays)
{
    Start();
    Write(File("A/x/1.mp3"), Bytes(Tagged("1.mp3", "Band", "One", "X")));
    Write(File("A/x/2.mp3"), Bytes(Tagged("2.mp3", "Band", "Two", "X")));
    Write(File("B/3.mp3"), Bytes(Tagged("3.mp3", "Band", "Three", "B")));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(Streams().size(), 3);
    const int kept = TrackOf("A/x/2.mp3");
    Exec(QStringLiteral("INSERT INTO PlaylistTrack (id_playlist, id_track, title, artist) VALUES (1, %1, 'Two', 'Band')").arg(kept));

    ASSERT_TRUE(QFile::remove(File("B/3.mp3")));
    ASSERT_TRUE(QDir(File("A")).removeRecursively());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Streams(), QStringList{});
    // The favourite keeps its track (and its album); the rest went with the files.
    EXPECT_EQ(Scalar("SELECT group_concat(id) FROM Track").toInt(), kept);
    EXPECT_EQ(Scalar("SELECT group_concat(title) FROM Album").toString(), "X");
    EXPECT_EQ(Count("PlaylistTrack"), 1);
    EXPECT_EQ(Watch->Stats().Removed, 3);
}

// Rewriting a file with the same tags keeps its track and imports nothing new. After its title tag
// changes, the file points to a new track, the playlist entry follows it, and the old track
// leaves, so each table holds one row.
TEST_F(LocalFilesWatchTest, ARewrittenFileWithOtherTagsTakesItsFavouritesToItsNewTrack)
{
    Start();
    Write(File("song.mp3"), Bytes(Tagged("song.mp3", "Band", "Old Title")));
    ASSERT_TRUE(Settle());
    const int old = TrackOf("song.mp3");
    Exec(QStringLiteral("INSERT INTO PlaylistTrack (id_playlist, id_track, title, artist) VALUES (1, %1, 'Old Title', 'Band')").arg(old));
    // Saved again with the same tags: nothing changes.
    Write(File("song.mp3"), Bytes(File("song.mp3")));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(TrackOf("song.mp3"), old);
    EXPECT_EQ(Watch->Stats().Imported, 1);

    {
        TagLib::FileRef file(QFile::encodeName(File("song.mp3")).constData());
        TagLib::PropertyMap tags = file.file()->properties();
        tags["TITLE"] = TagLib::StringList(TagLib::String("New Title"));
        file.file()->setProperties(tags);
        file.save();
    }
    ASSERT_TRUE(Settle());
    const int now = TrackOf("song.mp3");
    EXPECT_NE(now, old);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT title FROM Track WHERE id = %1").arg(now)).toString(), "New Title");
    EXPECT_EQ(Scalar("SELECT group_concat(id_track) FROM PlaylistTrack").toInt(), now);
    EXPECT_EQ(Count("Track"), 1);
    EXPECT_EQ(Count("TrackSources"), 1);
}

// A folder tree made and filled right away is covered by a walk, which finds files written before
// its watch began. A tree moved in from outside is walked too, including its subfolder. Both trees
// are watched afterwards.
TEST_F(LocalFilesWatchTest, ANewFolderIsWatchedAtOnceAndWhatItHoldsIsImported)
{
    Start();
    // Made and filled at once: the files written before its watch began come from the walk.
    QDir().mkpath(File("new/deeper"));
    Write(File("new/deeper/1.mp3"), Bytes(Tagged("1.mp3", "Band", "One")));
    // Moved in whole from outside, with a folder inside.
    WriteAudioFile(FOutside.filePath("album/cd1/2.mp3"), "Band", "Two");
    WriteAudioFile(FOutside.filePath("album/3.flac"), "Band", "Three");
    ASSERT_TRUE(QDir().rename(FOutside.filePath("album"), File("album")));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Streams(), (QStringList{"album/3.flac", "album/cd1/2.mp3", "new/deeper/1.mp3"}));
    // Both are watched now.
    Write(File("album/cd1/4.mp3"), Bytes(Tagged("4.mp3", "Band", "Four")));
    Write(File("new/deeper/5.mp3"), Bytes(Tagged("5.mp3", "Band", "Five")));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Streams().size(), 5);
}

// Fifty files are moved in as one folder, and the reader is held on the tenth. The folder is then
// deleted. The nine files already imported are removed again, and none of the rest arrives, so no
// track or album is left.
TEST_F(LocalFilesWatchTest, AFolderDeletedWhileItsFilesAreImportedEndsWithNoneOfThem)
{
    TGate gate;
    Start(gate.HeldAt("/10.mp3"));
    const QByteArray bytes = Bytes(Tagged("t.mp3", "Band", "Song"));
    for (int i = 1; i <= 50; ++i)
        Write(FOutside.filePath(QStringLiteral("album/%1.mp3").arg(i, 2, 10, QLatin1Char('0'))), bytes);
    ASSERT_TRUE(QDir().rename(FOutside.filePath("album"), File("album")));
    ASSERT_TRUE(gate.WaitReached());
    // Nine files are in by now; the folder goes while the tenth is being read.
    ASSERT_TRUE(QDir(File("album")).removeRecursively());
    gate.Open();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Streams(), QStringList{});
    EXPECT_EQ(Count("Track"), 0);
    EXPECT_EQ(Count("Album"), 0);
    EXPECT_EQ(Watch->Stats().Removed, 9);
}

// The folders are made before the watch starts, so each file raises its own events rather than a
// new-folder walk. The count of files is max(10000, half the kernel queue limit + 1000). With a
// limit of 16384 that gives max(10000, 9192) = 10000 files. They are written while the reader is
// held, so events are lost and the watch must rescan.
TEST_F(LocalFilesWatchTest, ABurstThatOverflowsTheEventQueueEndsWithEveryFileIn)
{
    TGate gate;
    // The folders are there and watched: the files' own events come (a new folder would be walked).
    for (int i = 0; i < 100; ++i)
        QDir().mkpath(File(QStringLiteral("lib/%1").arg(i)));
    Start(gate.HeldAt("/first.mp3"));
    QList<QByteArray> kinds;
    for (int i = 0; i < 100; ++i)
        kinds.append(Bytes(Tagged(QStringLiteral("%1.mp3").arg(i), QStringLiteral("Band %1").arg(i % 10), QStringLiteral("Song %1").arg(i))));
    Write(File("first.mp3"), kinds.first());
    // While the watch is held on its first file, a library is copied in: two events a file, more than
    // the kernel keeps.
    ASSERT_TRUE(gate.WaitReached());
    QFile limit("/proc/sys/fs/inotify/max_queued_events");
    ASSERT_TRUE(limit.open(QIODevice::ReadOnly));
    // Two events per file, so this many files exceed the queue even when the limit is above 20000.
    const int files = std::max(10000, limit.readAll().trimmed().toInt() / 2 + 1000);
    for (int i = 0; i < files; ++i)
        Write(File(QStringLiteral("lib/%1/%2.mp3").arg(i / 100).arg(i % 100)), kinds.at(i % 100));
    gate.Open();
    ASSERT_TRUE(Settle(240000));
    // Every file has a source, plus one for first.mp3.
    EXPECT_EQ(Count("TrackSources"), files + 1);
    EXPECT_EQ(Count("Track"), 100);
    EXPECT_GE(Watch->Stats().Rescans, 1) << Log().filter("watch").join("\n").toStdString();
    EXPECT_TRUE(Log().contains("LocalFiles watch: events were lost; the folders are scanned again"));
    // And it goes on watching the folders it met in the rescan.
    Write(File("lib/7/new.mp3"), Bytes(Tagged("new.mp3", "Band", "New")));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Count("TrackSources"), files + 2);
}

// Twenty thousand hard links to 100 tagged files take almost no disk space. They are moved in with
// a single folder rename, and all of them must come in within 240 s.
TEST_F(LocalFilesWatchTest, AFolderOfTwentyThousandFilesMovedInComesInWhole)
{
    Start();
    QStringList originals;
    for (int i = 0; i < 100; ++i)
        originals.append(Tagged(QStringLiteral("%1.mp3").arg(i), QStringLiteral("Band %1").arg(i % 10), QStringLiteral("Song %1").arg(i)));
    QDir().mkpath(FOutside.filePath("big"));
    for (int i = 0; i < 20000; ++i) {
        const QByteArray name = QFile::encodeName(FOutside.filePath(QStringLiteral("big/%1.mp3").arg(i, 5, 10, QLatin1Char('0'))));
        ASSERT_EQ(::link(QFile::encodeName(originals.at(i % 100)).constData(), name.constData()), 0);
    }
    ASSERT_TRUE(QDir().rename(FOutside.filePath("big"), File("big")));
    ASSERT_TRUE(Settle(240000));
    EXPECT_EQ(Count("TrackSources"), 20000);
    EXPECT_EQ(Count("Track"), 100);
}

// A FIFO opened and closed with no reader, links to /dev/zero and /dev/null, a link to itself, and
// folder links (one named like audio) must not hold up the watch. Only the real file and a link to
// it come in. The two watches are the root and "sub", because "sub/up" is never entered.
TEST_F(LocalFilesWatchTest, PipesDevicesAndLinkLoopsInAWatchedFolderEndAtOnce)
{
    Start();
    const QByteArray pipe = QFile::encodeName(File("pipe.mp3"));
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    // Opened for writing and closed, with nobody reading it.
    const int fd = ::open(pipe.constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_TRUE(QFile::link("/dev/zero", File("zero.mp3")));
    ASSERT_TRUE(QFile::link("/dev/null", File("null.mp3")));
    ASSERT_EQ(::symlink("loop.mp3", QFile::encodeName(File("loop.mp3")).constData()), 0);
    QDir().mkpath(File("sub"));
    ASSERT_TRUE(QFile::link(Root(), File("sub/up")));
    ASSERT_TRUE(QFile::link(Root(), File("sub/up.mp3")));
    Write(File("sub/real.mp3"), Bytes(Tagged("real.mp3", "Band", "Real")));
    // A link to a real file counts as the file does in a run.
    ASSERT_TRUE(QFile::link(File("sub/real.mp3"), File("link.mp3")));
    ASSERT_TRUE(Settle(20000));
    EXPECT_EQ(Streams(), (QStringList{"link.mp3", "sub/real.mp3"}));
    // The link to the folder itself was never entered.
    EXPECT_EQ(Watch->Stats().Watches, 2);
}

// With a limit of four watches and "nas" reported as having no change events, the file in "a"
// comes in, while those in "z" and "nas/share" wait. Each case is logged once, even after the new
// folder "d" meets the limit again. The notice joins the two texts with a newline.
TEST_F(LocalFilesWatchTest, TheWatchLimitAndFoldersWithoutEventsAreSaidOnceAndLeftToTheRuns)
{
    for (const char *folder : {"a", "b", "c", "nas/share", "z"})
        QDir().mkpath(File(folder));
    TLocalFilesWatchOptions options;
    options.Watch.MaxWatches = 4;
    options.Watch.NoEvents = [this](const QString &folder) { return folder == File("nas"); };
    Start(options);
    EXPECT_EQ(Watch->Stats().Watches, 4);
    EXPECT_EQ(Watch->Notice(), TLocalFilesWatch::LimitNotice() + "\n" + TLocalFilesWatch::NoEventsNotice({File("nas")}));
    EXPECT_EQ(TLocalFilesWatch::NoEventsNotice({"/mnt/nas"}),
              "Изменения в папках на сетевых дисках появятся в библиотеке после плановой синхронизации: /mnt/nas");

    // What is watched comes in; the rest waits for a run.
    Write(File("a/1.mp3"), Bytes(Tagged("1.mp3", "Band", "One")));
    Write(File("z/2.mp3"), Bytes(Tagged("2.mp3", "Band", "Two")));
    Write(File("nas/share/3.mp3"), Bytes(Tagged("3.mp3", "Band", "Three")));
    // A new folder meets the limit again: said once all the same.
    QDir().mkpath(File("d"));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Streams(), QStringList{"a/1.mp3"});
    const QStringList log = Log();
    EXPECT_EQ(log.count("LocalFiles watch: the watch limit (fs.inotify.max_user_watches) is reached in " + Root()
                        + "; the scheduled runs find the rest"),
              1);
    EXPECT_EQ(log.count("LocalFiles watch: " + File("nas") + " is on a file system without change events; the scheduled runs find its changes"), 1);
    // A plain run built with a name and no reporter finds the files the watch left out.
    TLocalFilesSync run(Context(), "LocalFiles synchronization audios", {});
    run.Run({Root()});
    EXPECT_EQ(Streams(), (QStringList{"a/1.mp3", "nas/share/3.mp3", "z/2.mp3"}));

    // No folder followed: nothing to say.
    Watch->SetFolders({}, false);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Watch->Notice(), "");
    EXPECT_EQ(Watch->Stats().Watches, 0);
}

// The missing folder is listed from the start. Adding a folder with true imports its existing file
// at once and then watches it. After the root is dropped, one watch is left (the second folder's),
// and a file written in the root is ignored. Once the missing folder exists, Retry watches it and
// imports what it holds.
TEST_F(LocalFilesWatchTest, AFolderAddedIsWatchedAndScannedAtOnceARemovedOneNoMoreAndAMissingOneOnceItIsThere)
{
    QTemporaryDir second;
    WriteAudioFile(second.filePath("old.mp3"), "Band", "Old");
    const QString missing = FOutside.filePath("later");
    Start({}, {Root(), missing});
    Write(File("1.mp3"), Bytes(Tagged("1.mp3", "Band", "One")));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Count("TrackSources"), 1);

    // Added by the user: what it holds comes in at once.
    Watch->SetFolders({Root(), missing, second.path()}, true);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Count("TrackSources", "stream = '" + second.filePath("old.mp3") + "'"), 1);
    Write(second.filePath("new.mp3"), Bytes(Tagged("new.mp3", "Band", "New")));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Count("TrackSources"), 3);

    // Removed: no longer followed.
    Watch->SetFolders({second.path(), missing}, true);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Watch->Stats().Watches, 1);
    Write(File("2.mp3"), Bytes(Tagged("2.mp3", "Band", "Two")));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Count("TrackSources"), 3);

    // The missing one appears: the next retry watches it and takes what it holds.
    WriteAudioFile(FOutside.filePath("later/3.mp3"), "Band", "Three");
    Watch->Retry();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Count("TrackSources"), 4);
    Write(FOutside.filePath("later/4.mp3"), Bytes(Tagged("4.mp3", "Band", "Four")));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Count("TrackSources"), 5);
}
