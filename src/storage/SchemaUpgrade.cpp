#include "storage/SchemaUpgrade.h"

#include "storage/SqlConnection.h"
#include "storage/SqlQuery.h"
#include "support/Errors.h"
#include "support/Log.h"
#include "support/Paths.h"

#include <QFile>

namespace {

const char *const GetRevText = "SELECT value FROM Settings WHERE key=\"DB_REV\"";

const char *const Rev1Text =
    "CREATE TABLE TrackSources (\n"
    "id INTEGER PRIMARY KEY AUTOINCREMENT, \n"
    "id_track INTEGER REFERENCES Track (id) ON DELETE CASCADE ON UPDATE CASCADE, \n"
    "source_name TEXT NOT NULL, \n"
    "id_source_from INTEGER NOT NULL, \n"
    "stream TEXT NOT NULL, \n"
    "stream_browse TEXT);\n"
    "UPDATE Settings SET value=\"1\" WHERE key=\"DB_REV\";";
const char *const Rev2Text =
    "CREATE TABLE Radio (\n"
    "id INTEGER PRIMARY KEY AUTOINCREMENT, \n"
    "id_type INTEGER NOT NULL, \n"
    "name TEXT NOT NULL UNIQUE, \n"
    "stream TEXT);\n"
    "UPDATE Settings SET value=\"2\" WHERE key=\"DB_REV\";";
const char *const Rev3Text =
    "ALTER TABLE Concert RENAME TO tl_temp_table;\n"
    "CREATE TABLE Concert (id INTEGER PRIMARY KEY AUTOINCREMENT, id_artist INTEGER REFERENCES Artist (ID) ON UPDATE CASCADE ON DELETE CASCADE, id_concert INTEGER, title TEXT, location TEXT, date TEXT, region_lat REAL, region_lng REAL, ticket_url TEXT, sync_date DATE);\n"
    "INSERT INTO Concert (id, id_artist, id_concert, title, date, region_lat, region_lng, ticket_url, sync_date) SELECT id, id_artist, id_concert, title, date, region_lat, region_lng, ticket_url, sync_date FROM tl_temp_table;\n"
    "DROP TABLE tl_temp_table;\n"
    "UPDATE Settings SET value=\"3\" WHERE key=\"DB_REV\";";
const char *const Rev4Text =
    "--1\n"
    "ALTER TABLE Playlist RENAME TO tunelark_temp_table;\n"
    "CREATE TABLE Playlist (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, id_type INTEGER);\n"
    "INSERT INTO Playlist (id, name) SELECT id, name FROM tunelark_temp_table;\n"
    "ALTER TABLE PlaylistTrack RENAME TO tunelark_temp_table0;\n"
    "CREATE TABLE PlaylistTrack (id INTEGER PRIMARY KEY AUTOINCREMENT, id_playlist INTEGER REFERENCES Playlist (id) ON UPDATE CASCADE ON DELETE CASCADE, id_track \n"
    "INTEGER, mbid_track TEXT, source TEXT, \"order\" INTEGER, title TEXT, artist TEXT, time INTEGER);\n"
    "INSERT INTO PlaylistTrack (id, id_playlist, id_track, mbid_track, source, \"order\", title, artist, time) SELECT id, id_playlist, id_track, mbid_track, \n"
    "source, \"order\", title, artist, time FROM tunelark_temp_table0;\n"
    "DROP TABLE tunelark_temp_table0;\n"
    "DROP TABLE tunelark_temp_table;\n"
    "--2\n"
    "INSERT INTO Playlist (name, id_type) VALUES (\"Favorite\", 1);\n"
    "--3\n"
    "INSERT INTO PlaylistTrack (id_playlist, id_track, mbid_track, source, \"order\", title, artist, time) SELECT (SELECT id FROM Playlist WHERE id_type=1) AS \n"
    "id_playlist, id_track, mbid_track, source, \"order\", title, artist, time FROM Favorite;\n"
    "--4\n"
    "DROP TABLE Favorite;\n"
    "--5\n"
    "UPDATE PlaylistTrack SET id_track=NULL;\n"
    "--6\n"
    "ALTER TABLE PlaylistTrack RENAME TO tunelark_temp_table;\n"
    "CREATE TABLE PlaylistTrack (id INTEGER PRIMARY KEY AUTOINCREMENT, id_playlist INTEGER REFERENCES Playlist (id) ON UPDATE CASCADE ON DELETE CASCADE, id_track \n"
    "INTEGER REFERENCES Track (id) ON DELETE SET NULL ON UPDATE CASCADE, mbid_track TEXT, title TEXT, artist TEXT, time INTEGER, source_name TEXT, id_source_from \n"
    "INTEGER, stream TEXT, \"order\" INTEGER);\n"
    "INSERT INTO PlaylistTrack (id, id_playlist, id_track, mbid_track, title, artist, time, stream, \"order\") SELECT id, id_playlist, id_track, mbid_track, title, \n"
    "artist, time, source, \"order\" FROM tunelark_temp_table;\n"
    "DROP TABLE tunelark_temp_table;\n"
    "UPDATE Settings SET value=\"4\" WHERE key=\"DB_REV\";";

// Case-insensitive look-ups through folded names stored beside the names, indexed with SQLite's own
// means only (the LOWER indexes of revision 4 were read differently by every other SQLite); the mark of
// artists waiting for identification; the retry time of a failed queue item.
const char *const Rev5Text =
    "DROP INDEX IF EXISTS Artist_name_lower;\n"
    "DROP INDEX IF EXISTS Track_title_lower;\n"
    "ALTER TABLE Artist ADD COLUMN name_folded TEXT;\n"
    "ALTER TABLE Artist ADD COLUMN awaiting_mbid INTEGER NOT NULL DEFAULT 0;\n"
    "ALTER TABLE Track ADD COLUMN title_folded TEXT;\n"
    "ALTER TABLE Download ADD COLUMN retry_at TEXT;\n"
    "ALTER TABLE Download ADD COLUMN failures INTEGER NOT NULL DEFAULT 0;\n"
    "UPDATE Artist SET name_folded = tl_fold(name);\n"
    "UPDATE Track SET title_folded = tl_fold(title);\n"
    "CREATE INDEX IF NOT EXISTS Artist_name_folded ON Artist (name_folded);\n"
    "CREATE INDEX IF NOT EXISTS Artist_awaiting_mbid ON Artist (awaiting_mbid);\n"
    "CREATE INDEX IF NOT EXISTS Track_title_folded ON Track (title_folded);\n"
    "UPDATE Settings SET value=\"5\" WHERE key=\"DB_REV\";";

// What the open web services answered about an artist, so that a picture or a biography is asked once
// per artist and not at every showing (a "none" answer is asked again after a while); the content
// digests of pictures known to be placeholders; the source of a stored biography.
const char *const Rev6Text =
    "CREATE TABLE IF NOT EXISTS ArtistWebInfo (artist_key TEXT NOT NULL UNIQUE, wikidata TEXT, wikidata_image TEXT, "
    "wikidata_ruwiki TEXT, wikidata_enwiki TEXT, wikidata_at TEXT, picture_url TEXT, picture_source TEXT, "
    "picture_digest TEXT, picture_at TEXT, bio TEXT, bio_source TEXT, bio_url TEXT, bio_lang TEXT, bio_at TEXT);\n"
    "CREATE INDEX IF NOT EXISTS ArtistWebInfo_picture_digest ON ArtistWebInfo (picture_digest);\n"
    "CREATE TABLE IF NOT EXISTS PicturePlaceholder (digest TEXT NOT NULL UNIQUE);\n"
    "ALTER TABLE Bio ADD COLUMN source TEXT;\n"
    "ALTER TABLE Bio ADD COLUMN url TEXT;\n"
    "UPDATE Settings SET value=\"6\" WHERE key=\"DB_REV\";";

const char *RevText(int revision)
{
    switch (revision) {
    case 1:
        return Rev1Text;
    case 2:
        return Rev2Text;
    case 3:
        return Rev3Text;
    case 4:
        return Rev4Text;
    case 5:
        return Rev5Text;
    case 6:
        return Rev6Text;
    default:
        return nullptr;
    }
}

// The upgrade's own connection. No WAL switch: the old file must stay byte for byte as it was.
// No foreign-key enforcement while tables are rebuilt: older revisions kept no references, so a
// library may hold concerts of artists deleted long ago, which would make the rebuild fail for ever.
TSqlConnection::TOptions UpdateOptions()
{
    TSqlConnection::TOptions options;
    options.ForeignKeys = false;
    options.Wal = false;
    return options;
}

int GetRev(TSqlConnection &connection)
{
    TSqlQuery query(connection, QStringLiteral("GetRev"), QString::fromLatin1(GetRevText));
    query.Exec();
    if (query.IsEmpty())
        return -1;
    bool ok = false;
    const int revision = query.Rows().Data.first().first().toString().toInt(&ok);
    return ok ? revision : -1;
}

// Hides the window on every way out of a real upgrade.
class TViewScope {
public:
    explicit TViewScope(ISchemaUpgradeView *view) : FView(view)
    {
        if (FView)
            FView->ShowUpgrading();
    }
    ~TViewScope()
    {
        if (FView)
            FView->HideUpgrading();
    }

private:
    ISchemaUpgradeView *FView;
};

} // namespace

bool TSchemaUpgradeFiles::Copy(const QString &from, const QString &to, QString &error)
{
    QFile target(to);
    if (target.exists() && !target.remove()) {
        error = target.errorString();
        return false;
    }
    QFile source(from);
    if (!source.copy(to)) {
        error = source.errorString();
        return false;
    }
    return true;
}

bool TSchemaUpgradeFiles::Rename(const QString &from, const QString &to, QString &error)
{
    QFile source(from);
    if (!source.rename(to)) { // QFile::rename never replaces an existing file
        error = source.errorString();
        return false;
    }
    return true;
}

namespace {

// Whether a ".new" copy holds the whole upgrade: every script sets the revision as its last step, and
// the file must read as a sound database.
bool CompleteUpgrade(const QString &newPath)
{
    if (!QFile::exists(newPath))
        return false;
    try {
        TSqlConnection connection(QStringLiteral("ConnectionUpdate"), newPath, UpdateOptions());
        if (GetRev(connection) != CurrentSchemaRevision)
            return false;
        TSqlQuery check(connection, QStringLiteral("QuickCheck"), QStringLiteral("PRAGMA quick_check"));
        check.Exec();
        return !check.IsEmpty() && check.Rows().Data.first().first().toString() == QLatin1String("ok");
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

void RecoverInterruptedUpgrade(const QString &databasePath, const QString &blankPath, TSchemaUpgradeFiles *files)
{
    if (QFile::exists(databasePath))
        return;
    TSchemaUpgradeFiles defaultFiles;
    if (!files)
        files = &defaultFiles;
    const QString newPath = databasePath + QStringLiteral(".new");
    const QList<TRevisionBackup> backups = RevisionBackups(databasePath);
    if (!QFile::exists(newPath) && backups.isEmpty())
        return; // a first start: the blank library is already in place, or its copy failed
    // What SQLite kept beside the old file belongs to no file of this name now.
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(databasePath + QLatin1String(suffix));
    QString error;
    if (CompleteUpgrade(newPath)) {
        if (!files->Rename(newPath, databasePath, error))
            throw EError(QStringLiteral("Rename file ") + newPath + QStringLiteral(" error: ") + error);
        WriteLog(QStringLiteral("Database upgrade was interrupted: the upgraded copy ") + newPath + QStringLiteral(" is the database now"));
        return;
    }
    if (!backups.isEmpty()) {
        const TRevisionBackup &newest = backups.first();
        if (!files->Rename(newest.Path, databasePath, error))
            throw EError(QStringLiteral("Rename file ") + newest.Path + QStringLiteral(" error: ") + error);
        WriteLog(QStringLiteral("Database upgrade was interrupted: restored ") + newest.Path
                 + QStringLiteral(", upgrading it again"));
        return;
    }
    if (!files->Copy(blankPath, databasePath, error))
        throw EError(QStringLiteral("Copy file error: ") + error);
    WriteLog(QStringLiteral("Database upgrade was interrupted and left nothing to recover: ") + newPath
             + QStringLiteral(" is incomplete, the database starts empty"));
}

int ReadSchemaRevision(const QString &databasePath)
{
    TSqlConnection connection(QStringLiteral("ConnectionUpdate"), databasePath, UpdateOptions());
    return GetRev(connection);
}

QString SchemaUpgradeText(const char *name)
{
    const QByteArray n(name);
    if (n == "GetRev")
        return QString::fromLatin1(GetRevText);
    if (n.startsWith("Rev") && n.size() == 4)
        if (const char *text = RevText(n.at(3) - '0'))
            return QString::fromLatin1(text);
    return {};
}

void UpgradeSchema(const QString &databasePath, ISchemaUpgradeView *view, TSchemaUpgradeFiles *files)
{
    TSchemaUpgradeFiles defaultFiles;
    if (!files)
        files = &defaultFiles;

    TSqlConnection connection(QStringLiteral("ConnectionUpdate"), databasePath, UpdateOptions());
    const int revision = GetRev(connection);
    connection.Close();
    if (revision == CurrentSchemaRevision)
        return;
    if (revision == -1)
        throw EError(QStringLiteral("DB_REV value not found in database"));
    if (revision > CurrentSchemaRevision)
        throw EError(QStringLiteral("Database has a newer version than application. Application must be updated"));

    TViewScope viewScope(view);
    const QString newPath = databasePath + QStringLiteral(".new");
    // A journal left beside an old copy by a crash must not be replayed onto the fresh copy.
    QFile::remove(newPath + QStringLiteral("-wal"));
    QFile::remove(newPath + QStringLiteral("-shm"));
    QFile::remove(newPath + QStringLiteral("-journal"));
    QString error;
    if (!files->Copy(databasePath, newPath, error))
        throw EError(QStringLiteral("Copy file error: ") + error);

    connection.SetPath(newPath);
    for (int n = revision + 1; n <= CurrentSchemaRevision; ++n)
        if (const char *text = RevText(n))
            TSqlQuery(connection, QStringLiteral("Rev") + QString::number(n), QString::fromLatin1(text)).Exec();
    connection.Close();

    const QString revPath = databasePath + QStringLiteral(".rev") + QString::number(revision);
    if (!files->Rename(databasePath, revPath, error))
        throw EError(QStringLiteral("Rename file ") + databasePath + QStringLiteral(" error: ") + error);
    if (!files->Rename(newPath, databasePath, error)) {
        // Put the old file back: with no file at the database path the next start would create an
        // empty library instead of retrying the upgrade.
        QString restoreError;
        files->Rename(revPath, databasePath, restoreError);
        throw EError(QStringLiteral("Rename file ") + newPath + QStringLiteral(" error: ") + error);
    }
}
