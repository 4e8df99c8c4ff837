/*
 * Tests TTrackImport against the fixture's fresh database. The tests cover matching imported items
 * to existing tracks by artist and title in any letter case, Latin or Cyrillic, with one source
 * per recording, and building artist, album, release and track rows from tags when no title
 * matches. They also check that only new named artists are marked as awaiting identification and
 * queued for download, and that missing or anonymous names map to defaults. Most tests also check
 * that the MusicBrainz fake received no search, and the last one shows two threads adding the same
 * artist make one row.
 */
#include "SyncTestSupport.h"

#include "sync/TrackImport.h"
#include "sync/WorkerThreads.h"

#include <condition_variable>

namespace {

class TrackImportTest : public TSyncFixture {
protected:
    // Album, number, date and length are fixed, so tests vary only artist, title and stream and
    // can recognise the tag-built rows.
    TImportItem Item(const QString &artist, const QString &title, const QString &stream)
    {
        TImportItem item;
        item.Artist = artist;
        item.Title = title;
        item.Album = QStringLiteral("From Tags");
        item.Number = QStringLiteral("3");
        item.Date = QStringLiteral("2001");
        item.Time = 200;
        item.Stream = stream;
        return item;
    }

    // Lists the download queue as "id_type:value" in insertion order, e.g. "0:1".
    QStringList Queue()
    {
        QStringList items;
        TSqlQuery q(DB->Connection(TDbRole::Main), "q", "SELECT id_type, value FROM Download ORDER BY id");
        q.Exec();
        for (const QVariantList &row : q.Rows().Data)
            items.append(row[0].toString() + u':' + row[1].toString());
        return items;
    }
};

} // namespace

// Tracks 1 and 2 share recording r1, track 3 ("song") is r2, and track 4 has another title, so
// each spelling of Song should match tracks 1–3 but add only one source for each of r1 and r2.
TEST_F(TrackImportTest, KnownTrackInAnyLetterCaseGetsOneSourcePerRecordingWithoutAskingTheService)
{
    Exec(R"SQL(
INSERT INTO Artist (id, name, mbid) VALUES (1, 'The Band', 'a-band');
INSERT INTO Album (id, id_artist, title, id_type, mbid_group) VALUES (1, 1, 'Album', 1, 'g1');
INSERT INTO AlbumRelease (id, id_album, title) VALUES (1, 1, 'Album'), (2, 1, 'Album (remaster)');
INSERT INTO Track (id, id_album_release, number, title, recording_mbid) VALUES
  (1, 1, '1', 'Song', 'r1'), (2, 2, '1', 'SONG', 'r1'), (3, 1, '2', 'song', 'r2'), (4, 2, '2', 'Other', 'r3');
)SQL");
    const struct {
        const char *Artist;
        const char *Title;
        const char *Stream;
    } cases[] = {{"The Band", "Song", "/m/1.mp3"}, {"the band", "sOnG", "/m/2.mp3"}, {"THE BAND", "SONG", "/m/3.mp3"}};
    TTrackImport import(Context());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Title);
        import.ImportTrack(Item(c.Artist, c.Title, c.Stream));
        // r1 (two tracks, one recording) and r2 each get the stream once.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT group_concat(DISTINCT recording_mbid) FROM Track, TrackSources "
                                         "WHERE Track.id = id_track AND stream = '%1'").arg(c.Stream)).toString(),
                  "r1,r2");
        // Two rows per stream: one for r1 and one for r2, not three for three matching tracks.
        EXPECT_EQ(Count("TrackSources", QStringLiteral("stream = '%1'").arg(c.Stream)), 2);
    }
    // Offered again, the stream is already a source of both recordings.
    import.ImportTrack(Item("The Band", "Song", "/m/1.mp3"));
    // Three streams times two recordings; offering the first stream again adds nothing.
    EXPECT_EQ(Count("TrackSources"), 6);
    EXPECT_TRUE(MusicBrainz.Searches().isEmpty());
}

// Case-insensitive matching has to work beyond ASCII: "КИНО" and "ГРУППА КРОВИ" must find the
// stored mixed-case names.
TEST_F(TrackImportTest, KnownCyrillicTrackInAnyLetterCaseIsFoundToo)
{
    Exec(R"SQL(
INSERT INTO Artist (id, name, mbid) VALUES (1, 'Кино', 'a-kino');
INSERT INTO Album (id, id_artist, title, id_type, mbid_group) VALUES (1, 1, 'Звезда по имени Солнце', 1, 'g1');
INSERT INTO AlbumRelease (id, id_album, title) VALUES (1, 1, 'Звезда по имени Солнце');
INSERT INTO Track (id, id_album_release, number, title, recording_mbid) VALUES (1, 1, '1', 'Группа крови', 'r1');
)SQL");
    TTrackImport import(Context());
    import.ImportTrack(Item("КИНО", "ГРУППА КРОВИ", "/m/кино.mp3"));
    EXPECT_EQ(Count("TrackSources", QStringLiteral("stream = '/m/кино.mp3' AND id_track = 1")), 1);
    EXPECT_TRUE(MusicBrainz.Searches().isEmpty());
}

TEST_F(TrackImportTest, ANewArtistsFilesArriveByTheirTagsAtOnceAndTheArtistWaitsForItsIdentification)
{
    TTrackImport import(Context());
    import.ImportTrack(Item("Band X", "Song", "/m/x.mp3"));
    // The album, release and track come from the item's tags with type 1 and no group id; the
    // source is named "artist - title" and gets kind 7 when the item sets none.
    EXPECT_EQ(Scalar("SELECT Album.title || '|' || Album.date || '|' || id_type || '|' || ifnull(mbid_group, '-') || '|' || "
                     "AlbumRelease.title || '|' || number || '|' || Track.title || '|' || time || '|' || source_name || '|' || "
                     "id_source_from || '|' || ifnull(stream_browse, '-') "
                     "FROM Album, AlbumRelease, Track, TrackSources WHERE AlbumRelease.id_album = Album.id AND "
                     "Track.id_album_release = AlbumRelease.id AND TrackSources.id_track = Track.id")
                  .toString(),
              "From Tags|2001|1|-|From Tags|3|Song|200|Band X - Song|7|-");
    // No mbid yet and awaiting_mbid set to 1.
    EXPECT_EQ(Scalar("SELECT ifnull(mbid, '-') || ' ' || awaiting_mbid FROM Artist WHERE name = 'Band X'").toString(), "- 1");
    EXPECT_EQ(Queue(), QStringList{"0:1"});
    // Its tile shows the downloading mark while it waits.
    EXPECT_EQ(Views.Calls(), QStringList{"ArtistsAdded Band X*"});
    EXPECT_TRUE(Log().contains("Artist Band X [] add in DB"));
    EXPECT_TRUE(MusicBrainz.Searches().isEmpty());
}

TEST_F(TrackImportTest, TwoSpellingsOfOneNameAreOneArtistAndAnonymousNamesNeverWait)
{
    TTrackImport import(Context());
    import.ImportTrack(Item("Кино", "Группа крови", "/m/1.mp3"));
    import.ImportTrack(Item("КИНО", "Звезда по имени Солнце", "/m/2.mp3"));
    import.ImportTrack(Item("кино", "Кукушка", "/m/3.mp3"));
    import.ImportTrack(Item("Various Artists", "Compilation Song", "/m/4.mp3"));
    import.ImportTrack(Item("VARIOUS ARTISTS", "Other Song", "/m/5.mp3"));
    import.ImportTrack(Item("", "No Artist", "/m/6.mp3"));
    // The three spellings make one artist under the first spelling with three tracks; the
    // anonymous name is one artist that never waits, and an empty name maps to the default name.
    EXPECT_EQ(Scalar("SELECT group_concat(name || ' ' || awaiting_mbid || ' ' || tracks, ', ') FROM (SELECT name, awaiting_mbid, "
                     "(SELECT count(*) FROM Album, AlbumRelease, Track WHERE Album.id_artist = Artist.id AND AlbumRelease.id_album = Album.id "
                     "AND Track.id_album_release = AlbumRelease.id) AS tracks FROM Artist ORDER BY id)")
                  .toString(),
              "Кино 1 3, Various Artists 0 2, Неизвесный исполнитель 0 1");
    EXPECT_EQ(Count("TrackSources"), 6);
}

TEST_F(TrackImportTest, AFileOfAnIdentifiedArtistCostsNoRequest)
{
    Exec(R"SQL(
INSERT INTO Artist (id, name, mbid) VALUES (1, 'Band Z', 'mb-z');
INSERT INTO Album (id, id_artist, title, id_type, mbid_group) VALUES (1, 1, 'Z', 1, 'gz');
INSERT INTO AlbumRelease (id, id_album, title) VALUES (1, 1, 'Z');
INSERT INTO Track (id, id_album_release, number, title, recording_mbid) VALUES (1, 1, '1', 'Known Song', 'rec-known');
)SQL");
    TTrackImport import(Context());
    // A title of its discography: a source of that track.
    import.ImportTrack(Item("band z", "KNOWN SONG", "/m/known.mp3"));
    EXPECT_EQ(Count("TrackSources", "stream = '/m/known.mp3' AND id_track = 1"), 1);
    // A title it lacks (a single, a live take): by its tags under that artist.
    import.ImportTrack(Item("Band Z", "Live Take", "/m/live.mp3"));
    // The unmatched title goes into a new album of artist 1 with no group id.
    EXPECT_EQ(Scalar("SELECT Album.id_artist || ' ' || ifnull(Album.mbid_group, '-') FROM Album, AlbumRelease, Track, TrackSources "
                     "WHERE AlbumRelease.id_album = Album.id AND Track.id_album_release = AlbumRelease.id AND TrackSources.id_track = Track.id "
                     "AND stream = '/m/live.mp3'")
                  .toString(),
              "1 -");
    EXPECT_EQ(Count("Artist"), 1);
    // An identified artist is never marked as awaiting or queued.
    EXPECT_EQ(Scalar("SELECT awaiting_mbid FROM Artist").toInt(), 0);
    EXPECT_TRUE(Queue().isEmpty());
    EXPECT_TRUE(MusicBrainz.Searches().isEmpty());
}

TEST_F(TrackImportTest, DefaultsNegativeLengthAndASecondStreamOfTheSameTrack)
{
    TImportItem item;
    // An empty item with a negative length: every name takes its default and the length is stored
    // as 0.
    item.Time = -5;
    item.Stream = "1_2";
    item.SourceKind = 2;
    TTrackImport import(Context());
    import.ImportTrack(item);
    // The second item differs only in stream and album tag; both sources get the default names and
    // kind 2.
    item.Stream = "1_3";
    item.Album = "Other album tag";
    import.ImportTrack(item);
    EXPECT_EQ(Scalar("SELECT Artist.name || '|' || Album.title || '|' || Track.title || '|' || time FROM Artist, Album, "
                     "AlbumRelease, Track WHERE Album.id_artist = Artist.id AND AlbumRelease.id_album = Album.id AND "
                     "Track.id_album_release = AlbumRelease.id")
                  .toString(),
              "Неизвесный исполнитель|Неизвесный альбом|Без названия|0");
    EXPECT_EQ(Scalar("SELECT group_concat(stream || ' ' || source_name || ' ' || id_source_from, ';') FROM TrackSources").toString(),
              "1_2 Неизвесный исполнитель - Без названия 2;1_3 Неизвесный исполнитель - Без названия 2");
    EXPECT_TRUE(MusicBrainz.Searches().isEmpty());
}

TEST_F(TrackImportTest, TwoThreadsAddingTheSameArtistAddItOnce)
{
    // Another connection holds the write lock, so each insert waits in the lock retry; the retry's
    // pause lets the second thread catch up with the first (when it can) before the lock goes.
    TSqlConnection blocker("blocker", DB->DatabasePath());
    // BEGIN IMMEDIATE takes the write lock at once, so both threads' inserts hit the lock retry.
    blocker.ExecDirect("BEGIN IMMEDIATE");
    std::mutex mutex;
    std::condition_variable changed;
    int waiting = 0;
    bool released = false;
    ManualClock.OnSleep = [&](qint64 ms) {
        // Only the 5000 ms retry pause is intercepted; other sleeps pass straight through.
        if (ms != 5000)
            return;
        std::unique_lock lock(mutex);
        ++waiting;
        changed.notify_all();
        // Each waiting thread counts itself and waits up to 500 ms of real time for the other, so
        // both are usually inside the retry at once.
        changed.wait_for(lock, std::chrono::milliseconds(500), [&] { return waiting >= 2; });
        // The first thread through commits the blocker; the flag keeps the second from committing
        // again.
        if (!released) {
            released = true;
            blocker.ExecDirect("COMMIT");
        }
    };
    TSyncContext context = Context();
    context.Ui = nullptr;
    TWorkerThreads threads;
    for (int t = 0; t < 2; ++t)
        threads.Start([context] { TTrackImport(context).FindOrAddArtist(QString(), "Twin"); });
    // Waits up to 20 s for both workers to finish.
    ASSERT_TRUE(threads.WaitIdle(20000));
    // Cleared before the locals the hook captures by reference go out of scope.
    ManualClock.OnSleep = nullptr;
    EXPECT_EQ(Count("Artist", "name = 'Twin'"), 1);
    // One artist row and one queued download, despite two racing adds.
    EXPECT_EQ(Count("Download"), 1);
}
