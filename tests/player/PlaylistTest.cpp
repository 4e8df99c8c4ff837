#include "PlayerTestSupport.h"

#include "player/Playlists.h"
#include "storage/SchemaUpgrade.h"
#include "storage/SqlQuery.h"

namespace {

QStringList Titles(const QList<TTrackItem *> &rows)
{
    QStringList titles;
    for (const TTrackItem *row : rows)
        titles << row->Number + ":" + row->OrigTitle();
    return titles;
}

TEST(Playlists, FavouritesOfAnOldLibraryAreTheFirstLineAfterTheUpgrade)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("data");
    CreateRevision0(path);
    UpgradeSchema(path);
    TDB db(path);
    db.Connect();
    TPlaylists playlists(&db);
    playlists.Load();

    ASSERT_EQ(playlists.Lines().size(), 2);
    EXPECT_EQ(playlists.Lines()[0].Name, "Избранные");
    EXPECT_TRUE(playlists.Lines()[0].Favourites);
    EXPECT_EQ(playlists.FavouritesID(),
              Scalar(db.Connection(TDbRole::Main), "SELECT id FROM Playlist WHERE id_type=1").toInt());
    EXPECT_EQ(playlists.Lines()[1].Name, "Rock");

    QObject owner;
    const QList<TTrackItem *> favourites = playlists.Rows(playlists.FavouritesID(), nullptr, &owner);
    EXPECT_EQ(Titles(favourites), QStringList({"1:Y", "2:Группа крови"})) << "in their stored order";
    EXPECT_EQ(favourites[1]->TrackID, 0);
    EXPECT_EQ(favourites[1]->OrigArtist(), "Кино");
    EXPECT_EQ(favourites[1]->OrigTime(), 285);
    EXPECT_EQ(favourites[0]->RecordingMBID, "rec-y");
    // Old sources that name no known kind are dropped; the row still plays through a lookup.
    EXPECT_EQ(favourites[0]->Sources().Count(), 0);

    const QList<TTrackItem *> rock = playlists.Rows(playlists.Lines()[1].Id, nullptr, &owner);
    ASSERT_EQ(rock.size(), 2);
    ASSERT_EQ(rock[1]->Sources().Count(), 1);
    const TSourceItem source = rock[1]->Sources().GetItem(0);
    EXPECT_EQ(source.SourceType, stYouTube);
    EXPECT_EQ(source.SourceName, "X") << "the title stands in for a missing source name";
    EXPECT_EQ(source.BrowseUrl, "http://www.youtube.com/watch?v=x");
    EXPECT_EQ(rock[1]->Sources().ItemIndex(), 0);
    EXPECT_EQ(rock[1]->objectName(), "PlaylistTrack2");
    EXPECT_TRUE(rock[1]->PartOfCollection());
}

class PlaylistTest : public TPlayerTest {
protected:
    PlaylistTest()
    {
        AddLibraryTrack(Main());
        Playlists.Load();
        Favourites = Playlists.FavouritesID();
    }
    QString Stored(const QString &columns, int id)
    {
        return Scalar(Main(), "SELECT " + columns + " FROM PlaylistTrack WHERE id=" + QString::number(id)).toString();
    }
    TPlaylists Playlists{&Db};
    int Favourites = 0;
};

TEST_F(PlaylistTest, LibraryTracksAreStoredByIdsAndOtherTracksWithTheirSource)
{
    TTrackItem *library = Row("Song", "Band", 1);
    library->RecordingMBID = "rec-song";
    library->SetOrigTime(200);
    library->Sources().Add("Band - Song", stFile, {}, TestMedia().Wav);
    library->AddInPlaylist(Favourites);
    const int libraryRow = library->GetTrackIDInPlaylist(Favourites);
    ASSERT_NE(libraryRow, 0);
    EXPECT_EQ(Stored("id_track || '|' || mbid_track || '|' || title || '|' || artist || '|' || time", libraryRow),
              "1|rec-song|Song|Band|200");
    EXPECT_EQ(Stored("coalesce(source_name, 'NULL') || coalesce(id_source_from, 'NULL') || coalesce(stream, 'NULL')", libraryRow),
              "NULLNULLNULL");

    TTrackItem *found = Row("Web Song", "Web Band");
    found->Sources().Add("Web Band - Web Song (live)", stYouTube, {}, "yt-1");
    found->AddInPlaylist(Favourites);
    const int foundRow = found->GetTrackIDInPlaylist(Favourites);
    EXPECT_EQ(Stored("coalesce(id_track, 'NULL') || '|' || title || '|' || source_name || '|' || id_source_from || '|' || stream", foundRow),
              "NULL|Web Song|Web Band - Web Song (live)|0|yt-1");

    // A radio song is kept as the artist and title it showed, without the station.
    TTrackItem *radio = Row("Station", "");
    radio->Sources().Add("Station", stRadioStream, {}, "http://radio/stream");
    radio->SetArtist1("Singer");
    radio->SetTitle1("Hit");
    radio->AddInPlaylist(Favourites);
    const int radioRow = radio->GetTrackIDInPlaylist(Favourites);
    EXPECT_EQ(Stored("artist || '|' || title || '|' || coalesce(stream, 'NULL')", radioRow), "Singer|Hit|NULL");
    EXPECT_EQ(Count(Main(), "PlaylistTrack", "id_playlist=" + QString::number(Favourites)), 3);
}

struct TMatchCase {
    const char *Name;
    QString Title, Artist, Stream, MBID;
    int TrackId;
};

class PlaylistMatch : public PlaylistTest, public ::testing::WithParamInterface<TMatchCase> {};

// One shared property is enough for "already there"; the row is then not added twice.
TEST_P(PlaylistMatch, ATrackAlreadyThereIsNotAddedTwice)
{
    Main().ExecDirect(QString("INSERT INTO PlaylistTrack (id_playlist, id_track, mbid_track, title, artist, stream) "
                              "VALUES (%1, 1, 'rec-song', 'Song', 'Band', 'yt-1')").arg(Favourites));

    TTrackItem *other = Row(GetParam().Title, GetParam().Artist, GetParam().TrackId);
    other->RecordingMBID = GetParam().MBID;
    if (!GetParam().Stream.isEmpty())
        other->Sources().Add("y", stYouTube, {}, GetParam().Stream);
    EXPECT_TRUE(other->InPlaylist(Favourites));
    other->AddInPlaylist(Favourites);
    EXPECT_EQ(Count(Main(), "PlaylistTrack"), 1);
}

INSTANTIATE_TEST_SUITE_P(Playlists, PlaylistMatch,
                         ::testing::Values(TMatchCase{"TitleAndArtist", "Song", "Band", "", "", 0},
                                           TMatchCase{"Stream", "A", "B", "yt-1", "", 0},
                                           TMatchCase{"RecordingMBID", "A", "B", "", "rec-song", 0},
                                           TMatchCase{"TrackId", "A", "B", "", "", 1}),
                         [](const auto &info) { return std::string(info.param.Name); });

// Rows of older versions may hold empty texts: an empty stream or MBID of a track must not match them,
// or removing a favourite would delete somebody else's row.
TEST_F(PlaylistTest, EmptyValuesMatchNoRow)
{
    Main().ExecDirect(QString("INSERT INTO PlaylistTrack (id_playlist, id_track, mbid_track, title, artist, stream) "
                              "VALUES (%1, NULL, '', 'Other', 'Someone', '')").arg(Favourites));
    TTrackItem *track = Row("Song", "Band");
    EXPECT_FALSE(track->InPlaylist(Favourites));
    track->AddInPlaylist(Favourites);
    EXPECT_EQ(Count(Main(), "PlaylistTrack"), 2);
    track->DelInPlaylist(Favourites);
    EXPECT_EQ(Count(Main(), "PlaylistTrack"), 1);
    EXPECT_EQ(Scalar(Main(), "SELECT title FROM PlaylistTrack").toString(), "Other");
}

TEST_F(PlaylistTest, RowsKeepTheirOrderWhenMovedAndRemoved)
{
    const int id = Playlists.Create("Дорога");
    ASSERT_NE(id, 0);
    for (const char *title : {"a", "b", "c", "d"})
        Row(title, "x")->AddInPlaylist(id);
    QObject owner;
    QList<TTrackItem *> rows = Playlists.Rows(id, Player.get(), &owner);
    ASSERT_EQ(Titles(rows), QStringList({"1:a", "2:b", "3:c", "4:d"}));

    Playlists.MoveRow(id, rows[3]->Tag, 0);
    Playlists.MoveRow(id, rows[0]->Tag, 2);
    EXPECT_EQ(Titles(Playlists.Rows(id, Player.get(), &owner)), QStringList({"1:d", "2:b", "3:a", "4:c"}));

    Playlists.DeleteRow(rows[1]->Tag);
    Row("e", "x")->AddInPlaylist(id);
    EXPECT_EQ(Titles(Playlists.Rows(id, Player.get(), &owner)), QStringList({"1:d", "2:a", "3:c", "4:e"}))
        << "new rows follow the placed ones";
}

TEST_F(PlaylistTest, ARowOutlivesItsLibraryTrack)
{
    TTrackItem *library = Row("Song", "Band", 1);
    library->AddInPlaylist(Favourites);
    Db.DelArtist(1);
    QObject owner;
    const QList<TTrackItem *> rows = Playlists.Rows(Favourites, Player.get(), &owner);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->TrackID, 0);
    EXPECT_EQ(rows[0]->OrigTitle(), "Song");
    EXPECT_EQ(rows[0]->OrigArtist(), "Band");
}

TEST_F(PlaylistTest, TheFavouritesCanBeClearedButNotRenamedOrDeleted)
{
    EXPECT_EQ(Playlists.Create("   "), 0);
    const int id = Playlists.Create(" Мой ");
    EXPECT_EQ(Playlists.Find(id)->Name, " Мой ") << "stored as typed";
    EXPECT_TRUE(Playlists.Rename(id, "Другой"));
    EXPECT_FALSE(Playlists.Rename(id, "Другой"));
    EXPECT_EQ(Playlists.Lines().size(), 2);

    Row("Song", "Band")->AddInPlaylist(Favourites);
    EXPECT_FALSE(Playlists.Rename(Favourites, "Favs"));
    EXPECT_FALSE(Playlists.Delete(Favourites));
    Playlists.Clear(Favourites);
    EXPECT_EQ(Count(Main(), "PlaylistTrack"), 0);
    EXPECT_EQ(Count(Main(), "Playlist", "id_type=1"), 1);

    Row("Song", "Band")->AddInPlaylist(id);
    EXPECT_TRUE(Playlists.Delete(id));
    EXPECT_EQ(Count(Main(), "PlaylistTrack"), 0) << "a deleted playlist takes its rows along";
    EXPECT_EQ(Playlists.Lines().size(), 1);
}

TEST_F(PlaylistTest, TheFavouriteButtonFollowsTheCurrentEntry)
{
    Load({FileRow(TestMedia().Wav)}, 0);
    EXPECT_FALSE(Player->FavouriteOn());
    Player->ToggleFavourite();
    EXPECT_TRUE(Player->FavouriteOn());
    EXPECT_EQ(Count(Main(), "PlaylistTrack", "id_playlist=" + QString::number(Favourites)), 1);
    Player->ToggleFavourite();
    EXPECT_FALSE(Player->FavouriteOn());
    EXPECT_EQ(Count(Main(), "PlaylistTrack"), 0);
}

TEST_F(PlaylistTest, PlayingARowLoadsTheWholePlaylistWithoutMirror)
{
    const int id = Playlists.Create("Mix");
    for (const QString &path : {TestMedia().Wav, TestMedia().Mp3})
        FileRow(path)->AddInPlaylist(id);
    const QList<TTrackItem *> rows = Playlists.Rows(id, Player.get(), &RowOwner);
    Player->SendPlaylistRows(rows, 1);
    EXPECT_EQ(Player->Count(), 2);
    EXPECT_EQ(Player->PlayingTrackIndex(), 1);
    EXPECT_FALSE(rows[1]->TrackOut);
    ASSERT_TRUE(WaitStatus(tsPlay));
    EXPECT_EQ(Playing(), TestMedia().Mp3);
}

} // namespace
