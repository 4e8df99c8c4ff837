#include "sync/TrackImport.h"

#include "services/MusicBrainz.h"
#include "services/MusicBrainzQuery.h"
#include "storage/DB.h"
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

} // namespace

TTrackImport::TTrackImport(const TSyncContext &context, bool batched)
    : FContext(context), FDB(*context.DB), FBatched(batched), FBatch(context.DB->Connection(TDbRole::Sync))
{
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

    // A transaction stays open over the search only while the answer is quick; a slow one (the
    // service's spacing) is waited for with everything committed.
    TMusicBrainz mb;
    const QString query = QStringLiteral("recording:") + MusicBrainzQuoted(title) + QStringLiteral(" AND artist:")
        + MusicBrainzQuoted(artist);
    if (FBatched && FBatch.IsOpen())
        FSearch.Search(query, mb.Recordings, SlowSearchMs, [this] { Flush(); });
    else
        mb.Recordings.Search(query);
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
                // Only a recording already in the artist's discography takes the item.
                TSqlQuery track = FDB.Query("ST_GetTrackID");
                track.Bind(QStringLiteral("recording_mbid"), match->MBID).Bind(QStringLiteral("stream"), item.Stream).Exec();
                if (!track.IsEmpty()) {
                    if (track.Value(QStringLiteral("id_source")).isNull())
                        AddSource(track.Value(QStringLiteral("id")).toInt(), sourceName, item);
                    added = true;
                }
            }
        } else {
            const int existing = FindArtist(QString(), artist);
            if (existing != 0) {
                TSqlQuery setMBID = FDB.Query("ST_ArtistSetMBID");
                setMBID.Bind(QStringLiteral("mbid"), artistMBID).Bind(QStringLiteral("id"), existing);
                Write(setMBID);
                TUiEvent mark;
                mark.Mark = true;
                mark.Artist.Id = existing;
                mark.Artist.MBID = artistMBID;
                FUiEvents.append(mark);
                QueueDownload(dtArtistAlbums, artistMBID);
                QueueDownload(dtArtistImage, QString::number(existing));
                QueueDownload(dtConcerts, artistMBID);
            } else {
                FindOrAddArtist(artistMBID, artist);
            }
            // Imported on a later run, once the discography has arrived.
            pending = true;
        }
    } else {
        const int artistId = ArtistByName(artist);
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
        added = true;
    }
    if (sourceAdded)
        *sourceAdded = added;
    if (!FBatched)
        Flush();
    return pending;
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
