#include "sync/DiscographySync.h"

#include "services/MusicBrainz.h"
#include "services/MusicBrainzGate.h"
#include "services/ServiceHttp.h"
#include "storage/DB.h"
#include "storage/ExecSQLWaitIfLocked.h"
#include "support/Clock.h"
#include "support/Log.h"
#include "sync/DownloadQueue.h"
#include "sync/TrackReconcile.h"

#include <QSet>

QDate LastEventDate(const QString &text)
{
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

bool RecentlySynchronised(const QDate &last)
{
    return last.isValid() && Clock().Now() < QDateTime(last.addDays(7), QTime(0, 0));
}

QDate LastEventKey(const QVariant &stored)
{
    if (stored.isNull())
        return QDate();
    const QDate parsed = LastEventDate(stored.toString());
    // An unreadable value still is a row: update it rather than add a second one that the artist
    // list might never read.
    return parsed.isValid() ? parsed : QDate(1899, 12, 30);
}

TDiscographySync::TDiscographySync(const TSyncContext &context) : FContext(context)
{
}

void TDiscographySync::Run()
{
    // The weekly look waits at the MusicBrainz gate behind everything the user and the import ask for.
    TMusicBrainzPriorityScope priority(TMusicBrainzPriority::Background);
    FNew = false;
    FUpdated = false;
    TDB &db = *FContext.DB;
    try {
        const quint64 generation = db.SyncArtistListGeneration();
        TSqlQuery artists = db.Query("ST_MusicBrainzSynch");
        artists.Exec();
        for (int i = 0; i < artists.RowCount(); ++i) {
            // The user added or deleted an artist: this list is stale, the next pass starts again.
            if (db.SyncArtistListGeneration() != generation)
                break;
            const TSqlRows &rows = artists.Rows();
            const int id = rows.Value(i, QStringLiteral("id")).toInt();
            const QString name = rows.Value(i, QStringLiteral("name")).toString();
            try {
                SyncArtist(id, rows.Value(i, QStringLiteral("mbid")).toString(), name,
                           rows.Value(i, QStringLiteral("albums_update")));
            } catch (const std::exception &e) {
                WriteLog(QStringLiteral("MusicBrainz ") + name + u'[' + QString::number(id) + QStringLiteral("] ")
                         + QStringLiteral("synchronization error: ") + QString::fromUtf8(e.what()));
                // Every artist after it would fail the same way: the pass stops until next round.
                if (IsServiceUnreachable(e)) {
                    WriteLog(QStringLiteral("MusicBrainzSynch stopped: MusicBrainz unreachable"));
                    break;
                }
            }
        }
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("MusicBrainzSynch error: ") + QString::fromUtf8(e.what()));
        return;
    }
    const bool isNew = FNew;
    const bool updated = FUpdated;
    FContext.HandBack([&] {
        if ((isNew || updated) && FContext.News)
            FContext.News->RefreshNewAlbums();
        if (isNew && FContext.Tray)
            FContext.Tray->ShowBalloon(QStringLiteral("Новые альбомы"));
    });
}

void TDiscographySync::StoreGroup(int artistId, const QString &prefix, const QString &groupMBID, const QString &title,
                                  const QString &date, int type, bool single)
{
    TDB &db = *FContext.DB;
    if (db.ST_GetAlbumID(artistId, groupMBID) != 0) {
        if (db.ST_EditAlbum(artistId, groupMBID, title, date, type)) {
            FUpdated = true;
            WriteLog(prefix + (single ? QStringLiteral("edit single: ") : QStringLiteral("edit album: ")) + title);
        }
        return;
    }
    // The sync date makes it a new album of the news.
    const int albumId = db.ST_AddAlbum(artistId, title, date, type, groupMBID, true);
    TSqlQuery queue = db.Query("ST_DownloadAdd");
    queue.Bind(QStringLiteral("id_type"), static_cast<int>(dtAlbum)).Bind(QStringLiteral("value"), QString::number(albumId));
    ExecSQLWaitIfLocked(queue);
    FContext.StartDownloads();
    FNew = true;
    WriteLog(prefix + (single ? QStringLiteral("add new single: ") : QStringLiteral("add new album: ")) + title);
}

void TDiscographySync::SyncArtist(int artistId, const QString &mbid, const QString &name, const QVariant &albumsUpdate)
{
    if (RecentlySynchronised(LastEventDate(albumsUpdate.toString())) || mbid.isEmpty())
        return;
    const QString prefix = QStringLiteral("MusicBrainz ") + name + u'[' + QString::number(artistId) + QStringLiteral("] ");
    TMBReleaseGroups groups;
    groups.SearchByArtistID(mbid);
    groups.SortByDate();

    bool anyAlbum = false;
    for (int i : groups.DiscographyOrder()) {
        const TMBReleaseGroup &group = groups.GetReleaseGroup(i);
        const bool single = group.ReleaseType == mbrtSingle;
        anyAlbum = anyAlbum || !single;
        StoreGroup(artistId, prefix, group.MBID, group.Title, group.Date, group.ReleaseType, single);
    }

    // A reply without a single official album, EP or compilation is no evidence that the stored ones
    // are gone (an empty or cut answer would take the whole discography, tracks and sources with it).
    if (anyAlbum)
        DeleteVanished(artistId, prefix, groups);
    FContext.DB->ST_EventLastUpdateSave(LastEventKey(albumsUpdate), 1, artistId);
}

void TDiscographySync::DeleteVanished(int artistId, const QString &prefix, const TMBReleaseGroups &groups)
{
    QSet<QString> official;
    for (int i = 0; i < groups.Count(); ++i) {
        if (groups.GetReleaseGroup(i).Official)
            official.insert(groups.GetReleaseGroup(i).MBID);
    }
    TDB &db = *FContext.DB;
    TSqlQuery stored = db.Query("ST_AlbumsSelect");
    stored.Bind(QStringLiteral("id_artist"), artistId).Exec();
    QSet<int> vanished;
    for (int i = 0; i < stored.RowCount(); ++i) {
        if (!official.contains(stored.Rows().Value(i, QStringLiteral("mbid_group")).toString()))
            vanished.insert(stored.Rows().Value(i, QStringLiteral("id")).toInt());
    }
    TTrackReconcile reconcile(db.Connection(TDbRole::Sync));
    for (int i = 0; i < stored.RowCount(); ++i) {
        const int albumId = stored.Rows().Value(i, QStringLiteral("id")).toInt();
        if (!vanished.contains(albumId))
            continue;
        const QString title = stored.Rows().Value(i, QStringLiteral("title")).toString();
        const QString group = stored.Rows().Value(i, QStringLiteral("mbid_group")).toString();
        // An album that holds the user's files, pinned sources or playlist entries is not deleted with
        // them (a merged or renumbered release group): they move to the same titles of the
        // discography, or the album stays until they can.
        if (reconcile.HoldsUserThings(albumId)) {
            if (!reconcile.RescueAlbum(artistId, albumId, vanished)) {
                WriteLog(prefix + QStringLiteral("keep album: ") + title + QStringLiteral(" [") + group + QStringLiteral("]: it holds the user's tracks"));
                continue;
            }
        } else {
            TSqlQuery del = db.Query("ST_AlbumDel");
            del.Bind(QStringLiteral("id_album"), albumId);
            ExecSQLWaitIfLocked(del);
        }
        WriteLog(prefix + QStringLiteral("delete album: ") + title + QStringLiteral(" [") + group + u']');
        FUpdated = true;
    }
}
