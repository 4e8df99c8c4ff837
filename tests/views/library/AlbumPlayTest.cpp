// The album view: editions of a library album (the chosen one becomes the active release), editions of
// an album outside the library from MusicBrainz, playing with the album as the queue, deleting tracks.
#include "views/ViewsTestSupport.h"

#include "player/TrackItem.h"
#include "views/library/AlbumPlayFrame.h"

namespace {

// Fixture with one library artist (Кино) and one album group. The constructor adds a Writes table
// and a trigger that logs every UPDATE naming id_album_release_active. That lets a test count
// writes of the active release, including writes that store the same value again.
class AlbumPlayTest : public TViewsFixture {
protected:
    AlbumPlayTest()
    {
        FArtist = AddArtist(QStringLiteral("Кино"), QStringLiteral("a-kino"));
        FAlbum = AddAlbum(FArtist, QStringLiteral("Группа крови"), QStringLiteral("1988"), 1, QStringLiteral("g-blood"));
        // Updates of the active release, as the database sees them.
        Exec("CREATE TABLE Writes (album INTEGER, release INTEGER)");
        Exec("CREATE TRIGGER AlbumWrites AFTER UPDATE OF id_album_release_active ON Album "
             "BEGIN INSERT INTO Writes VALUES (NEW.id, NEW.id_album_release_active); END");
    }
    // Builds a tile the way a library album is presented: library ids and MBIDs for both the
    // artist and the group. The active release is left for each test to set.
    TAlbumItem *LibraryTile()
    {
        auto *tile = new TAlbumItem(&FTiles);
        tile->SetTitle(QStringLiteral("Группа крови"));
        tile->SetArtist(QStringLiteral("Кино"));
        tile->ArtistID = FArtist;
        tile->ArtistMBID = QStringLiteral("a-kino");
        tile->AlbumGroupID = FAlbum;
        tile->AlbumGroupMBID = QStringLiteral("g-blood");
        return tile;
    }
    // A tile for an album outside the library: only a title, the artist "Weezer" and a group MBID,
    // with no library ids. Passing an empty group MBID makes the frame search releases instead of
    // looking up a group.
    TAlbumItem *WebTile(const QString &group, const QString &title = QStringLiteral("Web Album"))
    {
        auto *tile = new TAlbumItem(&FTiles);
        tile->SetTitle(title);
        tile->SetArtist(QStringLiteral("Weezer"));
        tile->AlbumGroupMBID = group;
        return tile;
    }
    // Each edition becomes its caption plus " *" when checked and " (off)" when disabled, so one
    // list comparison covers order, selection and state.
    static QStringList Captions(const TAlbumPlayFrame &frame)
    {
        QStringList captions;
        for (const TEditionEntry &entry : frame.Editions())
            captions << entry.Caption + (entry.Checked ? QStringLiteral(" *") : QString()) + (entry.Enabled ? QString() : QStringLiteral(" (off)"));
        return captions;
    }
    // A row becomes "number title mm:ss"; for example, 286 seconds shows as 04:46.
    static QStringList Rows(const TAlbumPlayFrame &frame)
    {
        QStringList rows;
        for (const TTrackItem *row : frame.Tracks())
            rows << row->Number + u' ' + row->OrigTitle() + u' ' + row->TimeText();
        return rows;
    }

    int FArtist = 0;
    int FAlbum = 0;
    QObject FTiles;
};

TEST_F(AlbumPlayTest, LibraryAlbumEditions)
{
    const int first = AddRelease(FAlbum, QStringLiteral("Группа крови"), QStringLiteral("1988-01-05"));
    const int second = AddRelease(FAlbum, QStringLiteral("Переиздание"), QString());
    AddTrack(first, 1, QStringLiteral("Группа крови"), 286, QStringLiteral("r1"));
    AddTrack(first, 2, QStringLiteral("Закрой за мной дверь"), 254, QStringLiteral("r2"));
    AddTrack(second, 1, QStringLiteral("Группа крови (ремастер)"), 290, QStringLiteral("r3"));
    // The second release is made active directly in the database. Writes is then emptied so that
    // only writes made by the frame get counted.
    Exec(QStringLiteral("UPDATE Album SET id_album_release_active=%1").arg(second));
    Exec("DELETE FROM Writes");

    TAlbumPlayFrame frame(DB.get(), Player());
    TAlbumItem *tile = LibraryTile();
    tile->AlbumReleaseActiveID = second;
    // The tile's AlbumReleaseActiveID matches the database, so showing the album needs no change
    // to the active release.
    frame.SetAlbumItem(tile, 1);
    frame.AlbumPlay();
    EXPECT_EQ(frame.Title(), QStringLiteral("ГРУППА КРОВИ"));
    // The active release is shown; editions by date, one without a date by its title alone.
    EXPECT_EQ(Captions(frame), (QStringList{QStringLiteral("Переиздание *"), QStringLiteral("1988-01-05. Группа крови")}));
    // Only the active release's track is shown: 290 seconds gives 04:50.
    EXPECT_EQ(Rows(frame), QStringList{QStringLiteral("1 Группа крови (ремастер) 04:50")});
    EXPECT_EQ(Count("Writes"), 0) << "showing the active release writes nothing";
    EXPECT_EQ(frame.Tracks()[0]->AlbumGroupID, FAlbum);
    EXPECT_EQ(frame.Tracks()[0]->ArtistID, FArtist);
    EXPECT_EQ(frame.Tracks()[0]->objectName(), QStringLiteral("Track1"));

    // Another edition becomes the album's active release.
    frame.EditionsChange(1);
    // Choosing entry 1 (the 1988 release) shows its two rows, 286 s as 04:46 and 254 s as 04:14.
    // It also writes the choice to the database, the tile and the frame's FAlbumReleaseID.
    EXPECT_EQ(Rows(frame), (QStringList{QStringLiteral("1 Группа крови 04:46"), QStringLiteral("2 Закрой за мной дверь 04:14")}));
    EXPECT_EQ(Scalar("SELECT id_album_release_active FROM Album").toInt(), first);
    EXPECT_EQ(tile->AlbumReleaseActiveID, first);
    EXPECT_EQ(frame.FAlbumReleaseID, first);
    // FinishAnimation ends the width animation so that Width() reads its final value.
    frame.FinishAnimation();
    EXPECT_EQ(frame.Width(), 342);

    // A click on a row: the album becomes the queue, the row plays.
    frame.Tracks()[1]->Click();
    // Clicking row 1 loads the album's two tracks as the queue with the release id and plays index
    // 1. TrackOutIndex maps that row to the same queue position.
    TPlayerFrame *player = Player();
    EXPECT_EQ(player->Count(), 2);
    EXPECT_EQ(player->AlbumReleaseID(), first);
    EXPECT_EQ(player->PlayingTrackIndex(), 1);
    EXPECT_EQ(player->TrackOutIndex(frame.Tracks()[1]), 1);
    EXPECT_EQ(player->Track(1)->TrackID, frame.Tracks()[1]->TrackID);
    // Showing the album again while it plays: the queue follows the new rows, it is not reloaded.
    TTrackItem *entry = player->Track(0);
    // The first queue entry's pointer is kept. After AlbumPlay runs again, the same entry is still
    // in the queue, and the new rows map onto it instead of the queue being rebuilt.
    frame.AlbumPlay();
    EXPECT_EQ(player->Track(0), entry);
    EXPECT_EQ(player->TrackOutIndex(frame.Tracks()[0]), 0);
    player->Stop();
}

TEST_F(AlbumPlayTest, DeletingTheLastTrackRemovesTheAlbum)
{
    const int release = AddRelease(FAlbum, QStringLiteral("Группа крови"), QStringLiteral("1988"));
    // These tracks are added without the extra id argument the other tests pass.
    AddTrack(release, 1, QStringLiteral("Из файла"), 100);
    AddTrack(release, 2, QStringLiteral("Тоже из файла"), 120);
    TAlbumPlayFrame frame(DB.get(), Player());
    TAlbumItem *deleted = nullptr;
    // The callback records which tile was reported deleted, so the check can compare it with the
    // tile shown.
    frame.OnAlbumDeleted = [&](TAlbumItem *album) { deleted = album; };
    TAlbumItem *tile = LibraryTile();
    frame.SetAlbumItem(tile, 1);
    frame.AlbumPlay();
    ASSERT_EQ(frame.Tracks().size(), 2);
    // Deleting the first of two tracks renumbers the survivor from 2 to 1, gives it Tag 0, and
    // leaves one Track row.
    frame.DeleteTrack(frame.Tracks()[0]);
    EXPECT_EQ(Rows(frame), QStringList{QStringLiteral("1 Тоже из файла 02:00")});
    EXPECT_EQ(frame.Tracks()[0]->Tag, 0);
    EXPECT_EQ(Count("Track"), 1);
    // Deleting the last track removes the Album row as well, reports the tile through
    // OnAlbumDeleted and hides the frame.
    frame.DeleteTrack(frame.Tracks()[0]);
    EXPECT_EQ(Count("Album"), 0);
    EXPECT_EQ(deleted, tile);
    EXPECT_FALSE(frame.Visible());
}

TEST_F(AlbumPlayTest, AlbumOutsideTheLibraryFromMusicBrainz)
{
    // Three releases: the second has the first one's track list, the third no date.
    const QList<TFakeTrack> lengths = {{"rec-1", "My Name Is Jonas", 200000}, {"rec-2", "No One Else", 180000}, {"rec-3", "The World Has Turned", 240000}};
    // Lengths are in milliseconds. rel-2 and rel-1 share one track list, so they should give a
    // single entry, and rel-3 has no date and only one track.
    MusicBrainz.Releases("g-blue", {{"rel-2", "Blue Album (Deluxe)", "2004-03-23", {lengths}},
                                    {"rel-1", "Blue Album", "1994-05-10", {lengths}},
                                    {"rel-3", "Blue Album (Japan)", "", {{{"rec-1", "My Name Is Jonas", 201000}}}}});
    TAlbumPlayFrame frame(DB.get(), Player());
    frame.SetAlbumItem(WebTile("g-blue", "Blue Album"), 1);
    frame.AlbumPlay();
    // Until the worker answers, the message and the only, disabled edition both read
    // "Загрузка...".
    EXPECT_EQ(frame.Message(), QStringLiteral("Загрузка..."));
    EXPECT_EQ(Captions(frame), QStringList{QStringLiteral("Загрузка... (off)")});
    ASSERT_TRUE(WaitFor([&] { return !frame.Loading(); }));
    // By date, the undated first; one entry per track list; the first shown at once.
    EXPECT_EQ(Captions(frame), (QStringList{QStringLiteral("Blue Album (Japan) *"), QStringLiteral("1994-05-10. Blue Album")}))
        << Captions(frame).join(", ").toStdString();
    // The undated Japan edition sorts first and is shown at once. Of the two releases sharing a
    // track list, only the earlier-dated "Blue Album" is listed.
    EXPECT_EQ(frame.Message(), QString());
    // Choosing the 1994 edition shows its rows with millisecond lengths converted, e.g. 200000 ms
    // gives 03:20.
    frame.EditionsChange(1);
    EXPECT_EQ(Rows(frame), (QStringList{QStringLiteral("1 My Name Is Jonas 03:20"), QStringLiteral("2 No One Else 03:00"),
                                        QStringLiteral("3 The World Has Turned 04:00")}));
    // Web rows carry the computed disc id, the recording MBID and the edition title, with TrackID
    // 0 because no library track exists yet.
    EXPECT_EQ(frame.DiscID, QStringLiteral("13026c03"));
    EXPECT_EQ(frame.Tracks()[0]->RecordingMBID, QStringLiteral("rec-1"));
    EXPECT_EQ(frame.Tracks()[0]->AlbumTitle, QStringLiteral("Blue Album"));
    EXPECT_EQ(frame.Tracks()[0]->TrackID, 0);

    // Played, the queue keeps the disc id; the album then arrives in the library with that release.
    frame.Tracks()[2]->Click();
    // The player keeps the disc id while the album is outside the library.
    TPlayerFrame *player = Player();
    EXPECT_EQ(player->DiscID(), QStringLiteral("13026c03"));
    EXPECT_EQ(player->PlayingTrackIndex(), 2);
    // The album now enters the library with a release carrying the same disc id and the same
    // recording MBIDs.
    const int album = AddAlbum(FArtist, QStringLiteral("Blue Album"), QStringLiteral("1994"), 1, QStringLiteral("g-blue"));
    const int release = AddRelease(album, QStringLiteral("Blue Album"), QStringLiteral("1994"), QStringLiteral("13026c03"));
    const int t1 = AddTrack(release, 1, QStringLiteral("My Name Is Jonas"), 200, QStringLiteral("rec-1"));
    AddTrack(release, 2, QStringLiteral("No One Else"), 180, QStringLiteral("rec-2"));
    const int t3 = AddTrack(release, 3, QStringLiteral("The World Has Turned"), 240, QStringLiteral("rec-3"));
    // AlbumArrived for an unrelated id leaves the queue untouched. For this album's id, the player
    // takes the release, clears the disc id, and gives each queue entry its library TrackID and
    // AlbumGroupID.
    player->AlbumArrived(album + 1000); // another album: nothing
    EXPECT_EQ(player->AlbumReleaseID(), 0);
    player->AlbumArrived(album);
    EXPECT_EQ(player->AlbumReleaseID(), release);
    EXPECT_EQ(player->DiscID(), QString());
    EXPECT_EQ(player->Track(0)->TrackID, t1);
    EXPECT_EQ(player->Track(2)->TrackID, t3);
    EXPECT_EQ(player->Track(2)->AlbumGroupID, album);
    player->Stop();
}

// The tile has no group MBID, so the frame searches releases by title and artist. The quote in 12"
// Mix must reach MusicBrainz escaped inside the quoted term.
TEST_F(AlbumPlayTest, SearchFallbackKeepsPerfectScoresAndEscapesTheQuery)
{
    Fake.Fixture("GET", "/ws/2/release/", "musicbrainz/search-release.xml");
    // Only the score-100 release from the search fixture is served as a full lookup. Its single
    // 61000 ms track gives the one row at 01:01.
    MusicBrainz.Releases("unused", {{"e94757ff-2655-4690-b369-4012beba6114", "Perfect", "2001", {{{"rec-p", "Song", 61000}}}}});
    TAlbumPlayFrame frame(DB.get(), Player());
    frame.SetAlbumItem(WebTile(QString(), QStringLiteral("12\" Mix")), 1);
    frame.AlbumPlay();
    ASSERT_TRUE(WaitFor([&] { return !frame.Loading(); }));
    ASSERT_EQ(Requests("/ws/2/release/"), 1);
    EXPECT_EQ(Fake.Requests("/ws/2/release/").first().Param("query"), QStringLiteral(R"(release:"12\" Mix" AND artist:"Weezer")"));
    // Only the one release with score 100 was looked up in full.
    int lookups = 0;
    // Counts full lookups, meaning paths under /ws/2/release/ other than the search path itself.
    for (const TFakeRequest &r : Fake.Requests())
        lookups += r.Path.startsWith("/ws/2/release/") && r.Path != "/ws/2/release/" ? 1 : 0;
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(Rows(frame), QStringList{QStringLiteral("1 Song 01:01")});
}

TEST_F(AlbumPlayTest, NothingFoundOrFailed)
{
    // Two ways group g-x can fail: a release group with no releases gives "Не найдено", and a 503
    // gives "HTTP 503". Both must leave no editions and a hidden track list.
    struct {
        const char *Name;
        TFakeReply Reply;
        QString Message;
    } cases[] = {
        {"no release", TFakeReply::Text(TFakeMusicBrainz::Metadata("<release-group id=\"g-x\"><release-list/></release-group>"), 200, "application/xml"),
         QStringLiteral("Не найдено")},
        {"service failure", TFakeReply::Text("busy", 503), QStringLiteral("HTTP 503")},
    };
    for (const auto &c : cases) {
        // The route is replaced on each pass, and each case gets a fresh frame, so one case's
        // reply cannot leak into the other.
        Fake.Route("GET", "/ws/2/release-group/g-x", c.Reply);
        TAlbumPlayFrame frame(DB.get(), Player());
        frame.SetAlbumItem(WebTile("g-x"), 1);
        frame.AlbumPlay();
        ASSERT_TRUE(WaitFor([&] { return !frame.Loading(); })) << c.Name;
        EXPECT_EQ(frame.Message(), c.Message) << c.Name;
        EXPECT_TRUE(frame.Editions().isEmpty()) << c.Name;
        EXPECT_FALSE(frame.TrackListVisible()) << c.Name;
    }
}

} // namespace
