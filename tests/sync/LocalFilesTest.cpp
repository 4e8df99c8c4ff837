/*
 * Tests the step that imports audio files from local folders into the library. The fixture runs
 * TLocalFilesSync over a fresh temporary folder through RunSourceStep, always against the same
 * TSourceSynchState. Each test then checks TrackSources, the Artist/Album/AlbumRelease/Track
 * tables, the last-check setting, the state's status text and the log. The cases cover tag import,
 * excluded folders and links, stopping mid-walk, unreadable and slow files, names that are not
 * UTF-8, and files gone since the last run. One test without the fixture checks that ReadFileTags
 * returns within its budget on pipes, devices and huge non-audio files.
 */
#include "SyncTestSupport.h"

#include "support/FileNames.h"
#include "sync/TrackImport.h"

#include <fileref.h>
#include <tpropertymap.h>
#include <cstdio>
#include <unistd.h>

#include "sync/LocalFilesSync.h"
#include "sync/SourceStep.h"
#include "sync/SourceSynchState.h"

#include "sync/TagReader.h"
#include "sync/WorkerThreads.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <condition_variable>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <thread>

namespace {

// Each test gets its own empty temporary folder FFiles as the library root, and one sync state on
// the fixture database that every step of the test shares.
class LocalFilesTest : public TSyncFixture {
protected:
    // The second string is the text that the log lines counted by the tests begin with, for
    // example "LocalFiles synchronization audios start forced".
    LocalFilesTest() : State(*DB, "LocalFilesSynch", "LocalFiles synchronization audios", false) {}

    QString Root() const { return FFiles.path(); }
    QString File(const QString &relative) const { return FFiles.filePath(relative); }
    // Runs one step over the whole root with true as the second argument and returns
    // RunSourceStep's result; two calls of it give two "start forced" lines in the log. Each
    // excluded folder is registered before Run is called.
    bool Run(const QStringList &excluded = {})
    {
        return RunSourceStep(
            State, true,
            [&](TStatusReporter &status) {
                // A new sync object is built for every step, so exclusions from an earlier call do
                // not carry over.
                TLocalFilesSync sync(Context(), State, status);
                for (const QString &folder : excluded)
                    sync.ExcludeFolder(folder);
                return sync.Run({Root()});
            },
            TStepErrorText::WithMessage);
    }
    // Returns the streams of the TrackSources rows that match the SQL condition where, sorted,
    // with the root and its slash cut off. For example, with root "/tmp/x" the stream
    // "/tmp/x/a/1.mp3" becomes "a/1.mp3". The condition is pasted into the query text, and the
    // default "1" matches every row.
    QStringList Streams(const QString &where = "1")
    {
        TSqlQuery q(DB->Connection(TDbRole::Main), "q", "SELECT stream FROM TrackSources WHERE " + where + " ORDER BY stream");
        q.Exec();
        QStringList streams;
        for (const QVariantList &row : q.Rows().Data)
            streams.append(row[0].toString().mid(Root().size() + 1));
        return streams;
    }
    // Builds the status text expected for a run the given number of days after the manual clock's
    // date, with the date in the current locale's short format.
    QString NextRun(int days) const
    {
        return "Следующая синхронизация: " + QLocale().toString(ManualClock.Now().date().addDays(days), QLocale::ShortFormat);
    }

    QTemporaryDir FFiles;
    TSourceSynchState State;
};

} // namespace

// Of six files only three have both audio content and an audio name plus a title. The file without
// tags, the file of plain text and the ".mp3x" name are skipped. The upper-case ".MP3" extension
// is accepted.
TEST_F(LocalFilesTest, NewAudioFilesAreImportedWithTheirTagsAndKnownOnesSkipped)
{
    WriteAudioFile(File("Группа/Альбом/01.mp3"), "Группа", "Песня", "Альбом", 1, "1999-05-01");
    WriteAudioFile(File("Группа/Альбом/02.flac"), "Группа", "Second", "Альбом", 2, "1999-05-01");
    WriteAudioFile(File("loose/only-title.MP3"), "", "Lonely");
    WriteAudioFile(File("loose/untagged.mp3"), "", "");
    QFile junk(File("loose/junk.mp3"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not audio at all");
    junk.close();
    WriteAudioFile(File("loose/cover.jpg.mp3x"), "X", "Not an audio name");

    EXPECT_TRUE(Run());
    // ORDER BY stream compares bytes, so the ASCII "loose/..." sorts before the Cyrillic folder
    // names.
    EXPECT_EQ(Streams(), (QStringList{"loose/only-title.MP3", "Группа/Альбом/01.mp3", "Группа/Альбом/02.flac"}));
    // Joins each track to its release, album and artist and concatenates one record per track.
    // "time BETWEEN 0 AND 1" yields 1 for the very short test files. A file with only a title gets
    // the fallback artist and album names, with an empty date and track number.
    EXPECT_EQ(Scalar("SELECT group_concat(Artist.name || '|' || Album.title || '|' || Album.date || '|' || number || '|' || "
                     "Track.title || '|' || (time BETWEEN 0 AND 1), ';') FROM Artist, Album, AlbumRelease, Track "
                     "WHERE Album.id_artist = Artist.id AND AlbumRelease.id_album = Album.id AND "
                     "Track.id_album_release = AlbumRelease.id ORDER BY Track.id")
                  .toString(),
              "Неизвесный исполнитель|Неизвесный альбом|||Lonely|1;Группа|Альбом|1999-05-01|1|Песня|1;"
              "Группа|Альбом|1999-05-01|2|Second|1");
    // Nothing is asked of the web while the files come in.
    EXPECT_TRUE(MusicBrainz.Searches().isEmpty());
    EXPECT_EQ(State.Status(), "Синхронизации завершина");
    // A complete run stores the fixture clock's date as the last check.
    EXPECT_EQ(DB->GetSettingStr("LocalFilesSynchLastCheck"), "2026-01-15");

    // A second run reads no tags of known files and asks nothing.
    EXPECT_TRUE(Run());
    // The second run finds all three files already known, so no source row is added.
    EXPECT_EQ(Count("TrackSources"), 3);
    const QStringList log = Log();
    EXPECT_EQ(log.count("LocalFiles synchronization audios start forced"), 2);
    EXPECT_EQ(log.count("LocalFiles synchronization audios end"), 2);
}

// The exclusion "music/SKIP/" differs in case and has a trailing slash. It still keeps out
// "music/Skip" and its subfolder "deeper", but not the sibling "music/Skipped" that shares the
// prefix. A link to a folder is never entered. A link to a file is imported under the link's own
// path.
TEST_F(LocalFilesTest, ExcludedFoldersAndFolderLinksAreNotEntered)
{
    WriteAudioFile(File("music/keep/a.mp3"), "A", "a");
    WriteAudioFile(File("music/Skip/b.mp3"), "A", "b");
    WriteAudioFile(File("music/Skip/deeper/c.mp3"), "A", "c");
    WriteAudioFile(File("music/Skipped/d.mp3"), "A", "d");
    WriteAudioFile(File("elsewhere/e.mp3"), "A", "e");
    WriteAudioFile(File("elsewhere/f.mp3"), "A", "f");
    ASSERT_TRUE(QFile::link(File("elsewhere"), File("music/folder-link")));
    ASSERT_TRUE(QFile::link(File("elsewhere/f.mp3"), File("music/file-link.mp3")));
    // A link loop would never end if links were followed.
    ASSERT_TRUE(QFile::link(File("music"), File("music/keep/loop")));

    // Only "music" is walked, so the files in "elsewhere" could only be reached through the folder
    // link.
    EXPECT_TRUE(RunSourceStep(State, true, [&](TStatusReporter &status) {
        TLocalFilesSync sync(Context(), State, status);
        sync.ExcludeFolder(File("music/SKIP/"));
        return sync.Run({File("music")});
    }));
    EXPECT_EQ(Streams(), (QStringList{"music/Skipped/d.mp3", "music/file-link.mp3", "music/keep/a.mp3"}));
}

// The reader hook presses stop on the first tag read. The two files that come in are both in
// a/b/c, so the deepest folder's files are read first. Its second file is still read, and no other
// folder is taken up after the stop. An interrupted run leaves the last-check setting empty.
TEST_F(LocalFilesTest, StopInADeepTreeEndsAfterTheCurrentFoldersFiles)
{
    WriteAudioFile(File("top.mp3"), "A", "top");
    WriteAudioFile(File("a/1.mp3"), "A", "a1");
    WriteAudioFile(File("a/b/1.mp3"), "A", "b1");
    WriteAudioFile(File("a/b/c/1.mp3"), "A", "c1");
    WriteAudioFile(File("a/b/c/2.mp3"), "A", "c2");
    WriteAudioFile(File("a/z/1.mp3"), "A", "z1");
    // The press arrives while the first file (the deepest folder's) is read.
    RunSourceStep(State, true, [&](TStatusReporter &status) {
        // The fourth constructor argument replaces the tag reader. This one presses stop once and
        // then reads the tags as usual with the fixture's time budget.
        TLocalFilesSync sync(Context(), State, status, [this](const QString &path, TFileTags &tags, QString *problem) {
            if (!State.StopRequested())
                State.StopButtonClick();
            return ReadFileTags(path, tags, TagReadBudgetMs, problem);
        });
        return sync.Run({Root()});
    });
    EXPECT_EQ(Streams(), (QStringList{"a/b/c/1.mp3", "a/b/c/2.mp3"}));
    EXPECT_EQ(State.Status(), "Синхронизация прервана");
    EXPECT_EQ(DB->GetSettingStr("LocalFilesSynchLastCheck"), "");
}

// The artist "Famous" already exists with an mbid, awaiting_mbid 2 and a Download row for that
// mbid. Its new file is attached to it and awaiting_mbid stays 2. "Plain" is created with
// awaiting_mbid 1, and only "Plain" is reported to the views as added.
TEST_F(LocalFilesTest, FilesOfAnArtistStillDownloadingArriveAndTheRunIsComplete)
{
    State.SynchClick(true);
    Exec("INSERT INTO Artist (id, name, mbid, awaiting_mbid) VALUES (1, 'Famous', 'mb-famous', 2);"
         "INSERT INTO Download (id_type, value) VALUES (3, 'mb-famous')");
    WriteAudioFile(File("new.mp3"), "Famous", "Hit");
    WriteAudioFile(File("plain.mp3"), "Plain", "Song");
    EXPECT_TRUE(RunSourceStep(State, false, [&](TStatusReporter &status) {
        return TLocalFilesSync(Context(), State, status).Run({Root()});
    }));
    EXPECT_EQ(Streams(), (QStringList{"new.mp3", "plain.mp3"}));
    EXPECT_EQ(Scalar("SELECT group_concat(name || ' ' || awaiting_mbid, ', ') FROM (SELECT * FROM Artist ORDER BY id)").toString(),
              "Famous 2, Plain 1");
    EXPECT_EQ(DB->GetSettingStr("LocalFilesSynchLastCheck"), "2026-01-15");
    EXPECT_EQ(Views.Calls(), QStringList{"ArtistsAdded Plain*"});
}

// A file whose reader answers Unreadable does not fail the run. The other file still comes in, the
// last-check date is not written, and the state is due again within an hour. Once the file reads,
// the next run imports it and writes the date.
TEST_F(LocalFilesTest, AFileThatCannotBeReadNowMakesTheRunIncompleteAndIsTriedOnTheNextPass)
{
    State.SynchClick(true);
    WriteAudioFile(File("fine.mp3"), "A", "Fine");
    WriteAudioFile(File("busy.mp3"), "A", "Busy");
    bool busy = true;
    // busy is captured by reference, so setting it to false changes what the hook does in the
    // second run.
    const auto run = [&] {
        return RunSourceStep(State, false, [&](TStatusReporter &status) {
            return TLocalFilesSync(Context(), State, status, [&](const QString &path, TFileTags &tags, QString *problem) {
                       if (busy && path.endsWith("busy.mp3")) {
                           *problem = "Input/output error";
                           return TTagRead::Unreadable;
                       }
                       return ReadFileTags(path, tags, TagReadBudgetMs, problem);
                   })
                .Run({Root()});
        });
    };
    EXPECT_TRUE(run());
    EXPECT_EQ(Streams(), QStringList{"fine.mp3"});
    EXPECT_EQ(DB->GetSettingStr("LocalFilesSynchLastCheck"), "");
    EXPECT_TRUE(State.Due(ManualClock.Now().addSecs(3600)));
    EXPECT_TRUE(Log().contains("LocalFiles synchronization audios skip " + File("busy.mp3") + ": Input/output error; tried again on the next pass"));
    busy = false;
    EXPECT_TRUE(run());
    EXPECT_EQ(Streams(), (QStringList{"busy.mp3", "fine.mp3"}));
    EXPECT_EQ(DB->GetSettingStr("LocalFilesSynchLastCheck"), "2026-01-15");
}

// The worker thread runs the step, and its reader hook blocks on big.mp3 for up to 30 s. Meanwhile
// the test thread checks from a second connection that the ten files read before it are already
// committed and that this connection can write. Stop is then pressed, and the hook is released.
TEST_F(LocalFilesTest, AFileThatTakesLongToReadHoldsNeitherTheLibraryNorWhatWasReadBeforeIt)
{
    // The numbers are padded to two digits ("a01" to "a10"), so all ten names sort before
    // "big.mp3".
    for (int i = 1; i <= 10; ++i)
        WriteAudioFile(File(QStringLiteral("a%1.mp3").arg(i, 2, 10, QLatin1Char('0'))), "Band", QStringLiteral("Song %1").arg(i));
    WriteAudioFile(File("big.mp3"), "Band", "Big");
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    // Work handed back from the worker thread runs during the processEvents calls of the polling
    // loop below.
    TWorkerThreads worker(&State); // its hand-backs are served while the test waits
    TSyncContext context = Context();
    worker.Start([&] {
        RunSourceStep(State, true, [&](TStatusReporter &status) {
            TLocalFilesSync sync(context, State, status, [&](const QString &path, TFileTags &tags, QString *problem) {
                if (path.endsWith("big.mp3")) {
                    std::unique_lock lock(mutex);
                    changed.wait_for(lock, std::chrono::seconds(30), [&] { return release; });
                }
                return ReadFileTags(path, tags, TagReadBudgetMs, problem);
            });
            return sync.Run({Root()});
        });
    });
    // While big.mp3 is read: the ten files before it are committed, and another writer gets in at once.
    TSqlConnection other("other", DB->DatabasePath());
    bool committed = false;
    bool wrote = false;
    QElapsedTimer timer;
    timer.start();
    // Polls for up to 10 s. Each pass runs pending events for 20 ms, then counts the rows and
    // tries a write.
    while (!(committed && wrote) && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        TSqlQuery count(other, "count", "SELECT count(*) AS n FROM TrackSources");
        committed = count.Exec().Value("n").toInt() == 10;
        try {
            // If the write throws, the exception is swallowed and the loop tries again on its next
            // pass.
            other.ExecDirect("INSERT INTO Settings (key, value) VALUES ('probe', 1); DELETE FROM Settings WHERE key = 'probe'");
            // A write counts only once all ten rows are visible, that is, only while big.mp3 is
            // still held.
            wrote = committed;
        } catch (const std::exception &) {
        }
    }
    // Stop is pressed before the hook is released, so the run ends once big.mp3 is done. release
    // is set under the mutex so that the waiting predicate sees it.
    State.StopButtonClick();
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    ASSERT_TRUE(worker.WaitIdle(20000));
    EXPECT_TRUE(committed);
    EXPECT_TRUE(wrote);
    // Stopped: what was read stays.
    EXPECT_GE(Count("TrackSources"), 10);
    EXPECT_EQ(State.Status(), "Синхронизация прервана");
}

// A FIFO, a link to /dev/zero and a 2 GiB sparse file, all named ".mp3", must each give NotAudio
// with a 300 ms budget. Each read runs on a detached thread and the test waits up to 20 s for it.
// The promise is held in a shared_ptr, so a thread that hangs can outlive the loop pass.
TEST(TagReaderTest, PipesDevicesAndHugeFilesThatAreNoAudioEndAtOnce)
{
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath("pipe"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(dir.filePath("pipe"), dir.filePath("pipe.mp3")));
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("zero.mp3")));
    // 2 GB of nothing, named as an MP3 (sparse: no disk space).
    {
        QFile sparse(dir.filePath("sparse.mp3"));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        // 2LL * 1024 * 1024 * 1024 is 2147483648 bytes. The long long literal keeps the product
        // from overflowing int.
        ASSERT_TRUE(sparse.resize(2LL * 1024 * 1024 * 1024));
    }
    for (const char *name : {"pipe.mp3", "zero.mp3", "sparse.mp3"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString::fromLatin1(name));
        auto done = std::make_shared<std::promise<TTagRead>>();
        std::future<TTagRead> result = done->get_future();
        std::thread([path, done] {
            TFileTags tags;
            done->set_value(ReadFileTags(path, tags, 300));
        }).detach();
        const bool ended = result.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        EXPECT_TRUE(ended);
        if (ended) {
            EXPECT_EQ(result.get(), TTagRead::NotAudio);
        } else if (QString::fromLatin1(name) == u"pipe.mp3") {
            // A writer lets the stuck reader go.
            const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    }
}

// The track-number tag is stored as the tag writes it, except that "3/12" keeps only "3"; "A1"
// stays "A1" and a missing number stays empty. A name that is not valid UTF-8 is stored so that
// EncodeFileName gives back its exact bytes, and the second run knows the file by that name.
TEST_F(LocalFilesTest, NamesThatAreNotUtf8AndTrackNumbersAsTheTagWritesThem)
{
    WriteAudioFile(File("side.flac"), "Band", "Vinyl");
    WriteAudioFile(File("of12.mp3"), "Band", "Third");
    WriteAudioFile(File("latin1.mp3"), "Band", "Old Name");
    // Rewrites TRACKNUMBER through TagLib's property map and saves it to the file before the run
    // reads it.
    for (const auto &[name, number] : {std::pair{"side.flac", "A1"}, std::pair{"of12.mp3", "3/12"}}) {
        TagLib::FileRef file(QFile::encodeName(File(name)).constData());
        TagLib::PropertyMap tags = file.file()->properties();
        tags["TRACKNUMBER"] = TagLib::StringList(TagLib::String(number));
        file.file()->setProperties(tags);
        file.save();
    }
    // "café.mp3" written in Latin-1 by another system.
    const QByteArray raw = QFile::encodeName(Root()) + "/caf\xe9.mp3";
    ASSERT_EQ(::rename(QFile::encodeName(File("latin1.mp3")).constData(), raw.constData()), 0);
    Run();
    // Sorted by title. "Old Name " ends in a space because its number is empty.
    EXPECT_EQ(Scalar("SELECT group_concat(title || ' ' || number, ', ') FROM (SELECT * FROM Track ORDER BY title)").toString(),
              "Old Name , Third 3, Vinyl A1");
    const QString stored = Scalar("SELECT stream FROM TrackSources WHERE source_name = 'Band - Old Name'").toString();
    EXPECT_EQ(EncodeFileName(stored), raw);
    // A second run knows it by that name.
    Run();
    EXPECT_EQ(Count("TrackSources"), 3);
    ::unlink(raw.constData());
}

// Four files are imported, then 2.mp3 gets a playlist entry and a second, non-file source "yt-id".
// Next, 1.mp3 and 2.mp3 are deleted, 5.mp3 is added, folder b is removed whole, and disk/4.mp3 is
// deleted so that "disk" lists nothing. A source outside the root is also added.
TEST_F(LocalFilesTest, AFileGoneSinceTheLastRunLeavesTheLibraryUnlessItsFolderMayBeAnAbsentDisk)
{
    WriteAudioFile(File("a/1.mp3"), "Band", "One", "A");
    WriteAudioFile(File("a/2.mp3"), "Band", "Two", "A");
    WriteAudioFile(File("b/c/3.mp3"), "Band", "Three", "C");
    WriteAudioFile(File("disk/4.mp3"), "Band", "Four", "D");
    Run();
    ASSERT_EQ(Streams().size(), 4);
    const int favourite = Scalar("SELECT id_track FROM TrackSources WHERE stream LIKE '%/2.mp3'").toInt();
    Exec(QStringLiteral("INSERT INTO PlaylistTrack (id_playlist, id_track, title, artist) VALUES (1, %1, 'Two', 'Band');"
                        "INSERT INTO TrackSources (id_track, source_name, id_source_from, stream) VALUES (%1, 'Band - Two', 0, 'yt-id')")
             .arg(favourite));
    // While the program was closed: a file deleted, a folder deleted whole, and a disk's mount point
    // that lists nothing (unmounted, perhaps); a file outside the chosen folder is none of the run's business.
    ASSERT_TRUE(QFile::remove(File("a/1.mp3")));
    ASSERT_TRUE(QFile::remove(File("a/2.mp3")));
    WriteAudioFile(File("a/5.mp3"), "Band", "Five", "A");
    ASSERT_TRUE(QDir(File("b")).removeRecursively());
    ASSERT_TRUE(QFile::remove(File("disk/4.mp3")));
    Exec(QStringLiteral("INSERT INTO TrackSources (id_track, source_name, id_source_from, stream) VALUES (%1, 'x', 7, '/elsewhere/gone.mp3')")
             .arg(favourite));

    Run();
    // The LIKE condition keeps only sources under the root. disk/4.mp3 stays because its folder is
    // empty, while the three files of the other folders leave; that gives the count of 3 in the
    // log.
    EXPECT_EQ(Streams("stream LIKE '" + Root() + "/%'"), (QStringList{"a/5.mp3", "disk/4.mp3"}));
    EXPECT_EQ(Count("TrackSources", "stream = '/elsewhere/gone.mp3' OR stream = 'yt-id'"), 2);
    // The favourite and its pinned source stay; the tracks and album of the deleted folder go.
    EXPECT_EQ(Scalar("SELECT group_concat(title, ', ') FROM (SELECT title FROM Track ORDER BY title)").toString(), "Five, Four, Two");
    // Album C goes with folder b. Album A stays, since it holds both the new track Five and the
    // kept track Two.
    EXPECT_EQ(Scalar("SELECT group_concat(title, ', ') FROM (SELECT title FROM Album ORDER BY title)").toString(), "A, D");
    EXPECT_TRUE(Log().contains("LocalFiles synchronization audios: 3 files gone"));
}
