/*
 * Owns the library database's five role connections and runs named queries, each on the connection
 * its table entry assigns to it. Look-ups return 0 or "" when no row matches. Adds return the new
 * id, which is read back by MusicBrainz group id when one is given. Edits compare against the
 * stored row and write only on a change, returning whether they wrote. The DT_ and ST_ methods
 * differ from the main-connection ones only in the named query they run. Their writes go through
 * ExecSQLWaitIfLocked, while writes from the main connection run at once.
 */
#include "storage/DB.h"

#include "storage/ExecSQLWaitIfLocked.h"
#include "storage/LibraryIndexes.h"
#include "storage/SettingValue.h"
#include "support/Clock.h"
#include "support/Errors.h"
#include "support/Geo.h"
#include "support/Log.h"
#include "support/TimeUtils.h"

namespace {

QString Today()
{
    // The date comes from Clock, not from the system clock directly, and is formatted by DateText.
    return DateText(Clock().Now().date());
}

// Absent values are stored as NULL, so that they match nothing in the lookups.
QVariant TextOrNull(const QString &text)
{
    // In SQL, NULL compared with = is never true, so an empty mbid or stream matches no row rather
    // than every row that has an empty value.
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant IdOrNull(int id)
{
    // Id 0 is the "none" value, the same value FirstInt returns for "not found", so it is stored
    // as NULL.
    return id == 0 ? QVariant() : QVariant(id);
}

int FirstInt(const TSqlQuery &query, const QString &column)
{
    // 0 on no rows. This is why 0 means "not found" for every id look-up here.
    return query.IsEmpty() ? 0 : query.Rows().Value(0, column).toInt();
}

QString FirstText(const TSqlQuery &query, const QString &column)
{
    // "" on no rows, which callers cannot tell apart from a stored empty text.
    return query.IsEmpty() ? QString() : query.Rows().Value(0, column).toString();
}

bool SameNumber(const QVariant &stored, double value)
{
    // A NULL stored value never counts as the same, so a concert stored without coordinates is
    // always rewritten by ST_EditConcert.
    return !stored.isNull() && stored.toDouble() == value;
}

double ParseDecimal(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok); // "." whatever the locale; no group separators
    if (!ok)
        throw EError(QStringLiteral("'") + text + QStringLiteral("' is not a valid floating point value"));
    return value;
}

} // namespace

// Every connection gets its role's connection name and the same database file.
TDB::TDB(const QString &databasePath)
    : FDatabasePath(databasePath),
      FDConnection1(RoleConnectionName(TDbRole::Main), databasePath),
      FConnectionSyncThread(RoleConnectionName(TDbRole::Sync), databasePath),
      FConnectionDQThread(RoleConnectionName(TDbRole::Download), databasePath),
      FSearchThread(RoleConnectionName(TDbRole::Search), databasePath),
      FRemoteCtrlThered(RoleConnectionName(TDbRole::RemoteCtrl), databasePath)
{
}

TDB::~TDB() = default;

void TDB::Connect()
{
    // Only the main, sync, download and search connections are opened here, in that order, before
    // the index and name maintenance runs on the main one.
    FDConnection1.Open();
    FConnectionSyncThread.Open();
    FConnectionDQThread.Open();
    FSearchThread.Open();
    try {
        // Failures in either step are logged and not rethrown, so Connect succeeds with the
        // connections open.
        EnsureLibraryIndexes(FDConnection1);
    } catch (const std::exception &e) {
        // The library works without them, only slower; the next start tries again.
        WriteLog(QStringLiteral("EnsureLibraryIndexes error: ") + QString::fromUtf8(e.what()));
    }
    try {
        FillFoldedNames(FDConnection1);
    } catch (const std::exception &e) {
        // The look-ups fold such names themselves meanwhile.
        WriteLog(QStringLiteral("FillFoldedNames error: ") + QString::fromUtf8(e.what()));
    }
}

void TDB::CloseMain()
{
    FDConnection1.Close();
}

TSqlConnection &TDB::Connection(TDbRole role)
{
    // Main, and any value not listed, falls through to the main connection.
    switch (role) {
    case TDbRole::Sync:
        return FConnectionSyncThread;
    case TDbRole::Download:
        return FConnectionDQThread;
    case TDbRole::Search:
        return FSearchThread;
    case TDbRole::RemoteCtrl:
        return FRemoteCtrlThered;
    case TDbRole::Main:
        break;
    }
    return FDConnection1;
}

TSqlQuery TDB::Query(const char *name)
{
    // The query text and its role both come from the named-query table. An unknown name throws
    // EError before any SQL runs.
    const TNamedQueryEntry *entry = FindNamedQuery(name);
    if (!entry)
        throw EError(QStringLiteral("Unknown query ") + QString::fromLatin1(name));
    // The entry's role, not the caller, picks the connection, so the same TDB is used from several
    // threads through different connections.
    return TSqlQuery(Connection(entry->Query->Role), entry->Name, entry->Text);
}

// --- Settings store ---

QVariant TDB::GetSetting(const QString &key, const QVariant &def)
{
    // Reads go straight to the main connection rather than through the named-query table.
    TSqlQuery query(FDConnection1, QStringLiteral("GetSetting"), QStringLiteral("SELECT * FROM Settings WHERE key=:key"));
    query.Bind(QStringLiteral("key"), key).Exec();
    // Row 0 of the result is handed on even when no row matched. ConvertSettingValue then decides
    // between the stored value and def.
    return ConvertSettingValue(query.Rows().Value(0, QStringLiteral("value")), def);
}

int TDB::GetSettingInt(const QString &key, int def)
{
    // The typed getters pass their default through as a QVariant and convert the result, so a
    // stored value of another type is converted by QVariant.
    return GetSetting(key, QVariant(def)).toInt();
}

bool TDB::GetSettingBool(const QString &key, bool def)
{
    return GetSetting(key, QVariant(def)).toBool();
}

QString TDB::GetSettingStr(const QString &key, const QString &def)
{
    return GetSetting(key, QVariant(def)).toString();
}

void TDB::SetSetting(const QString &key, const QVariant &value)
{
    // The "Settings" entry supplies only the connection. Its text is replaced twice, first by an
    // existence check and then by the write.
    TSqlQuery settings = Query("Settings");
    settings.SetSQL(QStringLiteral("SELECT count(*) as count FROM Settings WHERE key=:key"));
    settings.Bind(QStringLiteral("key"), key).Exec();
    const bool exists = FirstInt(settings, QStringLiteral("count")) > 0;
    // An existing key is updated and a new key is inserted, so one row is kept per key.
    settings.SetSQL(exists ? QStringLiteral("UPDATE Settings SET value=:value WHERE key=:key")
                           : QStringLiteral("INSERT INTO Settings (key, value) VALUES (:key, :value)"));
    // The value is stored in the form StoredSettingValue gives, which ConvertSettingValue reads
    // back.
    settings.Bind(QStringLiteral("value"), StoredSettingValue(value)).Exec();
}

void TDB::LoadMyLocation()
{
    using namespace SettingsKeys;
    TMyLocation location;
    // Parsing happens before SetMyLocation, so an unreadable latitude or longitude throws and
    // leaves the current location unchanged.
    location.Name = GetSetting(MyLocationName);
    location.Lat = ParseDecimal(GetSetting(MyLocationLat));
    location.Lng = ParseDecimal(GetSetting(MyLocationLng));
    location.Radius = GetSetting(MyLocationRadius);
    SetMyLocation(location);
}

// --- FDConnection1 ---

int TDB::GetArtistID(const QString &mbid)
{
    TSqlQuery query = Query("ArtistGetID");
    // An empty mbid is bound as NULL and so finds no artist, giving 0.
    query.Bind(QStringLiteral("mbid"), TextOrNull(mbid)).Exec();
    return FirstInt(query, QStringLiteral("id"));
}

int TDB::AddArtist(const QString &name, const QString &mbid)
{
    // ReleaseSyncArtistList is called before the artist list changes, both here and in DelArtist.
    ReleaseSyncArtistList();
    TSqlQuery query = Query("ArtistAdd");
    query.Bind(QStringLiteral("NAME"), name)
        .Bind(QStringLiteral("MBID"), TextOrNull(mbid))
        .Bind(QStringLiteral("date_added"), Today())
        .Exec();
    // Without an mbid, the id is the row this insert made. With one, it is read back by that mbid,
    // so it is the id of the row stored under it.
    return mbid.isEmpty() ? static_cast<int>(query.LastInsertId()) : GetArtistID(mbid);
}

void TDB::DelArtist(int idArtist)
{
    // The log names the artist by id only.
    WriteLog(QStringLiteral("unsubscribing from artist[") + QString::number(idArtist) + QStringLiteral("]"));
    ReleaseSyncArtistList();
    try {
        // A failed delete is only logged. The check below decides whether the user sees an error.
        Query("ArtistDel").Bind(QStringLiteral("id_artist"), idArtist).Exec();
    } catch (const EError &e) {
        // Reported below with the text the user sees, when the artist is still there.
        WriteLog(QStringLiteral("ArtistDel error: ") + e.Message());
    }
    TSqlQuery exist = Query("ArtistExist");
    exist.Bind(QStringLiteral("id_artist"), idArtist).Exec();
    // The artist still being present after the delete is what counts as failure, whatever the
    // delete reported. The message shown asks the user to try again later.
    if (!exist.IsEmpty())
        throw EError(QStringLiteral("Ошибка при удаление артиста.") + QChar(u'\r') + QStringLiteral("Попробуйте позже"));
}

int TDB::AddAlbum2(int artistID, const QString &title, const QString &date, int releaseType,
                   const QString &mbidGroup, bool isSyncDate)
{
    // The main-connection add runs without waiting for locks (see AddAlbumOn).
    const int added = AddAlbumOn(TDbRole::Main, "AlbumAdd", artistID, title, date, releaseType, mbidGroup, isSyncDate);
    // With a release-group id, the id is re-read by artist and group. Without one, the id is the
    // inserted row's.
    return mbidGroup.isEmpty() ? added : AlbumIDOn("AlbumGetID", artistID, mbidGroup);
}

int TDB::GetAlbumReleaseID(int idAlbum, const QString &discid)
{
    TSqlQuery query = Query("AlbumReleaseGetID");
    // An empty disc id is bound as NULL, so such a release is never found and the result is 0.
    query.Bind(QStringLiteral("id_album"), idAlbum).Bind(QStringLiteral("discid"), TextOrNull(discid)).Exec();
    return FirstInt(query, QStringLiteral("id"));
}

int TDB::GetPlaylistTrackID(int playlistID, int trackID, const QString &trackMBID, const QString &stream,
                            const QString &artist, const QString &title)
{
    TSqlQuery query = Query("get_playlist_track_id");
    // A 0 track id and empty texts become NULL. A playlist entry is then found only by the parts
    // it actually has.
    query.Bind(QStringLiteral("id_playlist"), playlistID)
        .Bind(QStringLiteral("id_track"), IdOrNull(trackID))
        .Bind(QStringLiteral("mbid_track"), TextOrNull(trackMBID))
        .Bind(QStringLiteral("stream"), TextOrNull(stream))
        .Bind(QStringLiteral("artist"), TextOrNull(artist))
        .Bind(QStringLiteral("title"), TextOrNull(title))
        .Exec();
    return FirstInt(query, QStringLiteral("id"));
}

// --- ConnectionDQThread ---

int TDB::DT_GetArtistID(const QString &mbid)
{
    // The download-connection twins of the main look-ups follow the same 0 and "" rules for "not
    // found".
    TSqlQuery query = Query("DT_ArtistGetID");
    query.Bind(QStringLiteral("mbid"), TextOrNull(mbid)).Exec();
    return FirstInt(query, QStringLiteral("id"));
}

QString TDB::DT_GetArtistMBID(int id)
{
    TSqlQuery query = Query("DT_ArtistGetMBID");
    query.Bind(QStringLiteral("id"), id).Exec();
    return FirstText(query, QStringLiteral("mbid"));
}

QString TDB::DT_GetArtistName(int idArtist)
{
    TSqlQuery query = Query("DT_ArtistGetName");
    query.Bind(QStringLiteral("id_artist"), idArtist).Exec();
    return FirstText(query, QStringLiteral("name"));
}

int TDB::DT_GetAlbumID(int idArtist, const QString &mbidGroup)
{
    return AlbumIDOn("DT_AlbumGetID", idArtist, mbidGroup);
}

int TDB::DT_AddAlbum(int artistID, const QString &title, const QString &date, int releaseType,
                     const QString &mbidGroup, bool isSyncDate)
{
    // Same id rule as AddAlbum2, except that the insert waits while the library is locked.
    const int added = AddAlbumOn(TDbRole::Download, "DT_AlbumAdd", artistID, title, date, releaseType, mbidGroup, isSyncDate);
    return mbidGroup.isEmpty() ? added : DT_GetAlbumID(artistID, mbidGroup);
}

int TDB::DT_GetConcertID(int idArtist, qint64 eventID)
{
    // The event id is a 64-bit number, matched together with the artist id.
    return ConcertIDOn("DT_ConcertGetID", idArtist, eventID);
}

void TDB::DT_AddConcert(int idArtist, qint64 idConcert, const QString &title, const QString &location,
                        const QDateTime &date, double lat, double lng, const QString &ticketUrl)
{
    // Concerts are added the same way from both threads. Only the named query, and so the
    // connection, differs.
    AddConcertOn("DT_ConcertAdd", idArtist, idConcert, title, location, date, lat, lng, ticketUrl);
}

// --- ConnectionSyncThread ---

int TDB::ST_GetAlbumID(int idArtist, const QString &mbidGroup)
{
    // ST_GetAlbum serves both the id look-up and ST_EditAlbum's comparison.
    return AlbumIDOn("ST_GetAlbum", idArtist, mbidGroup);
}

int TDB::ST_AddAlbum(int artistID, const QString &title, const QString &date, int releaseType,
                     const QString &mbidGroup, bool isSyncDate)
{
    const int added = AddAlbumOn(TDbRole::Sync, "ST_AlbumAdd", artistID, title, date, releaseType, mbidGroup, isSyncDate);
    return mbidGroup.isEmpty() ? added : ST_GetAlbumID(artistID, mbidGroup);
}

bool TDB::ST_EditAlbum(int idArtist, const QString &mbidGroup, const QString &title, const QString &date,
                       int releaseType)
{
    TSqlQuery stored = Query("ST_GetAlbum");
    // The album is found by artist and release group. An empty group is bound as NULL, finds
    // nothing, and the edit returns false.
    stored.Bind(QStringLiteral("id_artist"), idArtist).Bind(QStringLiteral("mbid_group"), TextOrNull(mbidGroup)).Exec();
    if (stored.IsEmpty())
        return false;
    // Title and date are compared as text and the type as a number. When all three equal the
    // stored row, nothing is written and false tells the caller nothing changed.
    if (stored.Value(QStringLiteral("title")).toString() == title && stored.Value(QStringLiteral("date")).toString() == date
        && stored.Value(QStringLiteral("id_type")).toInt() == releaseType)
        return false;
    TSqlQuery edit = Query("ST_AlbumEdit");
    edit.Bind(QStringLiteral("title"), title)
        .Bind(QStringLiteral("date"), date)
        .Bind(QStringLiteral("id_type"), releaseType)
        .Bind(QStringLiteral("id"), stored.Value(QStringLiteral("id")));
    ExecSQLWaitIfLocked(edit);
    return true;
}

int TDB::ST_GetAlbumRelease1(int idArtist, const QString &albumDate, const QString &albumTitle)
{
    TSqlQuery query = Query("ST_AlbumReleaseGet1");
    // The query compares the date and the title in two places, so each value is bound under both
    // names.
    query.Bind(QStringLiteral("id_artist"), idArtist)
        .Bind(QStringLiteral("album_date"), albumDate)
        .Bind(QStringLiteral("album_release_date"), albumDate)
        .Bind(QStringLiteral("album_title"), albumTitle)
        .Bind(QStringLiteral("album_release_title"), albumTitle)
        .Exec();
    return FirstInt(query, QStringLiteral("id"));
}

bool TDB::ST_ArtistDownload(int idArtist, const QString &mbidArtist)
{
    TSqlQuery query = Query("ST_ArtistDownloadGet");
    query.Bind(QStringLiteral("id_artist"), idArtist).Bind(QStringLiteral("mbid_artist"), TextOrNull(mbidArtist)).Exec();
    // Only a stored value of exactly 1 means downloading. No row reads as 0, which is false.
    return FirstInt(query, QStringLiteral("downloading")) == 1;
}

bool TDB::ST_SourceExist(const QString &source)
{
    // The named query is "ST_SourceExist_", with the trailing underscore, and any matching row
    // counts as existing.
    TSqlQuery query = Query("ST_SourceExist_");
    query.Bind(QStringLiteral("stream"), source).Exec();
    return !query.IsEmpty();
}

void TDB::ST_EventLastUpdateSave(const QDate &lastUpdateDate, int eventID, int artistID)
{
    // An invalid date means no record has been kept for this event yet, so a row is added. A valid
    // one updates the existing record. Both stamp today's date.
    TSqlQuery query = Query(lastUpdateDate.isValid() ? "ST_LastEventUpdate" : "ST_LastEventAdd");
    query.Bind(QStringLiteral("Update"), Today())
        .Bind(QStringLiteral("EventID"), eventID)
        .Bind(QStringLiteral("ArtistID"), artistID);
    ExecSQLWaitIfLocked(query);
}

int TDB::ST_GetConcertID(int idArtist, qint64 eventID)
{
    // ST_ConcertSelect also gives ST_EditConcert the stored row to compare against.
    return ConcertIDOn("ST_ConcertSelect", idArtist, eventID);
}

void TDB::ST_AddConcert(int idArtist, qint64 idConcert, const QString &title, const QString &location,
                        const QDateTime &date, double lat, double lng, const QString &ticketUrl)
{
    AddConcertOn("ST_ConcertAdd", idArtist, idConcert, title, location, date, lat, lng, ticketUrl);
}

bool TDB::ST_EditConcert(int idArtist, qint64 idConcert, const QString &title, const QString &location,
                         const QDateTime &date, double lat, double lng, const QString &ticketUrl)
{
    TSqlQuery stored = Query("ST_ConcertSelect");
    stored.Bind(QStringLiteral("id_artist"), idArtist).Bind(QStringLiteral("id_concert"), idConcert).Exec();
    if (stored.IsEmpty())
        return false;
    // The date is compared in the same text form that AddConcertOn stores, so an unchanged time
    // compares equal.
    const QString dateText = DateTimeText(date);
    // Coordinates are compared exactly as doubles. Any difference, however small, causes a
    // rewrite.
    if (stored.Value(QStringLiteral("title")).toString() == title
        && stored.Value(QStringLiteral("location")).toString() == location
        && stored.Value(QStringLiteral("date")).toString() == dateText
        && SameNumber(stored.Value(QStringLiteral("region_lat")), lat)
        && SameNumber(stored.Value(QStringLiteral("region_lng")), lng)
        && stored.Value(QStringLiteral("ticket_url")).toString() == ticketUrl)
        return false;
    TSqlQuery edit = Query("ST_ConcertEdit");
    // Unlike AddConcertOn, the edit leaves sync_date as it was.
    edit.Bind(QStringLiteral("title"), title)
        .Bind(QStringLiteral("location"), location)
        .Bind(QStringLiteral("date"), dateText)
        .Bind(QStringLiteral("region_lat"), lat)
        .Bind(QStringLiteral("region_lng"), lng)
        .Bind(QStringLiteral("ticket_url"), ticketUrl)
        .Bind(QStringLiteral("id"), stored.Value(QStringLiteral("id")));
    ExecSQLWaitIfLocked(edit);
    return true;
}

void TDB::ST_DelConcert(int idConcert)
{
    TSqlQuery query = Query("ST_ConcertDel");
    // The concert is deleted by the id passed in, which is bound as a plain int.
    query.Bind(QStringLiteral("id_concert"), idConcert);
    ExecSQLWaitIfLocked(query);
}

// --- shared by the three connections ---

int TDB::AddAlbumOn(TDbRole role, const char *addQuery, int artistID, const QString &title, const QString &date,
                    int releaseType, const QString &mbidGroup, bool isSyncDate)
{
    // Shared by the three album adders. The named query decides the connection, while the role
    // argument only decides whether to wait for locks.
    TSqlQuery query = Query(addQuery);
    query.Bind(QStringLiteral("id_artist"), artistID)
        .Bind(QStringLiteral("title"), title)
        .Bind(QStringLiteral("date"), date)
        .Bind(QStringLiteral("id_type"), releaseType)
        .Bind(QStringLiteral("mbid_group"), TextOrNull(mbidGroup))
        .Bind(QStringLiteral("sync_date"), isSyncDate ? QVariant(Today()) : QVariant());
    try {
        if (role == TDbRole::Main)
            query.Exec(); // the user-interface thread does not wait for locks
        else
            ExecSQLWaitIfLocked(query);
    } catch (const std::exception &e) {
        // An EError keeps its own message text. Any other exception contributes its what() text,
        // read as UTF-8.
        const QString message = dynamic_cast<const EError *>(&e) ? static_cast<const EError &>(e).Message()
                                                                  : QString::fromUtf8(e.what());
        // Every failure is rethrown as one EError naming the album title with the cause in
        // parentheses, so callers catch a single type.
        throw EError(QStringLiteral("Не удалось добавить альбом \"") + title + QStringLiteral("\" (") + message
                     + QStringLiteral(")"));
    }
    // The id is the inserted row's. Callers with a release-group id replace it with the id they
    // read back.
    return static_cast<int>(query.LastInsertId());
}

void TDB::AddConcertOn(const char *addQuery, int idArtist, qint64 idConcert, const QString &title,
                       const QString &location, const QDateTime &date, double lat, double lng,
                       const QString &ticketUrl)
{
    TSqlQuery query = Query(addQuery);
    // The concert date is stored as DateTimeText and sync_date as today. A concert add always
    // waits for locks, whichever connection its named query uses.
    query.Bind(QStringLiteral("id_artist"), idArtist)
        .Bind(QStringLiteral("id_concert"), idConcert)
        .Bind(QStringLiteral("title"), title)
        .Bind(QStringLiteral("location"), location)
        .Bind(QStringLiteral("date"), DateTimeText(date))
        .Bind(QStringLiteral("region_lat"), lat)
        .Bind(QStringLiteral("region_lng"), lng)
        .Bind(QStringLiteral("ticket_url"), ticketUrl)
        .Bind(QStringLiteral("sync_date"), Today());
    ExecSQLWaitIfLocked(query);
}

int TDB::AlbumIDOn(const char *getQuery, int idArtist, const QString &mbidGroup)
{
    TSqlQuery query = Query(getQuery);
    // An empty release-group id is bound as NULL, so albums without one are never found by this
    // look-up and give 0.
    query.Bind(QStringLiteral("id_artist"), idArtist).Bind(QStringLiteral("mbid_group"), TextOrNull(mbidGroup)).Exec();
    return FirstInt(query, QStringLiteral("id"));
}

int TDB::ConcertIDOn(const char *getQuery, int idArtist, qint64 eventID)
{
    TSqlQuery query = Query(getQuery);
    // 0 means no concert with this event id is stored for the artist.
    query.Bind(QStringLiteral("id_artist"), idArtist).Bind(QStringLiteral("id_concert"), eventID).Exec();
    return FirstInt(query, QStringLiteral("id"));
}
