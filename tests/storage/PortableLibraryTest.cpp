// The library file as any other SQLite reads it: Python's sqlite3 module checks it, writes to it, and
// the program finds what it wrote; the known-track look-up starts from the artist.
#include "StorageTestSupport.h"

#include "storage/QueryCatalogue.h"
#include "storage/SchemaUpgrade.h"
#include "storage/SqlQuery.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

// Lets GoogleTest print QString values in failure messages as quoted UTF-8 text; it sits at global
// scope beside QString rather than in the anonymous namespace, so GoogleTest's lookup finds it.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Runs a Python script with the database path as its argument; returns what it printed.
QString Python(const QString &path, const QString &script)
{
    QProcess python;
    // After -c and the script, the database path becomes sys.argv[1] inside the script.
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, path});
    // A Python that runs past 60 s yields a text that fails every comparison, rather than blocking
    // the test.
    if (!python.waitForFinished(60000))
        return QStringLiteral("python3 did not finish");
    // Output and errors are joined, so a Python traceback shows up in the failed comparison.
    return QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError()).trimmed();
}

// "ok" when Python's SQLite finds the file intact as it is, and again after it rebuilt every index the
// way it computes them (as a backup tool or a database browser may); otherwise what it reported.
QString IntegrityCheck(const QString &path, bool reindex = true)
{
    // With reindex false the first check's result is returned as it is, which lets a test see
    // damage before it is mended; %1 becomes Python's True or False.
    return Python(path, QStringLiteral("import sqlite3, sys\n"
                                       "db = sqlite3.connect(sys.argv[1])\n"
                                       "def check(): return '\\n'.join(r[0] for r in db.execute('PRAGMA integrity_check'))\n"
                                       "first = check()\n"
                                       "if first != 'ok' or not %1: print(first); sys.exit()\n"
                                       "db.execute('REINDEX'); db.commit()\n"
                                       "print(check())\n").arg(reindex ? QStringLiteral("True") : QStringLiteral("False")));
}

// The program's own import writes: artists and tracks with Cyrillic and Latin names in mixed case.
void ImportLikeTheProgram(TDB &db)
{
    // Cyrillic with Ё, German ß and accented Greek capitals: names whose case mapping goes beyond
    // ASCII.
    const QStringList artists = {QStringLiteral("Земфира"), QStringLiteral("ДДТ"), QStringLiteral("Ёлка"),
                                 QStringLiteral("Straße"), QStringLiteral("ΣΩΚΡΆΤΗΣ")};
    int n = 0;
    for (const QString &name : artists) {
        ++n;
        TSqlQuery artist = db.Query("ST_ArtistAdd");
        artist.Bind(QStringLiteral("NAME"), name).Bind(QStringLiteral("MBID"), QVariant()).Bind(QStringLiteral("date_added"), QStringLiteral("2026-01-15"));
        artist.Exec();
        // The new artist's id is taken as the largest id, which holds because each artist is the
        // latest row added.
        const int id = Scalar(db.Connection(TDbRole::Sync), QStringLiteral("SELECT max(id) FROM Artist")).toInt();
        TSqlQuery album = db.Query("ST_AlbumAndAlbumReleaseAdd");
        album.Bind(QStringLiteral("id_artist"), id).Bind(QStringLiteral("title"), QStringLiteral("Альбом")).Bind(QStringLiteral("date"), QStringLiteral("2000"));
        album.Exec();
        // The release the previous statement created is found back by artist, album date and
        // title.
        const int release = db.ST_GetAlbumRelease1(id, QStringLiteral("2000"), QStringLiteral("Альбом"));
        TSqlQuery track = db.Query("ST_TrackAndTrackSourceAdd");
        // Each track gets a numbered title and its own stream, so lookups tell the five apart.
        track.Bind(QStringLiteral("id_album_release"), release)
            .Bind(QStringLiteral("number"), QStringLiteral("A1"))
            .Bind(QStringLiteral("title"), QStringLiteral("Искала Ёжика %1").arg(n))
            .Bind(QStringLiteral("time"), 200)
            .Bind(QStringLiteral("source_name"), name)
            .Bind(QStringLiteral("id_source_from"), 7)
            .Bind(QStringLiteral("stream"), QStringLiteral("/music/%1.mp3").arg(n))
            .Bind(QStringLiteral("stream_browse"), QVariant());
        track.Exec();
    }
}

// The tracks ST_TrackSelect finds for this artist and title, as "id source" texts.
QStringList KnownTracks(TDB &db, const QString &artist, const QString &title, const QString &stream = QStringLiteral("/other.mp3"))
{
    // The default stream matches no source, so id_source comes back empty and a match reads as the
    // id followed by a space.
    TSqlQuery query = db.Query("ST_TrackSelect");
    query.Bind(QStringLiteral("artist"), artist).Bind(QStringLiteral("title"), title).Bind(QStringLiteral("stream"), stream).Exec();
    QStringList found;
    for (int i = 0; i < query.RowCount(); ++i)
        found << query.Rows().Value(i, QStringLiteral("id")).toString() + u' '
                + query.Rows().Value(i, QStringLiteral("id_source")).toString();
    return found;
}

TEST(PortableLibraryTest, AnotherSqliteFindsTheLibraryIntactAfterACyrillicImport)
{
    TTempLibrary library;
    {
        TDB db(library.Path());
        db.Connect();
        ImportLikeTheProgram(db);
        // Lookups in other letter cases find tracks 1 and 4, including the upper-cased German name
        // that keeps its ß.
        EXPECT_EQ(KnownTracks(db, QStringLiteral("ЗЕМФИРА"), QStringLiteral("искала ёжика 1")), QStringList{QStringLiteral("1 ")});
        EXPECT_EQ(KnownTracks(db, QStringLiteral("STRAßE"), QStringLiteral("ИСКАЛА ЁЖИКА 4")), QStringList{QStringLiteral("4 ")});
        // Here the stream is track 5's own file, so its source id comes back too.
        EXPECT_EQ(KnownTracks(db, QStringLiteral("σωκράτης"), QStringLiteral("Искала ёжика 5"), QStringLiteral("/music/5.mp3")),
                  QStringList{QStringLiteral("5 5")});
    }
    // Checked after the block has destroyed TDB, so the program no longer has the file open.
    EXPECT_EQ(IntegrityCheck(library.Path()), QStringLiteral("ok"));
}

TEST(PortableLibraryTest, ARevision4LibraryWithLowerIndexesIsMendedByTheUpgrade)
{
    // The indexes revision 4 had: built with the program's LOWER, which other SQLites read differently.
    TTempLibrary library;
    {
        TDB db(library.Path());
        db.Connect();
        ImportLikeTheProgram(db);
        TSqlConnection &c = db.Connection(TDbRole::Main);
        // Turns the fresh library back into the revision 4 layout: drops the folded columns and
        // their indexes and the later tables and columns, rebuilds Download as a plain table, adds
        // the LOWER indexes and sets DB_REV to 4.
        c.ExecDirect(QStringLiteral("DROP INDEX Artist_name_folded; DROP INDEX Track_title_folded; DROP INDEX Artist_awaiting_mbid;"
                                    "CREATE TABLE Download2 (id INTEGER PRIMARY KEY AUTOINCREMENT, id_type INTEGER, value TEXT);"
                                    "DROP TABLE Download; ALTER TABLE Download2 RENAME TO Download;"
                                    "ALTER TABLE Artist DROP COLUMN awaiting_mbid; ALTER TABLE Artist DROP COLUMN name_folded;"
                                    "ALTER TABLE Track DROP COLUMN title_folded;"
                                    "ALTER TABLE Bio DROP COLUMN source; ALTER TABLE Bio DROP COLUMN url;"
                                    "DROP TABLE ArtistWebInfo; DROP TABLE PicturePlaceholder;"
                                    "CREATE INDEX Artist_name_lower ON Artist (LOWER(name));"
                                    "CREATE INDEX Track_title_lower ON Track (LOWER(title));"
                                    "UPDATE Settings SET value='4' WHERE key='DB_REV'"));
    }
    // Without the reindex, Python's SQLite reports entries missing from the LOWER index, proving
    // the library is damaged before the upgrade.
    ASSERT_TRUE(IntegrityCheck(library.Path(), false).contains(QStringLiteral("missing from index Artist_name_lower")));
    UpgradeSchema(library.Path());
    // The upgrade reaches the current revision and leaves nothing for another SQLite to report,
    // even after that SQLite rebuilds every index.
    EXPECT_EQ(ReadSchemaRevision(library.Path()), CurrentSchemaRevision);
    EXPECT_EQ(IntegrityCheck(library.Path()), QStringLiteral("ok"));
    TDB db(library.Path());
    db.Connect();
    // Ёлка is found in lower case with the title in upper case through the upgraded library.
    EXPECT_EQ(KnownTracks(db, QStringLiteral("ёлка"), QStringLiteral("ИСКАЛА ЁЖИКА 3")), QStringList{QStringLiteral("3 ")});
}

TEST(PortableLibraryTest, ARevision0LibraryUpgradedPassesAnotherSqlitesCheckAndFindsItsNamesInAnyCase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data"));
    // Writes the oldest layout to a fresh path, which the upgrade must bring forward.
    CreateRevision0(path);
    UpgradeSchema(path);
    EXPECT_EQ(IntegrityCheck(path), QStringLiteral("ok"));
    TDB db(path);
    db.Connect();
    // Checked again once TDB has connected, so opening the upgraded library leaves it intact too.
    EXPECT_EQ(IntegrityCheck(path), QStringLiteral("ok"));
    // The revision 0 library holds Кино's track 1, found with both names in mixed case.
    EXPECT_EQ(KnownTracks(db, QStringLiteral("КИНО"), QStringLiteral("группа КРОВИ")), QStringList{QStringLiteral("1 ")});
}

TEST(PortableLibraryTest, ARowAnotherProgramWritesIsFoundInAnyLetterCase)
{
    TTempLibrary library;
    // Python writes the rows with none of the folded columns filled in.
    const QString written = Python(library.Path(), QStringLiteral(
        "import sqlite3, sys\n"
        "db = sqlite3.connect(sys.argv[1])\n"
        "db.execute(\"INSERT INTO Artist (id, name) VALUES (7, 'Сплин')\")\n"
        "db.execute(\"INSERT INTO Album (id, id_artist, title, date, id_type) VALUES (7, 7, 'Гранатовый альбом', '1998', 1)\")\n"
        "db.execute(\"INSERT INTO AlbumRelease (id, id_album, title, date) VALUES (7, 7, 'Гранатовый альбом', '1998')\")\n"
        "db.execute(\"INSERT INTO Track (id, id_album_release, number, title) VALUES (7, 7, '1', 'Орбит без сахара')\")\n"
        "db.commit()\n"
        "print('written')\n"));
    ASSERT_EQ(written, QStringLiteral("written"));
    TDB db(library.Path());
    db.Connect();
    // After Connect, the rows another program wrote carry their lower-cased name and title in the
    // folded columns.
    EXPECT_EQ(Scalar(db.Connection(TDbRole::Main), QStringLiteral("SELECT name_folded || '/' || (SELECT title_folded FROM Track WHERE id = 7) FROM Artist WHERE id = 7")),
              QVariant(QStringLiteral("сплин/орбит без сахара")));
    // So the case-insensitive lookup finds track 7 with any mix of cases.
    EXPECT_EQ(KnownTracks(db, QStringLiteral("сПлИн"), QStringLiteral("ОРБИТ без сахара")), QStringList{QStringLiteral("7 ")});
    EXPECT_EQ(IntegrityCheck(library.Path()), QStringLiteral("ok"));
}

// The plan of a statement, one line per step, on a connection with the program's functions.
QStringList Plan(TSqlConnection &connection, const QString &sql)
{
    // Prefixed with EXPLAIN QUERY PLAN, whose detail column holds one step per row.
    TSqlQuery plan(connection, QStringLiteral("plan"), QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
    plan.Exec();
    QStringList steps;
    for (int i = 0; i < plan.RowCount(); ++i)
        steps << plan.Rows().Value(i, QStringLiteral("detail")).toString();
    return steps;
}

TEST(PortableLibraryTest, TheKnownTrackLookUpStartsFromTheArtistWhateverTheStatisticsSay)
{
    TTempLibrary library;
    TDB db(library.Path());
    db.Connect();
    TSqlConnection &c = db.Connection(TDbRole::Main);
    // Statistics of a library where a title is far more selective than an artist name: the planner
    // would start from the title, and visit every track of that title in the library.
    c.ExecDirect(QStringLiteral("ANALYZE; DELETE FROM sqlite_stat1;"
                                "INSERT INTO sqlite_stat1 VALUES ('Artist', 'Artist_name_folded', '10000 3'),"
                                "('Track', 'Track_title_folded', '100000 1'), ('Track', 'Track_album_release', '100000 10'),"
                                "('Album', 'Album_artist_group', '20000 2 1'), ('AlbumRelease', 'AlbumRelease_album', '20000 1');"
                                "ANALYZE sqlite_schema"));
    // Plans the program's own ST_TrackSelect text.
    const QStringList steps = Plan(c, FindNamedQuery("ST_TrackSelect")->Text);
    ASSERT_FALSE(steps.isEmpty());
    // The first step must search Artist through its folded-name index.
    EXPECT_TRUE(steps.first().startsWith(QStringLiteral("SEARCH Artist USING"))
                && steps.first().contains(QStringLiteral("INDEX Artist_name_folded (name_folded=?)"))) << steps.join(u'\n').toStdString();
    // No step may use the title index or scan a whole table.
    for (const QString &step : steps)
        EXPECT_FALSE(step.contains(QStringLiteral("Track_title_folded")) || step.startsWith(QStringLiteral("SCAN")))
            << steps.join(u'\n').toStdString();
}

} // namespace
