/*
 * Exercises TDB's library operations on a small seeded library and reads each outcome straight
 * from the file through the Count and Scalar helpers on Main(), so every check sees what was
 * committed, not what TDB reports. The tests cover deleting and adding artists, adding albums
 * through three entry points, saving event updates, edits that return whether a row changed,
 * concert storage, matching playlist rows, lookups by id or MBID, concurrent reads and writes
 * through one TDB, the download-pending truth table, and restoring dropped indexes on Connect.
 * Every stored "today" value is the same constant, so the date TDB writes is fixed for the
 * fixture.
 */
#include "StorageTestSupport.h"

#include "storage/LibraryIndexes.h"
#include "storage/SqlQuery.h"
#include "support/Errors.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// TLibraryFixture supplies the TDB under test as FDb, its file through FLibrary and the Main()
// connection; SetUp seeds the small library before every test, so each test starts from the same
// rows.
class DBTest : public TLibraryFixture, public ::testing::Test {
protected:
    void SetUp() override { FillSmallLibrary(Main()); }
};

TEST_F(DBTest, DeletingAnArtistTakesEverythingBelowItAndKeepsPlaylistRows)
{
    TLogCapture log;
    // Read before the delete, so the later comparison proves that DelArtist itself advanced the
    // generation of the synchronisation artist list.
    const quint64 generation = FDb.SyncArtistListGeneration();
    FDb.DelArtist(1);

    // Expected row counts after the delete; an empty condition counts the whole table. In the
    // small library artist 1 owns releases 1 and 2 and tracks 1 to 3, and every track source and
    // concert belongs to it, so those tables end up empty; all three playlist rows survive but
    // lose their track link, and track 4 of the other artist stays.
    const struct {
        const char *Table;
        const char *Where;
        qlonglong Rows;
    } expected[] = {
        {"Artist", "id=1", 0},
        {"Album", "id_artist=1", 0},
        {"AlbumRelease", "id IN (1, 2)", 0},
        {"Track", "id IN (1, 2, 3)", 0},
        {"TrackSources", "", 0},
        {"Concert", "", 0},
        {"PlaylistTrack", "", 3},
        {"PlaylistTrack", "id_track IS NULL", 3},
        {"Track", "id=4", 1}, // another artist's track stays
    };
    // Each mismatch is reported with its table and condition, so one failing row does not hide the
    // others.
    for (const auto &e : expected)
        EXPECT_EQ(Count(Main(), QString::fromLatin1(e.Table), QString::fromLatin1(e.Where)), e.Rows) << e.Table << " " << e.Where;
    // Exactly one message is logged: any other line during the delete fails the test.
    EXPECT_EQ(log.Messages(), QStringList{QStringLiteral("unsubscribing from artist[1]")});
    EXPECT_GT(FDb.SyncArtistListGeneration(), generation);
}

TEST_F(DBTest, AnArtistThatSurvivesItsDeleteIsReportedToTheUser)
{
    TLogCapture log;
    // A second connection on the same file; BEGIN IMMEDIATE takes the write lock and does not
    // commit, so DelArtist meets a locked database.
    TSqlConnection other(QStringLiteral("other"), FLibrary.Path(), HelperOptions());
    other.ExecDirect(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        FDb.DelArtist(1);
        FAIL() << "the delete went through a locked database";
    } catch (const EError &e) {
        // The user is shown this fixed text, two lines split by a carriage return, rather than
        // SQLite's own message.
        EXPECT_EQ(e.Message(), QStringLiteral("Ошибка при удаление артиста.\rПопробуйте позже"));
    }
    other.ExecDirect(QStringLiteral("ROLLBACK"));
    // Checked after the lock is released: the failed delete removed nothing.
    EXPECT_EQ(Count(Main(), QStringLiteral("Artist"), QStringLiteral("id=1")), 1);
}

TEST_F(DBTest, AddArtistStoresTodayAndReleasesTheSynchronisationList)
{
    const quint64 generation = FDb.SyncArtistListGeneration();
    const int id = FDb.AddArtist(QStringLiteral("Сплин"), QStringLiteral("mbid-splean"));
    // The returned id is the same one GetArtistID finds by the MBID just stored.
    EXPECT_EQ(id, FDb.GetArtistID(QStringLiteral("mbid-splean")));
    // date_added holds the fixture's fixed today as ISO date text.
    EXPECT_EQ(Scalar(Main(), QStringLiteral("SELECT date_added FROM Artist WHERE id=%1").arg(id)), QStringLiteral("2026-01-15"));
    // Adding an artist also advances the list generation, as deleting one does.
    EXPECT_GT(FDb.SyncArtistListGeneration(), generation);
    // Without an MBID the artist is found by its row id.
    const int local = FDb.AddArtist(QStringLiteral("Гараж"), QString());
    // An empty QString MBID is stored as NULL, not as empty text.
    EXPECT_EQ(Scalar(Main(), QStringLiteral("SELECT name FROM Artist WHERE id=%1 AND mbid IS NULL").arg(local)), QStringLiteral("Гараж"));
}

TEST_F(DBTest, AlbumsAreAddedOnEachConnectionAndAFailureNamesTheAlbum)
{
    using TAdd = int (TDB::*)(int, const QString &, const QString &, int, const QString &, bool);
    // A pointer to member lets one loop body run AddAlbum2, ST_AddAlbum and DT_AddAlbum with
    // identical arguments.
    const struct {
        const char *Name;
        TAdd Add;
    } adders[] = {{"AddAlbum2", &TDB::AddAlbum2}, {"ST_AddAlbum", &TDB::ST_AddAlbum}, {"DT_AddAlbum", &TDB::DT_AddAlbum}};
    // n runs 1, 2, 3: it gives each adder its own release group, so the three albums of artist 2
    // do not collide, and only the second call, ST_AddAlbum, passes true as the last argument.
    int n = 0;
    for (const auto &a : adders) {
        const QString group = QStringLiteral("group-%1").arg(++n);
        const int id = (FDb.*a.Add)(2, QStringLiteral("Кровь за кровь"), QStringLiteral("1991"), 1, group, n == 2);
        TSqlQuery stored(Main(), QStringLiteral("stored"), QStringLiteral("SELECT * FROM Album WHERE id=:id"));
        stored.Bind(QStringLiteral("id"), id).Exec();
        EXPECT_EQ(stored.Value(QStringLiteral("mbid_group")).toString(), group) << a.Name;
        // Only the call that passed true stores a sync_date, today; the other two leave it NULL.
        EXPECT_EQ(stored.Value(QStringLiteral("sync_date")), n == 2 ? QVariant(QStringLiteral("2026-01-15")) : QVariant()) << a.Name;
        try {
            (FDb.*a.Add)(999, QStringLiteral("Призрак"), QStringLiteral("2000"), 1, QStringLiteral("group-ghost"), false);
            // ADD_FAILURE rather than FAIL, so the loop still tries the remaining adders.
            ADD_FAILURE() << a.Name << " added an album of a missing artist";
        } catch (const EError &e) {
            // The EError message quotes the album title, then SQLite's own error text in
            // parentheses.
            EXPECT_EQ(e.Message(), QStringLiteral("Не удалось добавить альбом \"Призрак\" (FOREIGN KEY constraint failed)")) << a.Name;
        }
    }
}

TEST_F(DBTest, EventLastUpdateSaveInsertsOrUpdatesAndAlwaysStoresToday)
{
    // Argument order is date, event, artist: this writes the row of artist 2 and event 1. A null
    // date stands for no earlier update, so a row is inserted.
    FDb.ST_EventLastUpdateSave(QDate(), 1, 2); // no date yet: a new row
    EXPECT_EQ(Scalar(Main(), QStringLiteral("SELECT \"update\" FROM LastEvent WHERE id_artist=2 AND id_event=1")),
              QStringLiteral("2026-01-15"));

    // A valid date updates the existing row of artist 1 and event 2 instead of adding a second
    // one, and the value stored is today, not the date passed in.
    FDb.ST_EventLastUpdateSave(QDate(2025, 3, 1), 2, 1);
    EXPECT_EQ(Count(Main(), QStringLiteral("LastEvent"), QStringLiteral("id_artist=1 AND id_event=2")), 1);
    EXPECT_EQ(Scalar(Main(), QStringLiteral("SELECT \"update\" FROM LastEvent WHERE id_artist=1 AND id_event=2")),
              QStringLiteral("2026-01-15"));
    // The same artist's other event keeps its seeded value: only one artist and event pair is
    // touched.
    EXPECT_EQ(Scalar(Main(), QStringLiteral("SELECT \"update\" FROM LastEvent WHERE id_artist=1 AND id_event=1")),
              QStringLiteral("2026-01-01"));
}

TEST_F(DBTest, EditAlbumRewritesOnlyWhenSomethingChanged)
{
    // The cases run in order against album 1, each compared with what the previous one stored: the
    // first repeats the seeded values, the second changes only the letter case of one word, the
    // third refines the year to a full date, the fourth changes the type, the fifth repeats the
    // fourth.
    const struct {
        const char *Title;
        const char *Date;
        int Type;
        bool Changed;
    } cases[] = {
        {"Группа крови", "1988", 1, false},
        {"Группа Крови", "1988", 1, true},
        {"Группа Крови", "1988-01-05", 1, true},
        {"Группа Крови", "1988-01-05", 4, true},
        {"Группа Крови", "1988-01-05", 4, false},
    };
    for (const auto &c : cases) {
        const QString title = QString::fromUtf8(c.Title);
        // The result tells whether the row was rewritten; a letter-case change alone counts, so
        // the title comparison is case sensitive.
        EXPECT_EQ(FDb.ST_EditAlbum(1, QStringLiteral("group-blood"), title, QString::fromLatin1(c.Date), c.Type), c.Changed)
            << c.Title << " " << c.Date << " " << c.Type;
        TSqlQuery stored(Main(), QStringLiteral("stored"), QStringLiteral("SELECT * FROM Album WHERE id=1"));
        stored.Exec();
        // Whatever the result, the stored row afterwards equals the latest arguments.
        EXPECT_EQ(stored.Value(QStringLiteral("title")).toString(), title);
        EXPECT_EQ(stored.Value(QStringLiteral("date")).toString(), QString::fromLatin1(c.Date));
        EXPECT_EQ(stored.Value(QStringLiteral("id_type")).toInt(), c.Type);
    }
    // Album 1 does not carry this release group, so nothing matches, nothing is written and false
    // comes back.
    EXPECT_FALSE(FDb.ST_EditAlbum(1, QStringLiteral("group-none"), QStringLiteral("x"), QStringLiteral("1"), 1));
}

TEST_F(DBTest, EditConcertSeesTheLastDigitOfALongitude)
{
    const QDateTime date(QDate(2026, 2, 1), QTime(19, 0));
    const QString title = QStringLiteral("Кино в Москве");
    const QString location = QStringLiteral("Москва, Россия");
    const QString tickets = QStringLiteral("http://tickets/1001");
    // These values equal the seeded concert of artist 1 and event 1001, so nothing is rewritten.
    EXPECT_FALSE(FDb.ST_EditConcert(1, 1001, title, location, date, 55.7558, 37.6173, tickets));
    // The longitude differs only in its fourth decimal, 37.6173 against 37.6174, and the edit
    // still counts as a change; the new value is stored exactly.
    EXPECT_TRUE(FDb.ST_EditConcert(1, 1001, title, location, date, 55.7558, 37.6174, tickets));
    EXPECT_EQ(Scalar(Main(), QStringLiteral("SELECT region_lng FROM Concert WHERE id=1")).toDouble(), 37.6174);
    // An edit leaves sync_date at its seeded value.
    EXPECT_EQ(Scalar(Main(), QStringLiteral("SELECT sync_date FROM Concert WHERE id=1")), QStringLiteral("2026-01-10"));
    EXPECT_FALSE(FDb.ST_EditConcert(1, 1001, title, location, date, 55.7558, 37.6174, tickets));
    // Moving the start by an hour is a change too; the date is stored as ISO text to the second,
    // with no zone.
    EXPECT_TRUE(FDb.ST_EditConcert(1, 1001, title, location, date.addSecs(3600), 55.7558, 37.6174, tickets));
    EXPECT_EQ(Scalar(Main(), QStringLiteral("SELECT date FROM Concert WHERE id=1")), QStringLiteral("2026-02-01T20:00:00"));
}

TEST_F(DBTest, ConcertsAreStoredWithTheirDateTextAndTodayOnBothWorkerConnections)
{
    const QDateTime date(QDate(2026, 3, 8), QTime(9, 5, 7));
    // One concert through each worker entry point, both for artist 2, as events 3001 and 3002.
    FDb.DT_AddConcert(2, 3001, QStringLiteral("aria"), QStringLiteral("Тверь"), date, 56.8587, 35.9176, QStringLiteral("http://t/3001"));
    FDb.ST_AddConcert(2, 3002, QStringLiteral("aria"), QStringLiteral("Тула"), date, 54.193, 37.617, QStringLiteral("http://t/3002"));
    for (const qint64 event : {3001, 3002}) {
        // 0 means not found, so the assertion stops before reading a missing row; both getters
        // must return the same id.
        const int id = FDb.DT_GetConcertID(2, event);
        ASSERT_NE(id, 0);
        EXPECT_EQ(id, FDb.ST_GetConcertID(2, event));
        TSqlQuery stored(Main(), QStringLiteral("stored"), QStringLiteral("SELECT date, sync_date FROM Concert WHERE id=:id"));
        stored.Bind(QStringLiteral("id"), id).Exec();
        // Whichever entry point added the concert, date is stored as ISO text to the second and
        // sync_date as today.
        EXPECT_EQ(stored.Rows().Data.first(), (QVariantList{QStringLiteral("2026-03-08T09:05:07"), QStringLiteral("2026-01-15")}));
    }
    // Once deleted, the concert is reported as 0 by the other worker's getter as well.
    FDb.ST_DelConcert(FDb.ST_GetConcertID(2, 3001));
    EXPECT_EQ(FDb.DT_GetConcertID(2, 3001), 0);
}

TEST_F(DBTest, PlaylistRowsMatchByArtistAndTitleStreamRecordingOrTrackButNotByEmptyValues)
{
    // A row migrated from an old revision may carry empty texts.
    Main().ExecDirect(QStringLiteral("INSERT INTO PlaylistTrack (id, id_playlist, title, artist, mbid_track, stream, \"order\") "
                                     "VALUES (4, 2, '', '', '', '', 3)"));
    // Each case names a playlist and any of track id, recording MBID, stream, artist and title, 0
    // or empty meaning absent, and the PlaylistTrack id expected back, 0 for none. Playlist 2's
    // row 1 holds track 1 and row 2 the other.mp3 stream; the all-empty case proves that empty
    // arguments do not match the empty texts of row 4.
    const struct {
        int Playlist;
        int Track;
        const char *Mbid;
        const char *Stream;
        const char *Artist;
        const char *Title;
        int Expected;
    } cases[] = {
        {2, 0, "", "", "Кино", "Группа крови", 1},
        {2, 0, "", "/music/other.mp3", "", "", 2},
        {2, 0, "rec-blood", "", "", "", 1},
        {2, 1, "", "", "", "", 1},
        {2, 0, "", "", "Кино", "Звезда", 0},
        {2, 0, "", "", "", "", 0},
        {1, 1, "rec-blood", "", "Кино", "Группа крови", 0}, // only the rows of the asked playlist
        {1, 2, "", "", "", "", 3},
    };
    // Each mismatch prints the whole case.
    for (const auto &c : cases)
        EXPECT_EQ(FDb.GetPlaylistTrackID(c.Playlist, c.Track, QString::fromUtf8(c.Mbid), QString::fromUtf8(c.Stream),
                                         QString::fromUtf8(c.Artist), QString::fromUtf8(c.Title)),
                  c.Expected)
            << c.Playlist << " " << c.Track << " " << c.Mbid << " " << c.Stream << " " << c.Artist << " " << c.Title;
}

TEST_F(DBTest, LookupsFindTheirRowsOrZero)
{
    EXPECT_EQ(FDb.GetArtistID(QStringLiteral("mbid-aria")), 2);
    // An empty MBID finds nothing, even though the library has an artist without an MBID.
    EXPECT_EQ(FDb.GetArtistID(QString()), 0);
    EXPECT_EQ(FDb.DT_GetArtistID(QStringLiteral("mbid-kino")), 1);
    EXPECT_EQ(FDb.DT_GetArtistMBID(2), QStringLiteral("mbid-aria"));
    // Artist 3 has no MBID; unknown ids such as 42 give empty text rather than an error.
    EXPECT_EQ(FDb.DT_GetArtistMBID(3), QString());
    EXPECT_EQ(FDb.DT_GetArtistName(1), QStringLiteral("Кино"));
    EXPECT_EQ(FDb.DT_GetArtistName(42), QString());
    EXPECT_EQ(FDb.DT_GetAlbumID(2, QStringLiteral("group-hero")), 3);
    EXPECT_EQ(FDb.ST_GetAlbumID(1, QStringLiteral("group-blood")), 1);
    EXPECT_EQ(FDb.GetAlbumReleaseID(3, QStringLiteral("disc0003")), 3);
    // disc0001 belongs to album 1's release, so asked under album 3 it yields 0.
    EXPECT_EQ(FDb.GetAlbumReleaseID(3, QStringLiteral("disc0001")), 0);
    EXPECT_EQ(FDb.ST_GetAlbumRelease1(1, QStringLiteral("1989"), QStringLiteral("Звезда")), 2);
    EXPECT_EQ(FDb.ST_GetAlbumRelease1(1, QStringLiteral("1988"), QStringLiteral("Группа крови")), 0); // has a release group
    EXPECT_TRUE(FDb.ST_SourceExist(QStringLiteral("/music/kino/star.mp3")));
    // Stream paths are compared with their letter case.
    EXPECT_FALSE(FDb.ST_SourceExist(QStringLiteral("/music/kino/STAR.mp3")));
}

TEST_F(DBTest, TheMainConnectionServesTheSearchWorkerWhileTheInterfaceWrites)
{
    // Atomic because the search thread counts while the main thread writes.
    std::atomic<int> wrong{0};
    // 500 lookups of artist 2 run alongside 500 setting writes through the same TDB; any wrong
    // result, including 0 from a failed read, is counted.
    std::thread search([&] {
        for (int i = 0; i < 500; ++i)
            if (FDb.GetArtistID(QStringLiteral("mbid-aria")) != 2)
                ++wrong;
    });
    for (int i = 0; i < 500; ++i)
        FDb.SetSetting(QStringLiteral("MainFormWidth"), 1000 + i);
    search.join();
    EXPECT_EQ(wrong.load(), 0);
    // The last write wins, 1000 + 499; this holds only while the text key given to SetSetting and
    // SettingsKeys::MainFormWidth name the same setting.
    EXPECT_EQ(FDb.GetSetting(SettingsKeys::MainFormWidth), 1499);
}

// No SetUp: the library stays as created, with no artists, albums or queue entries until a test
// inserts them.
class BlankLibraryTest : public TLibraryFixture, public ::testing::Test {};

TEST_F(BlankLibraryTest, ArtistDownloadTruthTableAlsoWithAnEmptyAlbumTable)
{
    Main().ExecDirect(QStringLiteral("INSERT INTO Artist (id, name, mbid) VALUES (1, 'A', 'mbid-a'), (2, 'B', 'mbid-b')"));
    // Queue is the VALUES text of Download rows as (id_type, value). Across the cases artist 1
    // counts as pending when a type 3 row names its MBID, or when a type 1 row names, as text or
    // number, one of its own existing albums; other types, another artist's MBID or album, and an
    // album id without an album row give false.
    const struct {
        bool Albums; // album 5 of artist 1 and album 6 of artist 2
        const char *Queue;
        bool Pending;
    } cases[] = {
        {false, "", false},
        {false, "(3, 'mbid-a')", true},
        {false, "(3, 'mbid-b')", false},
        {false, "(2, 'mbid-a')", false},
        {false, "(1, '5')", false},
        {true, "", false},
        {true, "(3, 'mbid-a')", true},
        {true, "(1, '5')", true},
        {true, "(1, 5)", true}, // an id queued as a number is stored as text
        {true, "(1, '6')", false},
        {true, "(0, '1'), (2, 'mbid-a'), (1, '6')", false},
        {true, "(1, '6'), (3, 'mbid-a')", true},
    };
    for (const auto &c : cases) {
        // Both tables are emptied before every case, so no case sees the rows of the previous one.
        Main().ExecDirect(QStringLiteral("DELETE FROM Download; DELETE FROM Album"));
        if (c.Albums)
            Main().ExecDirect(QStringLiteral("INSERT INTO Album (id, id_artist, title) VALUES (5, 1, 'a'), (6, 2, 'b')"));
        // An empty Queue inserts nothing.
        if (c.Queue[0])
            Main().ExecDirect(QStringLiteral("INSERT INTO Download (id_type, value) VALUES ") + QString::fromLatin1(c.Queue));
        EXPECT_EQ(FDb.ST_ArtistDownload(1, QStringLiteral("mbid-a")), c.Pending) << c.Albums << " " << c.Queue;
    }
}

TEST(LibraryIndexesTest, ConnectGivesALibraryWithoutIndexesTheIndexesOfTheBlankOne)
{
    // One text of every explicit index as name and SQL, sorted by name and joined by line breaks;
    // sql IS NOT NULL leaves out SQLite's automatic indexes.
    const QString indexes = QStringLiteral("SELECT group_concat(name || ': ' || sql, '\n') FROM "
                                           "(SELECT name, sql FROM sqlite_master WHERE type='index' AND sql IS NOT NULL ORDER BY name)");
    TTempLibrary library;
    QString blank;
    {
        TSqlConnection db(QStringLiteral("setup"), library.Path(), HelperOptions());
        blank = Scalar(db, indexes).toString();
        TSqlQuery names(db, QStringLiteral("names"), QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL"));
        names.Exec();
        // Drops every explicit index of the blank library; the assertion after the loop confirms
        // none is left.
        for (; !names.Eof(); names.Next())
            db.ExecDirect(QStringLiteral("DROP INDEX ") + names.Value(QStringLiteral("name")).toString());
        ASSERT_EQ(Scalar(db, indexes), QVariant());
    }
    TDB db(library.Path());
    db.Connect();
    // Connect restores the same indexes, with the same SQL, as the blank library had.
    EXPECT_EQ(Scalar(db.Connection(TDbRole::Main), indexes).toString(), blank);
    // Counts the lines of the joined text, which equals the index count only while no index's SQL
    // itself contains a line break.
    EXPECT_EQ(LibraryIndexStatements().size(), blank.count(u'\n') + 1);
}

} // namespace
