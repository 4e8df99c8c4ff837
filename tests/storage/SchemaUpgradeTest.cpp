/*
 * Tests the schema upgrade of a library file. An upgrade works on a ".new" copy of the data file
 * and applies each revision script after the stored DB_REV as its own transaction. It then moves
 * the old file to a ".rev<N>" backup and moves the copy onto the data file's name, showing the
 * upgrade view before the work and hiding it after. The file helpers are overridden to inject a
 * failed final move or a process death between the two moves. The interrupted-start tests check
 * how RecoverInterruptedUpgrade resolves what such a death leaves behind.
 */
#include "StorageTestSupport.h"

#include "storage/SchemaUpgrade.h"
#include "storage/SqlQuery.h"
#include "support/Errors.h"
#include "support/Log.h"
#include "support/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A missing or unreadable file yields an empty array, so comparing a missing file with empty
// content would pass; tests check existence separately where it matters.
QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Records ShowUpgrading and HideUpgrading in call order, so a test can check that the view was
// paired, or never shown at all.
class TRecordingView : public ISchemaUpgradeView {
public:
    void ShowUpgrading() override { Calls << QStringLiteral("show"); }
    void HideUpgrading() override { Calls << QStringLiteral("hide"); }
    QStringList Calls;
};

// Fails the move of the upgraded copy onto the database name.
class TFailingFinalMove : public TSchemaUpgradeFiles {
public:
    // Only a rename whose source ends in ".new" fails; every other move still goes to the base
    // class, so the backup move runs normally.
    bool Rename(const QString &from, const QString &to, QString &error) override
    {
        if (from.endsWith(QStringLiteral(".new"))) {
            error = QStringLiteral("Permission denied");
            return false;
        }
        return TSchemaUpgradeFiles::Rename(from, to, error);
    }
};

// The program dies (as under kill -9) once the old file is moved away and before the upgraded copy takes
// its name.
class TKilledBetweenMoves : public TSchemaUpgradeFiles {
public:
    bool Rename(const QString &from, const QString &to, QString &error) override
    {
        // std::_Exit ends the process at once with status 9, without destructors or atexit
        // handlers, leaving the files exactly as they are on disk; EXPECT_EXIT runs this in a
        // death-test child and checks that status.
        if (from.endsWith(QStringLiteral(".new")))
            std::_Exit(9);
        return TSchemaUpgradeFiles::Rename(from, to, error);
    }
};

// Turns a thrown EError into its message and returns an empty string when the upgrade finishes, so
// expected failures can be compared as plain strings.
QString UpgradeError(const QString &path, TSchemaUpgradeFiles *files = nullptr, ISchemaUpgradeView *view = nullptr)
{
    try {
        UpgradeSchema(path, view, files);
    } catch (const EError &e) {
        return e.Message();
    }
    return {};
}

class SchemaUpgradeTest : public ::testing::Test {
protected:
    void SetUp() override { CreateRevision0(FPath); }
    // FDir is declared before FPath, so it is constructed first and FPath can take a path inside
    // it.
    QTemporaryDir FDir;
    QString FPath = FDir.filePath(QStringLiteral("data"));
};

TEST_F(SchemaUpgradeTest, Revision0EndsAtRevision5WithTheFavouritesAsAPlaylistAndAByteExactBackup)
{
    const QByteArray original = FileBytes(FPath);
    TRecordingView view;
    UpgradeSchema(FPath, &view);

    // The view is shown and hidden exactly once around a real upgrade.
    EXPECT_EQ(view.Calls, (QStringList{QStringLiteral("show"), QStringLiteral("hide")}));
    // The backup takes the revision the file started from, ".rev0" here, and must match the
    // pre-upgrade bytes exactly.
    EXPECT_EQ(FileBytes(FPath + QStringLiteral(".rev0")), original);
    EXPECT_FALSE(QFile::exists(FPath + QStringLiteral(".new")));
    EXPECT_EQ(ReadSchemaRevision(FPath), CurrentSchemaRevision);

    TSqlConnection db(QStringLiteral("check"), FPath, HelperOptions());
    // The favourites table and the temporary tables used by the scripts must be gone from the
    // schema.
    EXPECT_EQ(Count(db, QStringLiteral("sqlite_master"),
                    QStringLiteral("name IN ('Favorite','tl_temp_table','tunelark_temp_table','tunelark_temp_table0')")),
              0);
    EXPECT_EQ(Count(db, QStringLiteral("sqlite_master"), QStringLiteral("name IN ('TrackSources','Radio')")), 2);

    TSqlQuery playlists(db, QStringLiteral("p"), QStringLiteral("SELECT id, name, id_type FROM Playlist ORDER BY id"));
    playlists.Exec();
    ASSERT_EQ(playlists.RowCount(), 2);
    EXPECT_EQ(playlists.Rows().Data[0], (QVariantList{1LL, QStringLiteral("Rock"), QVariant()}));
    // The former favourites become playlist 2, named "Favorite" with id_type 1, placed after the
    // existing playlist.
    EXPECT_EQ(playlists.Rows().Data[1], (QVariantList{2LL, QStringLiteral("Favorite"), 1LL}));

    TSqlQuery rows(db, QStringLiteral("r"),
                   QStringLiteral("SELECT id_playlist, \"order\", title, stream, id_track, source_name, id_source_from "
                                  "FROM PlaylistTrack ORDER BY id_playlist, \"order\", id"));
    rows.Exec();
    // Favourites follow the existing playlist rows as playlist 2; rows of playlist 7 are kept
    // although Playlist only holds ids 1 and 2.
    const QList<QVariantList> expected = {
        {1LL, 1LL, QStringLiteral("Группа крови"), QStringLiteral("C:\\Music\\Kino\\01.mp3"), QVariant(), QVariant(), QVariant()},
        {1LL, 2LL, QStringLiteral("X"), QStringLiteral("http://www.youtube.com/watch?v=x"), QVariant(), QVariant(), QVariant()},
        {2LL, 1LL, QStringLiteral("Y"), QStringLiteral("yt-id-y"), QVariant(), QVariant(), QVariant()},
        {2LL, 2LL, QStringLiteral("Группа крови"), QStringLiteral("C:\\Music\\Kino\\01.mp3"), QVariant(), QVariant(), QVariant()},
        {7LL, 1LL, QStringLiteral("Lost"), QStringLiteral("C:\\Music\\lost.mp3"), QVariant(), QVariant(), QVariant()},
    };
    EXPECT_EQ(rows.Rows().Data, expected);

    // Both concerts survive the rebuild, also the one whose artist is long gone.
    EXPECT_EQ(Count(db, QStringLiteral("Concert"), QStringLiteral("location IS NULL")), 2);
    // Settings rows of the old file are kept as they were.
    EXPECT_EQ(Count(db, QStringLiteral("Settings"), QStringLiteral("key='MainFormWidth'")), 2);
}

TEST_F(SchemaUpgradeTest, Revision2RunsOnlyTheLaterScripts)
{
    {
        // The inner scope closes the setup connection before the upgrade opens the file.
        TSqlConnection db(QStringLiteral("setup"), FPath, HelperOptions());
        TSqlQuery(db, QStringLiteral("Rev1"), SchemaUpgradeText("Rev1")).Exec();
        TSqlQuery(db, QStringLiteral("Rev2"), SchemaUpgradeText("Rev2")).Exec();
        // A row inserted at revision 2 must outlive the later scripts.
        db.ExecDirect(QStringLiteral("INSERT INTO Radio (id_type, name, stream) VALUES (2, 'Rock FM', 'http://r')"));
    }
    ASSERT_EQ(ReadSchemaRevision(FPath), 2);
    UpgradeSchema(FPath); // Rev1 or Rev2 again would fail: their tables exist
    EXPECT_EQ(ReadSchemaRevision(FPath), CurrentSchemaRevision);
    // The backup suffix follows the starting revision, so a revision 2 file is kept as ".rev2".
    EXPECT_TRUE(QFile::exists(FPath + QStringLiteral(".rev2")));
    TSqlConnection db(QStringLiteral("check"), FPath, HelperOptions());
    EXPECT_EQ(Count(db, QStringLiteral("Radio")), 1);
}

TEST_F(SchemaUpgradeTest, AnUnusableRevisionIsReportedWithoutTouchingTheFile)
{
    // One revision past CurrentSchemaRevision, which the upgrade must refuse.
    const QByteArray newer = QByteArray("UPDATE Settings SET value='") + QByteArray::number(CurrentSchemaRevision + 1) + "' WHERE key='DB_REV'";
    const struct {
        const char *Setup;
        const char *Message;
    } cases[] = {
        {"UPDATE Settings SET value='abc' WHERE key='DB_REV'", "DB_REV value not found in database"},
        {"UPDATE Settings SET value='' WHERE key='DB_REV'", "DB_REV value not found in database"},
        {"DELETE FROM Settings WHERE key='DB_REV'", "DB_REV value not found in database"},
        {newer.constData(), "Database has a newer version than application. Application must be updated"},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("data"));
        CreateRevision0(path);
        // The temporary connection lives only for this statement, so it is closed before the bytes
        // are read.
        TSqlConnection(QStringLiteral("setup"), path, HelperOptions()).ExecDirect(QString::fromLatin1(c.Setup));
        const QByteArray before = FileBytes(path);
        TRecordingView view;
        EXPECT_EQ(UpgradeError(path, nullptr, &view), QString::fromLatin1(c.Message)) << c.Setup;
        // A bad revision is detected before the view is shown, and no copy is started.
        EXPECT_TRUE(view.Calls.isEmpty());
        EXPECT_EQ(FileBytes(path), before);
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".new")));
    }
}

TEST_F(SchemaUpgradeTest, AnExistingBackupStopsTheUpgradeAndKeepsBothFiles)
{
    // The backup is changed after copying, so its bytes differ from the data file and either one
    // being overwritten would show.
    QFile::copy(FPath, FPath + QStringLiteral(".rev0"));
    TSqlConnection(QStringLiteral("setup"), FPath + QStringLiteral(".rev0"), HelperOptions())
        .ExecDirect(QStringLiteral("INSERT INTO Artist (name) VALUES ('only in the backup')"));
    const QByteArray backup = FileBytes(FPath + QStringLiteral(".rev0"));
    const QByteArray original = FileBytes(FPath);
    TRecordingView view;

    const QString error = UpgradeError(FPath, nullptr, &view);
    // Moving the data file onto the existing ".rev0" fails, and the message names the data file as
    // the source of that move.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Rename file ") + FPath + QStringLiteral(" error: "))) << error.toStdString();
    EXPECT_EQ(FileBytes(FPath), original);
    EXPECT_EQ(FileBytes(FPath + QStringLiteral(".rev0")), backup);
    // The view is still hidden after the failure, so show and hide stay paired.
    EXPECT_EQ(view.Calls, (QStringList{QStringLiteral("show"), QStringLiteral("hide")}));

    // Once the backup is moved away the next start upgrades.
    QFile::rename(FPath + QStringLiteral(".rev0"), FPath + QStringLiteral(".old"));
    UpgradeSchema(FPath);
    EXPECT_EQ(ReadSchemaRevision(FPath), CurrentSchemaRevision);
}

TEST_F(SchemaUpgradeTest, AFailedFinalMoveLeavesTheOldDatabaseInPlace)
{
    const QByteArray original = FileBytes(FPath);
    TFailingFinalMove files;
    // The message names the ".new" source, and the data file ends up with its original bytes and
    // no backup beside it.
    EXPECT_EQ(UpgradeError(FPath, &files), QStringLiteral("Rename file ") + FPath + QStringLiteral(".new error: Permission denied"));
    EXPECT_EQ(FileBytes(FPath), original);
    EXPECT_FALSE(QFile::exists(FPath + QStringLiteral(".rev0")));
    EXPECT_EQ(ReadSchemaRevision(FPath + QStringLiteral(".new")), CurrentSchemaRevision); // the upgraded copy stays behind
}

TEST_F(SchemaUpgradeTest, AFailingScriptReportsSqliteTextAndLeavesTheFileAlone)
{
    // Without Favorite, the script of a later revision fails and its SQLite message is passed
    // through unchanged.
    TSqlConnection(QStringLiteral("setup"), FPath, HelperOptions()).ExecDirect(QStringLiteral("DROP TABLE Favorite"));
    const QByteArray original = FileBytes(FPath);
    EXPECT_EQ(UpgradeError(FPath), QStringLiteral("no such table: Favorite"));
    EXPECT_EQ(FileBytes(FPath), original);
    // Each revision is one transaction: the copy stops at the last complete one.
    EXPECT_EQ(ReadSchemaRevision(FPath + QStringLiteral(".new")), 3);
}

TEST(SchemaUpgradeCurrentTest, TheCurrentRevisionIsNeitherCopiedNorMoved)
{
    // A library already at the current revision: nothing is shown, copied, backed up or rewritten.
    TTempLibrary library;
    const QByteArray original = FileBytes(library.Path());
    TRecordingView view;
    UpgradeSchema(library.Path(), &view);
    EXPECT_TRUE(view.Calls.isEmpty());
    EXPECT_EQ(FileBytes(library.Path()), original);
    EXPECT_FALSE(QFile::exists(library.Path() + QStringLiteral(".new")));
    EXPECT_FALSE(QFile::exists(library.Path() + QStringLiteral(".rev5")));
}

// A library of revision 0 whose upgrade was killed between its two moves, started again as the program
// starts: the data folder first (where a blank library would be copied in), then the upgrade.
class TInterruptedLibrary {
public:
    // Leaves the state of a killed upgrade: the data file gone, the upgraded ".new" copy present
    // and the ".rev0" backup holding the original bytes.
    TInterruptedLibrary()
    {
        CreateRevision0(Path);
        Original = FileBytes(Path);
        TKilledBetweenMoves killer;
        EXPECT_EXIT(UpgradeSchema(Path, nullptr, &killer), ::testing::ExitedWithCode(9), "");
    }

    void Start()
    {
        TPaths paths;
        // Strips the "Resources/db_blank" suffix so that paths.BlankDatabase() rebuilds the same
        // blank file; for "/x/Resources/db_blank" the program folder becomes "/x/".
        paths.ProgramFolder = BlankDatabasePath().chopped(QStringLiteral("Resources/db_blank").size());
        paths.DataFolder = Dir.path() + u'/';
        paths.DatabaseFile = Path;
        paths.ArtistImageFolder = paths.DataFolder + QStringLiteral("image/artist/");
        paths.AlbumImageFolder = paths.DataFolder + QStringLiteral("image/album/");
        paths.LogFile = LogFile();
        ASSERT_TRUE(QFile::exists(paths.BlankDatabase()));
        // The paths returned by Paths() are restored after PrepareDataFolder, so whatever it sets
        // does not outlast this start.
        const TPaths before = Paths();
        PrepareDataFolder(paths);
        SetPaths(before);
        // Recovery runs before the upgrade, as at program start, and can fall back on the blank
        // file when nothing else is usable.
        RecoverInterruptedUpgrade(Path, paths.BlankDatabase());
        UpgradeSchema(Path);
    }

    qlonglong Artists(const QString &name)
    {
        TSqlConnection db(QStringLiteral("check"), Path, HelperOptions());
        return Count(db, QStringLiteral("Artist"), QStringLiteral("name='%1'").arg(name));
    }

    QTemporaryDir Dir;
    QString Path = Dir.filePath(QStringLiteral("data"));
    QString New = Path + QStringLiteral(".new");
    QString Backup = Path + QStringLiteral(".rev0");
    QByteArray Original;
};

// A complete copy at the current revision is taken as the database, keeps the original data, and
// leaves the backup untouched.
TEST(InterruptedUpgradeTest, TheUpgradedCopyTakesTheNameAtTheNextStart)
{
    TLogCapture log;
    TInterruptedLibrary library;
    ASSERT_FALSE(QFile::exists(library.Path));
    ASSERT_TRUE(QFile::exists(library.New));
    ASSERT_EQ(FileBytes(library.Backup), library.Original);

    library.Start();
    EXPECT_EQ(ReadSchemaRevision(library.Path), CurrentSchemaRevision);
    EXPECT_EQ(library.Artists(QStringLiteral("Кино")), 1);
    EXPECT_FALSE(QFile::exists(library.New));
    EXPECT_EQ(FileBytes(library.Backup), library.Original);
    EXPECT_EQ(log.Messages(), QStringList{QStringLiteral("Database upgrade was interrupted: the upgraded copy ") + library.New
                                          + QStringLiteral(" is the database now")});
}

TEST(InterruptedUpgradeTest, WithoutAUsableCopyTheBackupIsRestoredAndUpgradedAgain)
{
    const struct {
        const char *What;
        // Each case damages the ".new" copy in its own way before the next start.
        std::function<void(const QString &newPath)> Spoil;
    } cases[] = {
        {"copy gone", [](const QString &newPath) { QFile::remove(newPath); }},
        {"copy cut short", [](const QString &newPath) { QFile(newPath).resize(QFileInfo(newPath).size() / 2); }},
        {"copy of an older revision",
         [](const QString &newPath) {
             // A copy that reports an older revision is not accepted, even though it is complete.
             TSqlConnection(QStringLiteral("spoil"), newPath, HelperOptions())
                 .ExecDirect(QStringLiteral("UPDATE Settings SET value='3' WHERE key='DB_REV'"));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TLogCapture log;
        TInterruptedLibrary library;
        c.Spoil(library.New);
        // In each case the backup is restored, upgraded again and kept byte for byte, and one log
        // line says so.
        library.Start();
        EXPECT_EQ(ReadSchemaRevision(library.Path), CurrentSchemaRevision);
        EXPECT_EQ(library.Artists(QStringLiteral("Кино")), 1);
        EXPECT_EQ(FileBytes(library.Backup), library.Original);
        EXPECT_EQ(log.Messages(), QStringList{QStringLiteral("Database upgrade was interrupted: restored ") + library.Backup
                                              + QStringLiteral(", upgrading it again")});
    }
}

TEST(InterruptedUpgradeTest, NothingToRecoverStartsWithTheBlankLibrary)
{
    TLogCapture log;
    TInterruptedLibrary library;
    // With no backup and a truncated copy, only the blank library copied in by PrepareDataFolder
    // is left; it is upgraded and holds none of the old artists.
    QFile::remove(library.Backup);
    QFile(library.New).resize(100);
    library.Start();
    EXPECT_EQ(ReadSchemaRevision(library.Path), CurrentSchemaRevision);
    EXPECT_EQ(library.Artists(QStringLiteral("Кино")), 0);
    ASSERT_EQ(log.Messages().size(), 1);
    EXPECT_TRUE(log.Messages().first().startsWith(QStringLiteral("Database upgrade was interrupted and left nothing to recover")));
}

} // namespace
