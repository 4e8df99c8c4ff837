/*
 * Helpers shared by the storage tests: they find the blank library built into the program folder,
 * give options for set-up connections, read one value or a row count through TSqlQuery, copy the
 * blank library into a temporary folder, fill a connection with a small fixed library, build a
 * revision 0 file by hand and send the log to a temporary file. The filling helpers run whole SQL
 * texts through ExecDirect on a connection the caller owns. TTempLibrary and TLogCapture keep
 * their temporary folder for their own lifetime, so the paths they give are usable only while the
 * object lives.
 */
#include "StorageTestSupport.h"

#include "storage/LibraryIndexes.h"
#include "storage/SqlQuery.h"
#include "support/Log.h"

#include <QFile>
#include <QRegularExpression>
#include <stdexcept>

QString BlankDatabasePath()
{
    // The folder comes from TUNELARK_TEST_PROGRAM_DIR, which must be a string literal, since it is
    // joined to the rest by literal concatenation at compile time.
    return QStringLiteral(TUNELARK_TEST_PROGRAM_DIR "/Resources/db_blank");
}

// By default the options do not create the file, so a helper connection to a wrong path fails
// instead of making an empty database.
TSqlConnection::TOptions HelperOptions(bool create)
{
    TSqlConnection::TOptions options;
    options.Wal = false; // leave the file's journal mode as it is
    options.Create = create;
    return options;
}

QVariant Scalar(TSqlConnection &connection, const QString &sql)
{
    TSqlQuery query(connection, QStringLiteral("Scalar"), sql);
    query.Exec();
    // An empty result gives a null QVariant; otherwise the first column of the first row, and any
    // further rows or columns are ignored.
    return query.IsEmpty() ? QVariant() : query.Rows().Data.first().first();
}

qlonglong Count(TSqlConnection &connection, const QString &table, const QString &where)
{
    // Table and where are pasted into the SQL, not bound, so they must be SQL text: Count(c,
    // "Artist", "mbid IS NULL") runs SELECT count(*) FROM Artist WHERE mbid IS NULL, and an empty
    // where leaves out the WHERE clause.
    return Scalar(connection, QStringLiteral("SELECT count(*) FROM ") + table
                                  + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
        .toLongLong();
}

TTempLibrary::TTempLibrary()
{
    // Stops at once if the temporary folder could not be made, so no copy goes to an unusable
    // path.
    if (!FDir.isValid())
        throw std::runtime_error("no temporary folder");
    FPath = FDir.filePath(QStringLiteral("data"));
    // QFile::copy does not overwrite, but the target is new in a fresh folder, so a failure here
    // means the blank library is not there.
    if (!QFile::copy(BlankDatabasePath(), FPath))
        throw std::runtime_error("Resources/db_blank is missing: build the db_blank target");
    // QFile::copy carries the source's permissions over, so the owner is given read and write in
    // case the built file is read-only.
    QFile::setPermissions(FPath, QFile::ReadOwner | QFile::WriteOwner);
}

void FillSmallLibrary(TSqlConnection &connection)
{
    // Fixed ids let tests name rows directly. Some rows cover edge cases: artist 3 has no mbid and
    // awaits one, tracks 1 and 4 share a recording mbid, source 3 has id_source_from 0 and a
    // browse address, playlist item 2 has no track but its own source, and the keyword columns
    // order and update stay quoted.
    connection.ExecDirect(QStringLiteral(R"SQL(
INSERT INTO Artist (id, name, mbid, date_added) VALUES
  (1, 'Кино', 'mbid-kino', '2025-12-01'),
  (2, 'aria', 'mbid-aria', '2025-12-02'),
  (3, 'Local Band', NULL, '2025-12-03');
UPDATE Artist SET awaiting_mbid = 1 WHERE id = 3;
INSERT INTO Album (id, id_artist, title, date, id_type, mbid_group, sync_date) VALUES
  (1, 1, 'Группа крови', '1988', 1, 'group-blood', NULL),
  (2, 1, 'Звезда', '1989', 1, NULL, NULL),
  (3, 2, 'Hero', '1987-05', 2, 'group-hero', '2026-01-10');
INSERT INTO AlbumRelease (id, id_album, title, date, discid, mbid) VALUES
  (1, 1, 'Группа крови', '1988', 'disc0001', 'release-blood'),
  (2, 2, 'Звезда', '1989', NULL, NULL),
  (3, 3, 'Hero', '1987-05', 'disc0003', 'release-hero');
INSERT INTO Track (id, id_album_release, number, title, time, recording_mbid) VALUES
  (1, 1, '1', 'Группа крови', 285, 'rec-blood'),
  (2, 1, '2', 'Закрой за мной дверь', 270, 'rec-door'),
  (3, 2, '1', 'Звезда', 200, NULL),
  (4, 3, '1', 'Hero', 240, 'rec-blood');
INSERT INTO TrackSources (id, id_track, source_name, id_source_from, stream, stream_browse) VALUES
  (1, 1, 'Кино - Группа крови', 7, '/music/kino/01.mp3', NULL),
  (2, 3, 'Кино - Звезда', 7, '/music/kino/star.mp3', NULL),
  (3, 2, 'Кино - Закрой за мной дверь', 0, 'yt-door', 'http://video/door');
INSERT INTO Playlist (id, name, id_type) VALUES (2, 'Дорога', NULL);
INSERT INTO PlaylistTrack (id, id_playlist, id_track, mbid_track, title, artist, time, source_name, id_source_from, stream, "order") VALUES
  (1, 2, 1, 'rec-blood', 'Группа крови', 'Кино', 285, NULL, NULL, NULL, 1),
  (2, 2, NULL, NULL, 'Radio Song', 'Someone', 180, 'Someone - Radio Song', 7, '/music/other.mp3', 2),
  (3, 1, 2, 'rec-door', 'Закрой за мной дверь', 'Кино', 270, NULL, NULL, NULL, 1);
INSERT INTO Download (id, id_type, value) VALUES
  (1, 3, 'mbid-aria'),
  (2, 1, '1'),
  (3, 2, 'mbid-kino');
INSERT INTO LastEvent (id_artist, id_event, "update") VALUES (1, 1, '2026-01-01'), (1, 2, '2026-01-02');
INSERT INTO Concert (id, id_artist, id_concert, title, location, date, region_lat, region_lng, ticket_url, sync_date) VALUES
  (1, 1, 1001, 'Кино в Москве', 'Москва, Россия', '2026-02-01T19:00:00', 55.7558, 37.6173, 'http://tickets/1001', '2026-01-10');
INSERT INTO Bio (id_artist, bio, lang) VALUES (1, 'Советская рок-группа.', 'ru');
)SQL"));
    // As the program does when it connects to a library another program wrote to.
    FillFoldedNames(connection);
}

// HelperOptions(true) lets the file be created, and the connection is destroyed when the function
// returns, before the caller opens the file.
void CreateRevision0(const QString &path)
{
    TSqlConnection connection(QStringLiteral("setup"), path, HelperOptions(true));
    // The rows include cases an upgrade meets: two Settings rows with the same key, a concert
    // whose artist 99 does not exist, an item of playlist 7, which does not exist, and
    // PlaylistTrack and Favorite rows whose single source column holds local paths, web addresses
    // or a bare id.
    connection.ExecDirect(QStringLiteral(R"SQL(
CREATE TABLE Settings (key TEXT, value);
CREATE TABLE Artist (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, mbid TEXT, date_added TEXT);
CREATE TABLE Album (id INTEGER PRIMARY KEY AUTOINCREMENT,
  id_artist INTEGER REFERENCES Artist (id) ON DELETE CASCADE ON UPDATE CASCADE,
  title TEXT, date TEXT, id_type INTEGER, mbid_group TEXT, sync_date TEXT, id_album_release_active INTEGER);
CREATE TABLE AlbumRelease (id INTEGER PRIMARY KEY AUTOINCREMENT,
  id_album INTEGER REFERENCES Album (id) ON DELETE CASCADE ON UPDATE CASCADE,
  title TEXT, date TEXT, discid TEXT, mbid TEXT);
CREATE TABLE Track (id INTEGER PRIMARY KEY AUTOINCREMENT,
  id_album_release INTEGER REFERENCES AlbumRelease (id) ON DELETE CASCADE ON UPDATE CASCADE,
  number TEXT, title TEXT, time INTEGER, recording_mbid TEXT);
CREATE TABLE Download (id INTEGER PRIMARY KEY AUTOINCREMENT, id_type INTEGER, value TEXT);
CREATE TABLE LastEvent (id_artist INTEGER, id_event INTEGER, "update" TEXT);
CREATE TABLE Concert (id INTEGER PRIMARY KEY AUTOINCREMENT, id_artist INTEGER, id_concert INTEGER, title TEXT,
  date TEXT, region_lat REAL, region_lng REAL, ticket_url TEXT, sync_date DATE);
CREATE TABLE Bio (id_artist INTEGER, bio TEXT, lang TEXT);
CREATE TABLE Playlist (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT);
CREATE TABLE PlaylistTrack (id INTEGER PRIMARY KEY AUTOINCREMENT, id_playlist INTEGER, id_track INTEGER,
  mbid_track TEXT, source TEXT, "order" INTEGER, title TEXT, artist TEXT, time INTEGER);
CREATE TABLE Favorite (id_track INTEGER, mbid_track TEXT, source TEXT, "order" INTEGER, title TEXT, artist TEXT,
  time INTEGER);
INSERT INTO Settings (key, value) VALUES ('DB_REV', '0'), ('MainFormWidth', 1000), ('MainFormWidth', 1100);
INSERT INTO Artist (id, name, mbid, date_added) VALUES (1, 'Кино', 'mbid-kino', '2014-03-01');
INSERT INTO Album (id, id_artist, title, date, id_type, mbid_group) VALUES (1, 1, 'Группа крови', '1988', 1, 'group-blood');
INSERT INTO AlbumRelease (id, id_album, title, date) VALUES (1, 1, 'Группа крови', '1988');
INSERT INTO Track (id, id_album_release, number, title, time) VALUES (1, 1, '1', 'Группа крови', 285);
-- a concert of an artist deleted long ago: older revisions kept no reference to Artist
INSERT INTO Concert (id, id_artist, id_concert, title, date, region_lat, region_lng, ticket_url, sync_date) VALUES
  (1, 1, 501, 'Кино', '2014-05-01T19:00:00', 55.75, 37.61, 'http://t/501', '2014-04-01'),
  (2, 99, 502, 'Gone', '2014-06-01T19:00:00', 59.93, 30.31, 'http://t/502', '2014-04-01');
INSERT INTO Playlist (id, name) VALUES (1, 'Rock');
INSERT INTO PlaylistTrack (id, id_playlist, id_track, mbid_track, source, "order", title, artist, time) VALUES
  (1, 1, 1, NULL, 'C:\Music\Kino\01.mp3', 1, 'Группа крови', 'Кино', 285),
  (2, 1, NULL, 'rec-x', 'http://www.youtube.com/watch?v=x', 2, 'X', 'Y', 200),
  (3, 7, NULL, NULL, 'C:\Music\lost.mp3', 1, 'Lost', 'Nobody', 100);
INSERT INTO Favorite (id_track, mbid_track, source, "order", title, artist, time) VALUES
  (1, NULL, 'C:\Music\Kino\01.mp3', 2, 'Группа крови', 'Кино', 285),
  (NULL, 'rec-y', 'yt-id-y', 1, 'Y', 'Z', 210);
)SQL"));
}

// FPrevious is read in the initializer, before the log moves to the temporary file, so the
// destructor can put the earlier log file back; nested captures undo in reverse order.
TLogCapture::TLogCapture() : FPrevious(LogFile())
{
    SetLogFile(FDir.filePath(QStringLiteral("test.log")));
}

TLogCapture::~TLogCapture()
{
    SetLogFile(FPrevious);
}

QStringList TLogCapture::Messages() const
{
    // The file is read anew on each call, so Messages sees every entry written so far; if the file
    // cannot be opened the list is empty.
    QFile file(FDir.filePath(QStringLiteral("test.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Matches lazily up to the first hh:mm:ss time and the space after it, so prefix 12:00:00
    // Opened becomes Opened; a line without such a time stays whole.
    static const QRegularExpression stamp(QStringLiteral("^.*?\\d\\d:\\d\\d:\\d\\d "));
    QStringList messages;
    // Empty pieces are skipped, so the final newline adds no entry.
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.isEmpty())
            messages << QString::fromUtf8(line).remove(stamp);
    return messages;
}
