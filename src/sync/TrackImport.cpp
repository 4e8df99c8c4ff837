#include "sync/TrackImport.h"

#include "services/MusicBrainz.h"
#include "services/MusicBrainzQuery.h"
#include "services/ServiceHttp.h"
#include "storage/LibraryIndexes.h"
#include "storage/DB.h"
#include "storage/DatabaseError.h"
#include "storage/ExecSQLWaitIfLocked.h"
#include "support/Clock.h"
#include "support/Log.h"
#include "support/TimeUtils.h"

namespace {

const QString UnknownArtist = QStringLiteral("Неизвесный исполнитель");
const QString UnknownAlbum = QStringLiteral("Неизвесный альбом");
const QString NoTitle = QStringLiteral("Без названия");

QVariant TextOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QString Message(const std::exception &e)
{
    if (const auto *error = dynamic_cast<const EError *>(&e))
        return error->Message();
    return QString::fromUtf8(e.what());
}

} // namespace



TTrackImport::TTrackImport(const TSyncContext &context, bool batched)
    : FContext(context), FDB(*context.DB), FBatched(batched), FBatch(context.DB->Connection(TDbRole::Sync))
{
    // Names another program wrote since the start are found by the known-track check too. A locked
    // library only delays that to the next run.
    std::lock_guard lock(ImportLock());
    try {
        TSqlQuery unfolded(FDB.Connection(TDbRole::Sync), QStringLiteral("ST_Unfolded"),
                           QStringLiteral("SELECT EXISTS (SELECT 1 FROM Artist WHERE name_folded IS NULL AND name IS NOT NULL) "
                                          "OR EXISTS (SELECT 1 FROM Track WHERE title_folded IS NULL AND title IS NOT NULL) AS any"));
        unfolded.Exec();
        if (unfolded.Value(QStringLiteral("any")).toBool())
            FillFoldedNames(FDB.Connection(TDbRole::Sync));
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("TrackImport error: ") + Message(e));
    }
}

TTrackImport::~TTrackImport()
{
    try {
        Flush();
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("TrackImport error: ") + QString::fromUtf8(e.what()));
    }
}

void TTrackImport::Write(TSqlQuery &query)
{
    if (FBatched)
        FBatch.Begin();
    ExecSQLWaitIfLocked(query);
}

void TTrackImport::AddSource(int trackId, const QString &sourceName, const TImportItem &item)
{
    TSqlQuery add = FDB.Query("ST_TrackSourcesAdd");
    add.Bind(QStringLiteral("id_track"), trackId)
        .Bind(QStringLiteral("source_name"), sourceName)
        .Bind(QStringLiteral("id_source_from"), item.SourceKind)
        .Bind(QStringLiteral("stream"), item.Stream);
    Write(add);
}

bool TTrackImport::ImportTrack(const TImportItem &item, bool *sourceAdded)
{
    std::lock_guard lock(ImportLock());
    bool added = false;
    bool pending = false;
    const QString artist = item.Artist.isEmpty() ? UnknownArtist : item.Artist;
    const QString album = item.Album.isEmpty() ? UnknownAlbum : item.Album;
    const QString title = item.Title.isEmpty() ? NoTitle : item.Title;
    const QString sourceName = artist + QStringLiteral(" - ") + title;

    // A track of the library with this artist and title (any letter case): the item becomes a source
    // of every such recording that lacks one, and the web service is not asked.
    TSqlQuery known = FDB.Query("ST_TrackSelect");
    known.Bind(QStringLiteral("artist"), artist).Bind(QStringLiteral("title"), title).Bind(QStringLiteral("stream"), item.Stream).Exec();
    if (!known.IsEmpty()) {
        for (int i = 0; i < known.RowCount(); ++i) {
            if (known.Rows().Value(i, QStringLiteral("id_source")).isNull())
                AddSource(known.Rows().Value(i, QStringLiteral("id")).toInt(), sourceName, item);
        }
        if (sourceAdded)
            *sourceAdded = true;
        if (!FBatched)
            Flush();
        return false;
    }

    TMusicBrainz mb;
    if (!SearchRecording(mb, title, artist)) {
        // Offline: the item goes in by its tags; its artist is identified once the service answers.
        const int artistId = ArtistByName(artist);
        TSqlQuery await = FDB.Query("ST_ArtistAwaitMBID");
        await.Bind(QStringLiteral("awaiting"), 1).Bind(QStringLiteral("id"), artistId);
        Write(await);
        ImportByTags(artistId, item, title, album, sourceName);
        if (sourceAdded)
            *sourceAdded = true;
        if (!FBatched)
            Flush();
        return true;
    }
    const TMBRecording *match = nullptr;
    if (mb.Recordings.Count() > 0 && mb.Recordings.GetRecording(0).Score == 100
        && !mb.Recordings.GetRecording(0).Artist.MBID.isEmpty())
        match = &mb.Recordings.GetRecording(0);

    if (match) {
        const QString artistMBID = MBIDText(match->Artist.MBID);
        TSqlQuery byMBID = FDB.Query("ST_ArtistGetByMBID");
        byMBID.Bind(QStringLiteral("mbid"), artistMBID).Exec();
        if (!byMBID.IsEmpty()) {
            const int artistId = byMBID.Value(QStringLiteral("id")).toInt();
            if (FDB.ST_ArtistDownload(artistId, artistMBID)) {
                pending = true;
            } else {
                TSqlQuery track = FDB.Query("ST_GetTrackID");
                track.Bind(QStringLiteral("recording_mbid"), match->MBID).Bind(QStringLiteral("stream"), item.Stream).Exec();
                if (!track.IsEmpty()) {
                    if (track.Value(QStringLiteral("id_source")).isNull())
                        AddSource(track.Value(QStringLiteral("id")).toInt(), sourceName, item);
                } else {
                    // A recording outside the stored discography (a single, a live take, a second
                    // disc): by its tags under that artist, so that it is not asked for on every run.
                    ImportByTags(artistId, item, title, album, sourceName);
                }
                added = true;
            }
        } else {
            const int existing = FindArtist(QString(), artist);
            if (existing != 0)
                Identify(existing, artistMBID);
            else
                FindOrAddArtist(artistMBID, artist);
            // Imported on a later run, once the discography has arrived.
            pending = true;
        }
    } else {
        ImportByTags(ArtistByName(artist), item, title, album, sourceName);
        added = true;
    }
    if (sourceAdded)
        *sourceAdded = added;
    if (!FBatched)
        Flush();
    return pending;
}

bool TTrackImport::ImportOrSkip(const TImportItem &item, const QString &logName, bool *sourceAdded)
{
    try {
        return ImportTrack(item, sourceAdded);
    } catch (const EDatabaseError &) {
        throw; // the library itself fails: no later item would fare better
    } catch (const std::exception &e) {
        // A failure of this item alone (a reply refusing its query): the items after it go on.
        WriteLog(logName + QStringLiteral(" skip ") + item.Stream + QStringLiteral(" error: ") + Message(e));
        if (sourceAdded)
            *sourceAdded = false;
        return false;
    }
}

bool TTrackImport::SearchRecording(TMusicBrainz &mb, const QString &title, const QString &artist)
{
    if (FServiceDown)
        return false;
    // A tag longer than the service accepts in a query is cut for the query only.
    const QString query = QStringLiteral("recording:") + MusicBrainzQuoted(title.left(MaxQueryTagLength))
        + QStringLiteral(" AND artist:") + MusicBrainzQuoted(artist.left(MaxQueryTagLength));
    try {
        // A transaction stays open over the search only while the answer is quick; a slow one (the
        // service's spacing) is waited for with everything committed.
        if (FBatched && FBatch.IsOpen())
            FSearch.Search(query, mb.Recordings, SlowSearchMs, [this] { Flush(); });
        else
            mb.Recordings.Search(query);
    } catch (const std::exception &e) {
        if (!IsServiceUnreachable(e))
            throw;
        FServiceDown = true;
        WriteLog(QStringLiteral("MusicBrainz unreachable, importing by tags until the next run: ") + Message(e));
        return false;
    }
    return true;
}

void TTrackImport::ImportByTags(int artistId, const TImportItem &item, const QString &title, const QString &album,
                                const QString &sourceName)
{
    const int releaseId = AlbumRelease(artistId, item.Date, album);
    TSqlQuery add = FDB.Query("ST_TrackAndTrackSourceAdd");
    add.Bind(QStringLiteral("id_album_release"), releaseId)
        .Bind(QStringLiteral("number"), item.Number)
        .Bind(QStringLiteral("title"), title)
        .Bind(QStringLiteral("time"), item.Time < 0 ? 0 : item.Time)
        .Bind(QStringLiteral("source_name"), sourceName)
        .Bind(QStringLiteral("id_source_from"), item.SourceKind)
        .Bind(QStringLiteral("stream"), item.Stream)
        .Bind(QStringLiteral("stream_browse"), TextOrNull(item.StreamBrowse));
    Write(add);
}

void TTrackImport::Identify(int artistId, const QString &artistMBID)
{
    TSqlQuery setMBID = FDB.Query("ST_ArtistSetMBID");
    setMBID.Bind(QStringLiteral("mbid"), artistMBID).Bind(QStringLiteral("id"), artistId);
    Write(setMBID);
    TUiEvent mark;
    mark.Mark = true;
    mark.Artist.Id = artistId;
    mark.Artist.MBID = artistMBID;
    FUiEvents.append(mark);
    QueueDownload(dtArtistAlbums, artistMBID);
    QueueDownload(dtArtistImage, QString::number(artistId));
    QueueDownload(dtConcerts, artistMBID);
}

bool TTrackImport::IdentifyWaitingArtists()
{
    std::lock_guard lock(ImportLock());
    TSqlQuery waiting = FDB.Query("ST_ArtistsAwaitingMBID");
    waiting.Exec();
    const TSqlRows rows = waiting.Rows();
    for (int i = 0; i < rows.Count(); ++i) {
        const int artistId = rows.Value(i, QStringLiteral("id")).toInt();
        const QString name = rows.Value(i, QStringLiteral("name")).toString();
        const QString title = rows.Value(i, QStringLiteral("title")).toString();
        TMusicBrainz mb;
        try {
            if (!SearchRecording(mb, title.isEmpty() ? NoTitle : title, name))
                break;
        } catch (const std::exception &e) {
            // The service refused this artist's query: the artist stays known by name.
            WriteLog(QStringLiteral("Artist ") + name + QStringLiteral(" identification error: ") + Message(e));
        }
        QString artistMBID;
        if (mb.Recordings.Count() > 0 && mb.Recordings.GetRecording(0).Score == 100)
            artistMBID = MBIDText(mb.Recordings.GetRecording(0).Artist.MBID);
        if (!artistMBID.isEmpty() && FindArtist(artistMBID, name) == 0) {
            WriteLog(QStringLiteral("Artist ") + name + QStringLiteral(" [") + artistMBID + QStringLiteral("] identified"));
            Identify(artistId, artistMBID);
        } else {
            TSqlQuery done = FDB.Query("ST_ArtistAwaitMBID");
            done.Bind(QStringLiteral("awaiting"), 0).Bind(QStringLiteral("id"), artistId);
            Write(done);
        }
        if (!FBatched)
            Flush();
    }
    Flush();
    return !FServiceDown;
}

int TTrackImport::ArtistByName(const QString &name)
{
    TSqlQuery byName = FDB.Query("ST_ArtistGetByName");
    byName.Bind(QStringLiteral("name"), name).Exec();
    if (byName.RowCount() == 1)
        return byName.Value(QStringLiteral("id")).toInt();
    for (int i = 0; i < byName.RowCount(); ++i) {
        if (byName.Rows().Value(i, QStringLiteral("mbid")).toString().isEmpty())
            return byName.Rows().Value(i, QStringLiteral("id")).toInt();
    }
    return FindOrAddArtist(QString(), name);
}

int TTrackImport::AlbumRelease(int artistId, const QString &date, const QString &album)
{
    int releaseId = FDB.ST_GetAlbumRelease1(artistId, date, album);
    if (releaseId == 0) {
        TSqlQuery add = FDB.Query("ST_AlbumAndAlbumReleaseAdd");
        add.Bind(QStringLiteral("id_artist"), artistId).Bind(QStringLiteral("title"), album).Bind(QStringLiteral("date"), date);
        Write(add);
        releaseId = FDB.ST_GetAlbumRelease1(artistId, date, album);
    }
    return releaseId;
}

int TTrackImport::FindArtist(const QString &mbid, const QString &name)
{
    std::lock_guard lock(ImportLock());
    TSqlQuery query = FDB.Query("ST_GetArtistID");
    query.Bind(QStringLiteral("mbid"), TextOrNull(mbid)).Bind(QStringLiteral("name"), name).Exec();
    return query.IsEmpty() ? 0 : query.Value(QStringLiteral("id")).toInt();
}

int TTrackImport::FindOrAddArtist(const QString &mbid, const QString &name)
{
    std::lock_guard lock(ImportLock());
    int id = FindArtist(mbid, name);
    if (id != 0)
        return id;
    TSqlQuery add = FDB.Query("ST_ArtistAdd");
    add.Bind(QStringLiteral("NAME"), name)
        .Bind(QStringLiteral("MBID"), TextOrNull(mbid))
        .Bind(QStringLiteral("date_added"), DateText(Clock().Now().date()));
    Write(add);
    WriteLog(QStringLiteral("Artist ") + name + QStringLiteral(" [") + mbid + QStringLiteral("] add in DB"));
    id = FindArtist(mbid, name);

    TUiEvent tile;
    tile.Artist.Id = id;
    tile.Artist.MBID = mbid;
    tile.Artist.Name = name;
    tile.Artist.Downloading = !mbid.isEmpty();
    FUiEvents.append(tile);

    QueueDownload(dtArtistImage, QString::number(id));
    if (!mbid.isEmpty()) {
        QueueDownload(dtArtistAlbums, mbid);
        QueueDownload(dtConcerts, mbid);
    }
    if (!FBatched)
        Flush();
    return id;
}

void TTrackImport::QueueDownload(TDownloadQueueType type, const QString &value)
{
    TSqlQuery add = FDB.Query("ST_DownloadAddLastFM");
    add.Bind(QStringLiteral("id_type"), static_cast<int>(type)).Bind(QStringLiteral("value"), value);
    Write(add);
    FWakeDownloads = true;
    if (!FBatched)
        Flush();
}

void TTrackImport::Flush()
{
    FBatch.Commit();
    if (!FUiEvents.isEmpty()) {
        const QList<TUiEvent> events = std::move(FUiEvents);
        FUiEvents.clear();
        if (FContext.Artists) {
            IArtistTilesView *view = FContext.Artists;
            FContext.HandBack([&] {
                QList<IArtistTilesView::TNewArtist> added;
                for (const TUiEvent &event : events) {
                    if (!event.Mark) {
                        added.append(event.Artist);
                        continue;
                    }
                    if (!added.isEmpty()) {
                        view->ArtistsAdded(added);
                        added.clear();
                    }
                    view->ArtistDownloadQueued(event.Artist.Id, event.Artist.MBID);
                }
                if (!added.isEmpty())
                    view->ArtistsAdded(added);
            });
        }
    }
    if (FWakeDownloads) {
        FWakeDownloads = false;
        FContext.StartDownloads();
    }
}

void TTrackImport::FlushIfDue()
{
    if (FBatch.IsOpen() ? FBatch.Due() : (!FUiEvents.isEmpty() || FWakeDownloads))
        Flush();
}
