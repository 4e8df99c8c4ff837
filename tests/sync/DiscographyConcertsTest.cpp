/*
 * Tests for the discography and concert passes against fake MusicBrainz and BandsInTown replies.
 * Each test seeds one artist named Band (id 1, MBID mb-band) and then checks the log lines, the
 * rows left in Album, Concert, Download and LastEvent, and the calls made on Views. LastEvent is
 * how a pass records its last run: the discography pass writes id_event 1 and the concert pass
 * writes id_event 2, both stamped with the fixture clock's day. A second run in the same week must
 * send no request at all.
 */
#include "SyncTestSupport.h"

#include "sync/ConcertSync.h"
#include "sync/DiscographySync.h"

#include <QFile>

namespace {

// One concert as the fake BandsInTown service reports it; only the id, the title and the venue's
// coordinates differ between events.
struct TEvent {
    int Id;
    const char *Title;
    double Lat;
    double Lng;
};

// Builds a BandsInTown events XML reply; the ticket URL repeats the id and the coordinates are
// printed with four decimals, the same format StoreConcert writes, so an unchanged event compares
// equal to its stored row.
QByteArray Events(const QList<TEvent> &events)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><events>";
    for (const TEvent &e : events) {
        xml += "<event><id>" + QByteArray::number(e.Id) + "</id><title>" + QByteArray(e.Title)
            + "</title><datetime>2026-03-01T19:00:00</datetime><formatted_location>Somewhere</formatted_location>"
              "<ticket_url>http://tickets/" + QByteArray::number(e.Id) + "</ticket_url><venue><name>Hall</name><latitude>"
            + QByteArray::number(e.Lat, 'f', 4) + "</latitude><longitude>" + QByteArray::number(e.Lng, 'f', 4)
            + "</longitude></venue></event>";
    }
    // An empty list still yields a well-formed, empty events document.
    return xml + "</events>";
}

// Every sample event has id 1, so a stored and a fetched event match by id; With gives them other
// ids. The tests treat Moscow and Zelenograd as inside the region and London as far away.
const TEvent Moscow{1, "Moscow", 55.7558, 37.6173};
const TEvent Zelenograd{1, "Zelenograd", 55.9825, 37.1814};
const TEvent London{1, "London", 51.4620, -0.1152};

// Takes the event by value, so the shared constants are left as they are.
TEvent With(TEvent e, int id)
{
    e.Id = id;
    return e;
}

class DiscographyConcertsTest : public TSyncFixture {
protected:
    // Every test here works on artist 1, whose MBID is the key of the fake MusicBrainz and
    // BandsInTown routes.
    DiscographyConcertsTest() { Exec("INSERT INTO Artist (id, name, mbid) VALUES (1, 'Band', 'mb-band')"); }

    // Returns the log lines that start with the prefix, with the prefix cut off, so expected lines
    // can leave out the service and artist tag.
    QStringList LogWith(const QString &prefix)
    {
        QStringList lines;
        for (const QString &line : Log()) {
            if (line.startsWith(prefix))
                lines.append(line.mid(prefix.size()));
        }
        return lines;
    }
    // Writes a concert row the way a previous pass would have, with an old sync date, so the next
    // pass compares against it. The title goes into the SQL unquoted, which the sample titles
    // allow.
    void StoreConcert(const TEvent &e)
    {
        Exec(QStringLiteral("INSERT INTO Concert (id_artist, id_concert, title, location, date, region_lat, region_lng, ticket_url, "
                            "sync_date) VALUES (1, %1, '%2', 'Somewhere', '2026-03-01T19:00:00', %3, %4, 'http://tickets/%1', '2026-01-01')")
                 .arg(e.Id)
                 .arg(e.Title)
                 .arg(e.Lat, 0, 'f', 4)
                 .arg(e.Lng, 0, 'f', 4));
    }
};

} // namespace

// Release groups are matched by MBID: g-a1 is renamed, g-boot is not official (the false flag) and
// is deleted, g-gone is missing from the reply and is deleted, and the album with no group id is
// left alone. The live group is never added.
TEST_F(DiscographyConcertsTest, DiscographyAddsEditsAndDeletesByTheReleaseGroups)
{
    Exec(R"SQL(
INSERT INTO Album (id, id_artist, title, date, id_type, mbid_group) VALUES
  (10, 1, 'Old Title', '2000', 1, 'g-a1'), (11, 1, 'Bootleg', '2001', 1, 'g-boot'), (12, 1, 'Old single', '1999', 2, 'g-s0'),
  (13, 1, 'Gone', '1998', 1, 'g-gone'), (14, 1, 'From files', '', 1, NULL);
INSERT INTO AlbumRelease (id, id_album, title) VALUES (10, 10, 'Old Title');
INSERT INTO Track (id, id_album_release, title) VALUES (10, 10, 'Kept');
)SQL");
    // Only EP and the two singles not yet stored are added, the newest single first, as the
    // expected log order shows. The existing "Old single" keeps its row.
    MusicBrainz.Discography("mb-band", {{"g-s0", "Old single", "1999", "Single"},
                                        {"g-a1", "First", "2000"},
                                        {"g-boot", "Bootleg", "2001", "Album", false},
                                        {"g-ep", "EP", "2002", "EP"},
                                        {"g-s1", "New single", "2003", "Single"},
                                        {"g-live", "Live", "2004", "Live"},
                                        {"g-s2", "Newest single", "2005", "Single"}});
    TDiscographySync sync(Context());
    sync.Run();
    // Edits come first, then additions, then deletions.
    EXPECT_EQ(LogWith("MusicBrainz Band[1] "),
              (QStringList{"edit album: First", "add new album: EP", "add new single: Newest single", "add new single: New single",
                           "delete album: Bootleg [g-boot]", "delete album: Gone [g-gone]"}));
    // New rows get the clock's day as sync_date; edited and kept rows leave it empty. Ids 15 to 17
    // follow the seeded 10 to 14.
    EXPECT_EQ(Scalar("SELECT group_concat(id || ' ' || title || ' ' || id_type || ' ' || ifnull(sync_date, '-'), ';') FROM Album "
                     "ORDER BY id")
                  .toString(),
              "10 First 1 -;12 Old single 2 -;14 From files 1 -;15 EP 3 2026-01-15;16 Newest single 2 2026-01-15;"
              "17 New single 2 2026-01-15");
    // Renaming an album keeps its releases and tracks.
    EXPECT_EQ(Count("Track", "id = 10"), 1);
    // Each added album is queued for download under its new id.
    EXPECT_EQ(Scalar("SELECT group_concat(id_type || ':' || value) FROM Download ORDER BY id").toString(), "1:15,1:16,1:17");
    EXPECT_EQ(Scalar("SELECT group_concat(id_artist || ' ' || id_event || ' ' || \"update\") FROM LastEvent").toString(), "1 1 2026-01-15");
    // One refresh and one balloon for the whole pass, however many albums arrived.
    EXPECT_EQ(Views.Calls(), (QStringList{"RefreshNewAlbums", "Balloon Новые альбомы"}));

    // Done for a week.
    const int requests = Fake.RequestCount();
    // The second run finds LastEvent fresh, so it sends no request and makes no view call.
    Views.Clear();
    TDiscographySync(Context()).Run();
    EXPECT_EQ(Fake.RequestCount(), requests);
    EXPECT_TRUE(Views.Calls().isEmpty());
}

// A reply that lists only a single is taken as no album list at all, so the stored album is not
// deleted even though its group is absent.
TEST_F(DiscographyConcertsTest, AReplyWithoutAlbumsDeletesNothing)
{
    Exec("INSERT INTO Album (id, id_artist, title, id_type, mbid_group) VALUES (10, 1, 'Kept', 1, 'g-kept')");
    // The unreadable date makes the artist due again.
    Exec("INSERT INTO LastEvent (id_artist, id_event, \"update\") VALUES (1, 1, 'not a date')");
    MusicBrainz.Discography("mb-band", {{"g-s9", "Single only", "2020", "Single"}});
    TDiscographySync(Context()).Run();
    EXPECT_EQ(Count("Album", "id = 10"), 1);
    // The new single is added next to the kept album.
    EXPECT_EQ(Count("Album"), 2);
    // The unreadable date made the artist due; its row is updated, not doubled.
    EXPECT_EQ(Scalar("SELECT group_concat(\"update\") FROM LastEvent").toString(), "2026-01-15");
}

// An album gone from the discography is deleted only when nothing of the user's points at its
// tracks. Until then its tracks stay and a "keep album" line is logged.
TEST_F(DiscographyConcertsTest, AnAlbumThatLeftTheDiscographyIsNotDeletedWithTheUsersThings)
{
    // The release group of "Merged" was merged into g-new (a new id for the same album); "Plain" went
    // with nothing of the user's on it; the user's favourites entry is on a track of "Merged Twice",
    // whose tracks are also on g-kept.
    Exec(R"SQL(
INSERT INTO Album (id, id_artist, title, date, id_type, mbid_group) VALUES
  (10, 1, 'Merged', '2000', 1, 'g-old'), (11, 1, 'Plain', '2001', 1, 'g-plain'),
  (12, 1, 'Merged Twice', '2002', 1, 'g-old2'), (13, 1, 'Kept', '2003', 1, 'g-kept');
INSERT INTO AlbumRelease (id, id_album, title) VALUES (10, 10, 'Merged'), (11, 11, 'Plain'), (12, 12, 'Merged Twice'), (13, 13, 'Kept');
INSERT INTO Track (id, id_album_release, number, title, time, recording_mbid) VALUES
  (10, 10, '1', 'Song', 200, 'rec-song'), (11, 10, '2', 'Other', 100, 'rec-other'), (12, 11, '1', 'Plain', 100, 'rec-plain'),
  (13, 12, '1', 'Twice', 150, 'rec-twice'), (14, 13, '1', 'Twice', 151, 'rec-twice-k');
UPDATE Track SET title_folded = tl_fold(title);
INSERT INTO TrackSources (id_track, source_name, id_source_from, stream) VALUES (10, 'Band - Song', 7, '/m/song.mp3');
INSERT INTO Playlist (id, name) VALUES (2, 'Mine');
INSERT INTO PlaylistTrack (id, id_playlist, id_track, title, artist) VALUES (1, 2, 10, 'Song', 'Band'), (2, 1, 13, 'Twice', 'Band');
)SQL");
    // The reply has g-new and g-kept; g-old, g-plain and g-old2 are missing from it.
    MusicBrainz.Discography("mb-band", {{"g-new", "Merged", "2000"}, {"g-kept", "Kept", "2003"}});
    TDiscographySync(Context()).Run();
    QStringList lines = LogWith("MusicBrainz Band[1] ");
    lines.sort();
    // Sorted because only the set of lines is checked, not their order.
    EXPECT_EQ(lines, (QStringList{"add new album: Merged", "delete album: Merged Twice [g-old2]", "delete album: Plain [g-plain]",
                                  "keep album: Merged [g-old]: it holds the user's tracks"}));
    // The favourites entry went to the same title on the album that stays; the file and the playlist
    // entry stay where they were until g-new's tracks are in.
    EXPECT_EQ(Scalar("SELECT group_concat(id || '>' || id_track, ' ') FROM (SELECT * FROM PlaylistTrack ORDER BY id)").toString(), "1>10 2>14");
    // The file row is not moved yet, because g-new has no tracks.
    EXPECT_EQ(Scalar("SELECT id_track FROM TrackSources").toInt(), 10);
    // Album 14 is the row added for g-new.
    EXPECT_EQ(Scalar("SELECT group_concat(id) FROM (SELECT id FROM Album ORDER BY id)").toString(), "10,13,14");

    // g-new's tracks arrive; a week later the pass moves the user's things there and lets "Merged" go.
    Exec(R"SQL(
DELETE FROM Download;
INSERT INTO AlbumRelease (id, id_album, title) VALUES (14, 14, 'Merged');
INSERT INTO Track (id, id_album_release, number, title, time, recording_mbid, title_folded) VALUES (20, 14, '1', 'Song', 201, 'rec-song', 'song');
)SQL");
    // Eight days moves the clock past the weekly wait, so the artist is due again.
    ManualClock.Advance(8 * 24 * 3600 * 1000LL);
    TDiscographySync(Context()).Run();
    // The track with recording rec-song is found on g-new's release, although its length is 201
    // seconds, not 200. The playlist entry and the file are moved to it.
    EXPECT_EQ(Scalar("SELECT group_concat(id || '>' || id_track, ' ') FROM (SELECT * FROM PlaylistTrack ORDER BY id)").toString(), "1>20 2>14");
    EXPECT_EQ(Scalar("SELECT id_track FROM TrackSources").toInt(), 20);
    // With nothing of the user's left on it, "Merged" is deleted this time.
    EXPECT_EQ(Scalar("SELECT group_concat(id) FROM (SELECT id FROM Album ORDER BY id)").toString(), "13,14");
    EXPECT_EQ(LogWith("MusicBrainz Band[1] ").last(), "delete album: Merged [g-old]");
}

// Each case seeds the stored concerts, serves the fetched ones and checks the view calls, the log,
// the row count and LastEvent. A refresh happens when the stored or the fetched place is in the
// region. Only a new concert in the region also raises a balloon. An unchanged concert logs
// nothing.
TEST_F(DiscographyConcertsTest, ConcertChangesAndTheRegion)
{
    const struct {
        const char *Name;
        QList<TEvent> Stored;
        QList<TEvent> Fetched;
        QStringList Calls;
        QString Log;
        int Concerts;
    } cases[] = {
        {"new far away", {}, {London}, {}, "add concert: London [1]", 1},
        {"new in the region", {}, {Moscow}, {"RefreshNewConcerts", "Balloon Новые концерты"}, "add concert: Moscow [1]", 1},
        {"moved within the region", {Moscow}, {With(Zelenograd, 1)}, {"RefreshNewConcerts"}, "edit concert: Zelenograd [1]", 1},
        {"moved far away", {London}, {With(Zelenograd, 1)}, {"RefreshNewConcerts"}, "edit concert: Zelenograd [1]", 1},
        {"unchanged", {Moscow}, {Moscow}, {}, "", 1},
        {"removed in the region", {With(Moscow, 7)}, {}, {"RefreshNewConcerts"}, "delete concert: Moscow [7]", 0},
        {"removed far away", {With(London, 7)}, {}, {}, "delete concert: London [7]", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Clears the rows so that every case starts from a clean table and a due artist.
        Exec("DELETE FROM Concert; DELETE FROM LastEvent;");
        for (const TEvent &e : c.Stored)
            StoreConcert(e);
        // Replacing the route for each case makes the fetched list the only one served.
        Fake.Route("GET", "/artists/mbid_mb-band/events", TFakeReply::Text(Events(c.Fetched), 200, "application/xml"));
        Views.Clear();
        ClearLog();
        TConcertSync(Context()).Run();
        EXPECT_EQ(Views.Calls(), c.Calls);
        EXPECT_EQ(LogWith("BandsInTown Band[1] "), c.Log.isEmpty() ? QStringList{} : QStringList{c.Log});
        EXPECT_EQ(Count("Concert"), c.Concerts);
        // Every case, even one with no change, records today's concert run.
        EXPECT_EQ(Count("LastEvent", "id_event = 2 AND \"update\" = '2026-01-15'"), 1);
    }
}

// A 404 by MBID leads to one lookup by artist name, and the day then counts as done whatever that
// lookup returns. A server error or an unreadable reply leaves the day undone and never asks by
// name.
TEST_F(DiscographyConcertsTest, NotFoundByMBIDTriesTheNameOnce)
{
    const struct {
        const char *Name;
        int ByMBID;
        // 0 also means the by-name route answers 404 if it is ever asked.
        int ByName; // 0: not asked
        QStringList Log;
        int DoneToday;
    } cases[] = {
        {"found by name", 404, 200, {"lookup by MBID error: HTTP 404", "try lookup by artist name", "add concert: London [1]"}, 1},
        {"found by neither", 404, 404,
         {"lookup by MBID error: HTTP 404", "try lookup by artist name", "lookup by Artist name error: HTTP 404"}, 1},
        {"service fails", 500, 0, {"HTTP protocol error: HTTP 500"}, 0},
        {"unreadable reply", 200, 0, {"error: '?' is not a valid integer value"}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Exec("DELETE FROM Concert; DELETE FROM LastEvent;");
        ClearLog();
        // For a 200 it serves an event whose id is not a number, to check the parse error.
        Fake.Route("GET", "/artists/mbid_mb-band/events",
                   c.ByMBID == 200 ? TFakeReply::Text("<events><event><id>?</id></event></events>", 200, "application/xml")
                                   : TFakeReply::Text("{}", c.ByMBID));
        // Any by-name status other than 200 is served as 404.
        Fake.Route("GET", "/artists/Band/events.xml",
                   TFakeReply::Text(c.ByName == 200 ? Events({London}) : QByteArray("{}"), c.ByName == 200 ? 200 : 404));
        TConcertSync(Context()).Run();
        EXPECT_EQ(LogWith("BandsInTown Band[1] "), c.Log);
        EXPECT_EQ(Count("LastEvent", "id_event = 2"), c.DoneToday);
    }
    // Done this week: no request at all.
    Exec("UPDATE LastEvent SET \"update\" = '2026-01-15'");
    Exec("INSERT INTO LastEvent (id_artist, id_event, \"update\") VALUES (1, 2, '2026-01-15')");
    // Clears only the recorded requests; the routes stay.
    Fake.ClearRequests();
    TConcertSync(Context()).Run();
    EXPECT_EQ(Fake.RequestCount(), 0);
}
