#pragma once

#include "storage/QueryCatalogue.h"
#include "storage/SettingsKeys.h"
#include "storage/SqlConnection.h"
#include "storage/SqlQuery.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <atomic>

// The data module: the library's connections, its named queries and the operations on them, and the
// settings store.
//
// Connections and their threads (each connection serialises its own statements, so a stray call from
// another thread waits instead of corrupting anything):
//   FDConnection1         the user-interface thread: views, player, playlists, settings store; the
//                         search worker's GetArtistID also runs here
//   ConnectionSyncThread  the synchronisation threads ("ST_")
//   ConnectionDQThread    the download worker ("DT_")
//   SearchThread          the search worker ("SRT_")
//   RemoteCtrlThered      the remote-control server ("RC_"); opened by the remote-control window, not
//                         by Connect
// Workers' writes retry while the database is locked (ExecSQLWaitIfLocked); the user-interface
// thread's writes do not.
class TDB {
public:
    explicit TDB(const QString &databasePath);
    ~TDB();
    TDB(const TDB &) = delete;
    TDB &operator=(const TDB &) = delete;

    const QString &DatabasePath() const { return FDatabasePath; }

    // Opens FDConnection1, ConnectionSyncThread, ConnectionDQThread and SearchThread, in this order
    // (those already open stay as they are). Raises EDatabaseError when the file cannot be opened.
    void Connect();
    // Closes FDConnection1 (the main window's close).
    void CloseMain();

    TSqlConnection &Connection(TDbRole role);
    // A query object for a named query of the catalogue, on its connection. Raises EError for an
    // unknown name. Query objects are cheap: statements are prepared once per connection.
    TSqlQuery Query(const char *name);

    // --- Settings store (FDConnection1) ---
    // The value converted to the default's kind; the default when there is no row, or the value is
    // NULL or "". With several rows of the key the first one read wins.
    QVariant GetSetting(const QString &key, const QVariant &def);
    int GetSettingInt(const QString &key, int def = 0);
    bool GetSettingBool(const QString &key, bool def = false);
    QString GetSettingStr(const QString &key, const QString &def = {});
    int GetSetting(const TSettingKey<int> &key) { return GetSettingInt(QString::fromLatin1(key.Key), key.Default); }
    bool GetSetting(const TSettingKey<bool> &key) { return GetSettingBool(QString::fromLatin1(key.Key), key.Default); }
    QString GetSetting(const TSettingKey<const char *> &key)
    {
        return GetSettingStr(QString::fromLatin1(key.Key), QString::fromUtf8(key.Default));
    }
    QString GetSetting(const TDateSettingKey &key) { return GetSettingStr(QString::fromLatin1(key.Key), DefaultDateText(key)); }
    // Updates every row of the key (an old library may hold duplicates); inserts only when there is none.
    void SetSetting(const QString &key, const QVariant &value);
    // Reads the user's region into the process-wide location. A latitude or longitude that is not a
    // number written with "." raises EError.
    void LoadMyLocation();

    // --- The synchronisation's artist list (ST_MusicBrainzSynch) ---
    // The pass reads the whole list and notes the generation; it stops at the next artist once the
    // generation has moved on. Adding or deleting an artist and pinning a source move it on.
    void ReleaseSyncArtistList() { FSyncArtistListGeneration.fetch_add(1); }
    quint64 SyncArtistListGeneration() const { return FSyncArtistListGeneration.load(); }

    // --- Operations on FDConnection1 ---
    int GetArtistID(const QString &mbid);
    // Returns the new artist's id.
    int AddArtist(const QString &name, const QString &mbid);
    // Deletes the artist and, through the cascades, its albums, releases, tracks, sources and concerts.
    void DelArtist(int idArtist);
    int AddAlbum2(int artistID, const QString &title, const QString &date, int releaseType,
                  const QString &mbidGroup, bool isSyncDate);
    int GetAlbumReleaseID(int idAlbum, const QString &discid);
    // The first row of the playlist that matches by artist and title, stream, recording id or track id.
    // Empty texts and id 0 match nothing.
    int GetPlaylistTrackID(int playlistID, int trackID, const QString &trackMBID, const QString &stream,
                           const QString &artist, const QString &title);

    // --- Operations on ConnectionDQThread ---
    int DT_GetArtistID(const QString &mbid);
    QString DT_GetArtistMBID(int id);
    QString DT_GetArtistName(int idArtist);
    int DT_GetAlbumID(int idArtist, const QString &mbidGroup);
    int DT_AddAlbum(int artistID, const QString &title, const QString &date, int releaseType,
                    const QString &mbidGroup, bool isSyncDate);
    int DT_GetConcertID(int idArtist, qint64 eventID);
    void DT_AddConcert(int idArtist, qint64 idConcert, const QString &title, const QString &location,
                       const QDateTime &date, double lat, double lng, const QString &ticketUrl);

    // --- Operations on ConnectionSyncThread ---
    int ST_GetAlbumID(int idArtist, const QString &mbidGroup);
    int ST_AddAlbum(int artistID, const QString &title, const QString &date, int releaseType,
                    const QString &mbidGroup, bool isSyncDate);
    // False when the stored title, date and type already equal the arguments; otherwise updates them.
    bool ST_EditAlbum(int idArtist, const QString &mbidGroup, const QString &title, const QString &date,
                      int releaseType);
    // The release of the artist's album built from files with this title and date.
    int ST_GetAlbumRelease1(int idArtist, const QString &albumDate, const QString &albumTitle);
    // True while a discography or album download of the artist is queued.
    bool ST_ArtistDownload(int idArtist, const QString &mbidArtist);
    bool ST_SourceExist(const QString &source);
    // Stores today as the artist's last run of the event kind: updates the row when lastUpdateDate is
    // valid (the artist had one), otherwise inserts it.
    void ST_EventLastUpdateSave(const QDate &lastUpdateDate, int eventID, int artistID);
    int ST_GetConcertID(int idArtist, qint64 eventID);
    void ST_AddConcert(int idArtist, qint64 idConcert, const QString &title, const QString &location,
                       const QDateTime &date, double lat, double lng, const QString &ticketUrl);
    // False when the stored concert already equals the arguments (coordinates compared exactly);
    // otherwise rewrites it (sync_date stays).
    bool ST_EditConcert(int idArtist, qint64 idConcert, const QString &title, const QString &location,
                        const QDateTime &date, double lat, double lng, const QString &ticketUrl);
    void ST_DelConcert(int idConcert);

private:
    int AddAlbumOn(TDbRole role, const char *addQuery, int artistID, const QString &title, const QString &date,
                   int releaseType, const QString &mbidGroup, bool isSyncDate);
    void AddConcertOn(const char *addQuery, int idArtist, qint64 idConcert, const QString &title,
                      const QString &location, const QDateTime &date, double lat, double lng,
                      const QString &ticketUrl);
    int AlbumIDOn(const char *getQuery, int idArtist, const QString &mbidGroup);
    int ConcertIDOn(const char *getQuery, int idArtist, qint64 eventID);

    QString FDatabasePath;
    TSqlConnection FDConnection1;
    TSqlConnection FConnectionSyncThread;
    TSqlConnection FConnectionDQThread;
    TSqlConnection FSearchThread;
    TSqlConnection FRemoteCtrlThered;
    std::atomic<quint64> FSyncArtistListGeneration{0};
};
