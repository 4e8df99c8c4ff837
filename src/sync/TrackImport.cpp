#include "sync/TrackImport.h"

#include "storage/DB.h"
#include "storage/ExecSQLWaitIfLocked.h"
#include "storage/LibraryIndexes.h"
#include "support/Clock.h"
#include "support/Log.h"
#include "support/TimeUtils.h"

namespace {

const QString UnknownAlbum = QStringLiteral("Неизвесный альбом");
const QString NoTitle = QStringLiteral("Без названия");

QVariant TextOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

QString UnknownArtistName()
{
    return QStringLiteral("Неизвесный исполнитель");
}

bool IsAnonymousArtist(const QString &name)
{
    static const QString unknown = FoldName(UnknownArtistName());
    static const QString various = FoldName(QStringLiteral("Various Artists"));
    const QString folded = FoldName(name.trimmed());
    return folded.isEmpty() || folded == unknown || folded == various;
}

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
        WriteLog(QStringLiteral("TrackImport error: ") + QString::fromUtf8(e.what()));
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

void TTrackImport::ImportTrack(const TImportItem &item)
{
    std::lock_guard lock(ImportLock());
    const QString artist = item.Artist.isEmpty() ? UnknownArtistName() : item.Artist;
    const QString album = item.Album.isEmpty() ? UnknownAlbum : item.Album;
    const QString title = item.Title.isEmpty() ? NoTitle : item.Title;
    const QString sourceName = artist + QStringLiteral(" - ") + title;

    // A track of the library with this artist and title (any letter case): the item becomes a source
    // of every such recording that lacks one.
    TSqlQuery known = FDB.Query("ST_TrackSelect");
    known.Bind(QStringLiteral("artist"), artist).Bind(QStringLiteral("title"), title).Bind(QStringLiteral("stream"), item.Stream).Exec();
    if (!known.IsEmpty()) {
        for (int i = 0; i < known.RowCount(); ++i) {
            if (known.Rows().Value(i, QStringLiteral("id_source")).isNull())
                AddSource(known.Rows().Value(i, QStringLiteral("id")).toInt(), sourceName, item);
        }
    } else {
        // By its tags, under the artist of that name: an identified artist whose discography lacks the
        // title keeps it here; a new one is identified in the background and its discography matched
        // to these tracks when it arrives.
        const int releaseId = AlbumRelease(ArtistByName(artist), item.Date, album);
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
    if (!FBatched)
        Flush();
}

void TTrackImport::Identify(int artistId, const QString &artistMBID)
{
    std::lock_guard lock(ImportLock());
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

int TTrackImport::ArtistByName(const QString &name)
{
    TSqlQuery byName = FDB.Query("ST_ArtistGetByName");
    byName.Bind(QStringLiteral("name"), name).Exec();
    if (byName.RowCount() == 1)
        return byName.Value(QStringLiteral("id")).toInt();
    // Several artists of that name: the one known by name only.
    for (int i = 0; i < byName.RowCount(); ++i) {
        if (byName.Rows().Value(i, QStringLiteral("mbid")).toString().isEmpty())
            return byName.Rows().Value(i, QStringLiteral("id")).toInt();
    }
    const int existing = FindArtist(QString(), name);
    return existing != 0 ? existing : AddArtist(QString(), name, !IsAnonymousArtist(name));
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
    const int id = FindArtist(mbid, name);
    return id != 0 ? id : AddArtist(mbid, name, false);
}

int TTrackImport::AddArtist(const QString &mbid, const QString &name, bool awaitIdentification)
{
    TSqlQuery add = FDB.Query("ST_ArtistAdd");
    add.Bind(QStringLiteral("NAME"), name)
        .Bind(QStringLiteral("MBID"), TextOrNull(mbid))
        .Bind(QStringLiteral("date_added"), DateText(Clock().Now().date()));
    Write(add);
    WriteLog(QStringLiteral("Artist ") + name + QStringLiteral(" [") + mbid + QStringLiteral("] add in DB"));
    const int id = FindArtist(mbid, name);
    if (awaitIdentification) {
        TSqlQuery await = FDB.Query("ST_ArtistAwaitMBID");
        await.Bind(QStringLiteral("awaiting"), 1).Bind(QStringLiteral("id"), id);
        Write(await);
        FWakeIdentification = true;
    }

    TUiEvent tile;
    tile.Artist.Id = id;
    tile.Artist.MBID = mbid;
    tile.Artist.Name = name;
    // Its discography is queued, or it waits for its identification.
    tile.Artist.Downloading = !mbid.isEmpty() || awaitIdentification;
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
    std::lock_guard lock(ImportLock());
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
    if (FWakeIdentification) {
        FWakeIdentification = false;
        FContext.StartIdentification();
    }
}

void TTrackImport::FlushIfDue()
{
    if (FBatch.IsOpen() ? FBatch.Due() : (!FUiEvents.isEmpty() || FWakeDownloads || FWakeIdentification))
        Flush();
}
