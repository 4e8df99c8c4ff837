/*
 * Tests that reconciling an identified artist moves the files and playlist entries of tag-imported
 * tracks onto the matching tracks of its discography, and drops what that move empties. The
 * fixture seeds one artist whose discography albums carry recording MBIDs, beside albums imported
 * by tags. Most tests call TTrackReconcile::ReconcileArtist on the sync connection and read the
 * outcome back with SQL. One runs a child process of this same binary and kills it in the middle
 * of a reconcile. The last imports tracks by tags and waits for the identification and the
 * download queue.
 */
#include "SyncTestSupport.h"

#include "sync/ArtistIdentification.h"
#include "sync/DownloadQueue.h"
#include "sync/TrackImport.h"
#include "sync/TrackReconcile.h"

#include <QCoreApplication>
#include <QProcess>
#include <csignal>
#include <sqlite3.h>

namespace {

class ReconcileTest : public TSyncFixture {
protected:
    // Кино, identified, with two albums of its discography (one title on both, at two lengths) and three
    // tracks imported by their tags: two that match, one that does not.
    void FillLibrary()
    {
        // Tracks 1 to 3 belong to the discography and carry recording MBIDs; 10 to 12 came from
        // tags. Track 10 matches two takes by folded title (285 s and 330 s), track 11 matches
        // only track 2, and 12 matches nothing. Track 10 owns two streams, and /m/night.mp3 sits
        // on both 11 and 2, so the move must not leave it twice. title_folded is filled after the
        // inserts so both halves are folded the same way.
        Exec(R"SQL(
INSERT INTO Artist (id, name, mbid, awaiting_mbid) VALUES (1, 'Кино', 'mb-kino', 2);
INSERT INTO Album (id, id_artist, title, id_type, mbid_group) VALUES (1, 1, 'Группа крови', 1, 'g-blood'), (2, 1, 'Live', 1, 'g-live');
INSERT INTO AlbumRelease (id, id_album, title) VALUES (1, 1, 'Группа крови'), (2, 2, 'Live');
INSERT INTO Track (id, id_album_release, number, title, time, recording_mbid) VALUES
  (1, 1, '1', 'Группа крови', 285, 'rec-blood'), (2, 1, '2', 'Спокойная ночь', 360, 'rec-night'),
  (3, 2, '1', 'Группа крови', 330, 'rec-blood-live');
INSERT INTO Album (id, id_artist, title, id_type) VALUES (3, 1, 'Сборник', 1), (4, 1, 'Demo', 1);
INSERT INTO AlbumRelease (id, id_album, title) VALUES (3, 3, 'Сборник'), (4, 4, 'Demo');
INSERT INTO Track (id, id_album_release, number, title, time) VALUES
  (10, 3, '1', 'ГРУППА КРОВИ', 290), (11, 3, '2', 'спокойная ночь', 0), (12, 4, '1', 'Демо', 100);
UPDATE Track SET title_folded = tl_fold(title);
INSERT INTO TrackSources (id_track, source_name, id_source_from, stream) VALUES
  (10, 'Кино - ГРУППА КРОВИ', 7, '/m/blood.mp3'), (10, 'Кино - ГРУППА КРОВИ', 0, 'yt-pinned'),
  (11, 'Кино - спокойная ночь', 7, '/m/night.mp3'), (2, 'Кино - Спокойная ночь', 7, '/m/night.mp3'),
  (12, 'Кино - Демо', 7, '/m/demo.mp3');
INSERT INTO Playlist (id, name) VALUES (2, 'Вечер');
INSERT INTO PlaylistTrack (id, id_playlist, id_track, title, artist) VALUES
  (1, 1, 10, 'ГРУППА КРОВИ', 'Кино'), (2, 2, 11, 'спокойная ночь', 'Кино'), (3, 2, 12, 'Демо', 'Кино');
)SQL");
    }
    // Where each stream and playlist entry is: "stream>track" and "entry>track".
    QString Places()
    {
        // Stream rows and playlist entries are merged and sorted as text, so the string does not
        // depend on the order the reconcile wrote them. An entry with no track shows NULL, and one
        // with a recording MBID gets it after a colon.
        return Scalar("SELECT group_concat(p, ' ') FROM (SELECT stream || '>' || id_track AS p FROM TrackSources "
                      "UNION ALL SELECT 'entry' || id || '>' || ifnull(id_track, 'NULL') || ifnull(':' || mbid_track, '') FROM PlaylistTrack "
                      "ORDER BY 1)")
            .toString();
    }
};

} // namespace

TEST_F(ReconcileTest, SourcesPlaylistAndFavouritesEntriesMoveAndTheEmptiedAlbumGoes)
{
    FillLibrary();
    // Tracks 10 and 11 find a place and 12 does not, hence 2.
    EXPECT_EQ(TTrackReconcile(DB->Connection(TDbRole::Sync)).ReconcileArtist(1), 2);
    // 290 s is nearest the album take; the file already on "Спокойная ночь" stays there once.
    EXPECT_EQ(Places(), "/m/blood.mp3>1 /m/demo.mp3>12 /m/night.mp3>2 entry1>1:rec-blood entry2>2:rec-night entry3>12 yt-pinned>1");
    // Album 3 lost both its tracks and is gone; album 4 still holds track 12.
    EXPECT_EQ(Scalar("SELECT group_concat(id) FROM (SELECT id FROM Album ORDER BY id)").toString(), "1,2,4");
    EXPECT_EQ(Scalar("SELECT group_concat(id) FROM (SELECT id FROM Track ORDER BY id)").toString(), "1,2,3,12");
    EXPECT_EQ(Scalar("SELECT awaiting_mbid FROM Artist").toInt(), 0);
    EXPECT_TRUE(Log().contains("Artist[1] 2 of 3 tracks of its files matched to its discography")) << Log().join('\n').toStdString();
    // Again: nothing more to move.
    EXPECT_EQ(TTrackReconcile(DB->Connection(TDbRole::Sync)).ReconcileArtist(1), 0);
}

TEST_F(ReconcileTest, AmongTracksOfOneTitleTheNearestLengthWins)
{
    // Each case sets the length of track 10 and names the take its stream should land on: 285 s is
    // the album take and 330 s the live one. For 307 s the distances are 22 and 23, so the album
    // take wins by one second; for 0 s they are 285 and 330.
    const struct {
        int Time;
        int Track;
    } cases[] = {{290, 1}, {320, 3}, {400, 3}, {0, 1}, {307, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Time);
        // Clears what the previous case left so FillLibrary's fixed ids can be inserted again;
        // playlist 1 is not made by FillLibrary, so only playlist 2 is removed.
        Exec("DELETE FROM Artist; DELETE FROM PlaylistTrack; DELETE FROM Playlist WHERE id = 2;");
        FillLibrary();
        Exec(QStringLiteral("UPDATE Track SET time = %1 WHERE id = 10").arg(c.Time));
        TTrackReconcile(DB->Connection(TDbRole::Sync)).ReconcileArtist(1);
        EXPECT_EQ(Scalar("SELECT id_track FROM TrackSources WHERE stream = '/m/blood.mp3'").toInt(), c.Track);
    }
}

// Run by the test below in a process of its own, which the reconcile's first track deletion kills.
TEST(ReconcileKillChild, KilledAfterItsFirstMove)
{
    // Only the parent test sets this path, so a plain run of the suite skips this test.
    const QString path = qEnvironmentVariable("TUNELARK_RECONCILE_KILL_DB");
    if (path.isEmpty())
        GTEST_SKIP() << "started by ReconcileTest.AKillInTheMiddleLeavesEveryFileInOnePlace";
    TSqlConnection connection("Kill", path);
    connection.Open();
    // The registered function sends SIGKILL to this process, which dies at once with no chance to
    // commit or roll back.
    sqlite3_create_function(connection.Handle(), "tl_die", 0, SQLITE_UTF8, nullptr,
                            [](sqlite3_context *, int, sqlite3_value **) { ::raise(SIGKILL); }, nullptr, nullptr);
    // A TEMP trigger exists only on this connection, so the kill comes at the first Track deletion
    // this reconcile makes and touches no other process.
    connection.ExecDirect("CREATE TEMP TRIGGER die AFTER DELETE ON main.Track BEGIN SELECT tl_die(); END");
    TTrackReconcile(connection).ReconcileArtist(1);
    FAIL() << "the reconcile was not killed";
}

TEST_F(ReconcileTest, AKillInTheMiddleLeavesEveryFileInOnePlace)
{
    FillLibrary();
    const QString before = Places();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TUNELARK_RECONCILE_KILL_DB", DB->DatabasePath());
    child.setProcessEnvironment(env);
    // Runs this same test binary, filtered to the child test alone.
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ReconcileKillChild.*"});
    ASSERT_TRUE(child.waitForFinished(30000));
    // A normal exit would mean the trigger never fired; the child's output is shown in that case.
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
    // Killed with the first file moved in its transaction: nothing of it landed.
    EXPECT_EQ(Places(), before);
    EXPECT_EQ(Count("Track"), 6);
    EXPECT_EQ(TTrackReconcile(DB->Connection(TDbRole::Sync)).ReconcileArtist(1), 2);
    // After the second run, four distinct streams sit in four rows: each file is in exactly one
    // place, none lost or duplicated.
    EXPECT_EQ(Scalar("SELECT count(DISTINCT stream) || ' ' || count(*) FROM TrackSources").toString(), "4 4");
}

TEST_F(ReconcileTest, TheFilesAreMatchedAsSoonAsTheDiscographyArrives)
{
    // Last.fm answers that the artist is unknown, so only the MusicBrainz fake identifies it.
    Fake.Fixture("GET", "/2.0/", "lastfm/error-6-artist-not-found.json", {{"method", "artist.getinfo"}});
    MusicBrainz.Recording("Song 1", "Artist A", {"rec-1", "Song 1", "mb-a", "Artist A"});
    MusicBrainz.Discography("mb-a", {{"g-1", "First", "2000"}});
    // The release holds rec-1 and rec-2; the imported titles 'Song 1' and 'song 2' match them, and
    // 'Bonus' matches neither.
    MusicBrainz.Releases("g-1", {{"rel-1", "First", "2000", {{{"rec-1", "Song 1", 180000}, {"rec-2", "Song 2", 200000}}}}});
    TSyncContext context = Context();
    TDownloadQueue queue(context);
    context.Queue = &queue;
    TArtistIdentification identification(context);
    context.Identification = &identification;
    for (const char *title : {"Song 1", "song 2", "Bonus"}) {
        TImportItem item;
        item.Artist = "Artist A";
        item.Title = title;
        item.Album = "From Tags";
        item.Stream = QStringLiteral("/m/%1.mp3").arg(title);
        TTrackImport(context).ImportTrack(item);
    }
    // Both background workers must drain before the result is read; each wait is capped at 20
    // seconds.
    ASSERT_TRUE(identification.WaitIdle(20000));
    ASSERT_TRUE(queue.WaitIdle(20000));
    EXPECT_EQ(Scalar("SELECT group_concat(t, ', ') FROM (SELECT stream || ' ' || ifnull(recording_mbid, '-') AS t FROM TrackSources, Track "
                     "WHERE Track.id = TrackSources.id_track ORDER BY stream)")
                  .toString(),
              "/m/Bonus.mp3 -, /m/Song 1.mp3 rec-1, /m/song 2.mp3 rec-2");
    EXPECT_EQ(Scalar("SELECT awaiting_mbid FROM Artist").toInt(), 0);
    // One recording search serves the whole artist, not one search per imported track.
    EXPECT_EQ(MusicBrainz.Searches().size(), 1);
}
