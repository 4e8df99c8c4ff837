/*
 * Attaches found items to the library and keeps local-file sources in step with the disk, always
 * under ImportLock on the synchronisation connection. ImportTrack either adds the item as a source
 * of known tracks or builds artist, album, release and track from its tags; ArtistByName,
 * AlbumRelease and AddArtist supply those rows, and AddArtist and Identify queue downloads through
 * QueueDownload. MoveFile, RemoveFile and ImportChangedFile rewrite or delete sources by path, and
 * RemoveLeftTracks clears tracks imported by their tags that are left holding nothing. Every write
 * goes through Write, and Flush commits, hands queued tile events to the view and wakes the
 * workers whose flags were set; unbatched calls flush before they return.
 */
#include "sync/TrackImport.h"

#include "storage/DB.h"
#include "storage/ExecSQLWaitIfLocked.h"
#include "storage/LibraryIndexes.h"
#include "support/Clock.h"
#include "support/Log.h"
#include "support/TimeUtils.h"

namespace {

// Stored in place of an empty album tag, as NoTitle is for an empty title; ImportChangedFile
// builds its source name with the same substitutes, which is what lets it compare equal to the
// name ImportTrack stored.
const QString UnknownAlbum = QStringLiteral("Неизвесный альбом");
const QString NoTitle = QStringLiteral("Без названия");

// Empty text binds as SQL NULL, so an empty MBID or browse stream is stored as NULL and not as ''.
QVariant TextOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// The local-file rows of one path, or of every path below a folder: "folder/" <= stream < "folder0"
// holds exactly the texts that start with "folder/" and keeps to the index on the stream.
const char *const FileRowsWhere = "id_source_from = 7 AND stream = :path";
const char *const FolderRowsWhere = "id_source_from = 7 AND stream >= :low AND stream < :high";

// For a folder, binds the two range bounds: path "/m/a" gives low "/m/a/" and high "/m/a0", so
// "/m/a/x.mp3" falls inside while "/m/ab.mp3" and "/m/a" itself do not. The caller must pair this
// with the WHERE text of the same kind, since each kind binds different parameter names.
TSqlQuery &BindPlace(TSqlQuery &query, const QString &path, bool folder)
{
    if (folder)
        return query.Bind(QStringLiteral("low"), path + u'/').Bind(QStringLiteral("high"), path + u'0');
    return query.Bind(QStringLiteral("path"), path);
}

} // namespace


QString UnknownArtistName()
{
    return QStringLiteral("Неизвесный исполнитель");
}

// Compares folded, trimmed forms, so "  various artists " counts as anonymous, and so does any
// name that folds to empty. The two reference forms are folded once, on the first call.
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
    // One EXISTS query decides; FillFoldedNames runs only when some artist name or track title has
    // no folded form. An error here is logged and the object is still constructed.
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
    // A destructor must not throw, so a failing final Flush is only logged and what it did not
    // commit is not tried again here.
    try {
        Flush();
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("TrackImport error: ") + QString::fromUtf8(e.what()));
    }
}

// In batched mode every write first calls Begin on the batch, so it runs inside the batch's
// transaction; otherwise it runs on its own and the caller's Flush commits.
void TTrackImport::Write(TSqlQuery &query)
{
    if (FBatched)
        FBatch.Begin();
    ExecSQLWaitIfLocked(query);
}

// Links an existing track to the item's stream under the item's source kind; committing is left to
// the caller.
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
    // Empty tags are replaced before any lookup, so the match, the new rows and the source name
    // "artist - title" all use the substituted texts.
    const QString artist = item.Artist.isEmpty() ? UnknownArtistName() : item.Artist;
    const QString album = item.Album.isEmpty() ? UnknownAlbum : item.Album;
    const QString title = item.Title.isEmpty() ? NoTitle : item.Title;
    const QString sourceName = artist + QStringLiteral(" - ") + title;

    // A track of the library with this artist and title (any letter case): the item becomes a source
    // of every such recording that lacks one.
    TSqlQuery known = FDB.Query("ST_TrackSelect");
    known.Bind(QStringLiteral("artist"), artist).Bind(QStringLiteral("title"), title).Bind(QStringLiteral("stream"), item.Stream).Exec();
    // Only returned rows whose id_source is null get the item as a new source; rows that already
    // carry one are left as they are.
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
        // A negative length is stored as 0, the value TTrackReconcile's matching treats as
        // unknown.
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
    // Unbatched, the call returns with everything committed and the view told; batched, the
    // caller's FlushIfDue or Flush does that.
    if (!FBatched)
        Flush();
}

// Identify never calls Flush itself: unbatched, the first QueueDownload flushes, which commits the
// MBID together with that queue item and hands over the mark. FUiEvents keeps its order, so the
// mark is reported after any tile queued before it.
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

// The order of choice: a single row of that name is taken whatever its MBID; among several, the
// first without MBID; otherwise FindArtist without MBID; last, a new artist. Only a new artist
// whose name is not anonymous is set to await identification, so the unknown name or Various
// Artists is never searched.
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
    // Looks the release up, inserts album and release when there is none, and looks it up again to
    // get the new id.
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
    // An empty mbid binds as NULL; 0 is returned when the query finds no row.
    query.Bind(QStringLiteral("mbid"), TextOrNull(mbid)).Bind(QStringLiteral("name"), name).Exec();
    return query.IsEmpty() ? 0 : query.Value(QStringLiteral("id")).toInt();
}

int TTrackImport::FindOrAddArtist(const QString &mbid, const QString &name)
{
    std::lock_guard lock(ImportLock());
    const int id = FindArtist(mbid, name);
    // An artist added here does not await identification: it has an MBID already, or the caller
    // chose to add it by name only.
    return id != 0 ? id : AddArtist(mbid, name, false);
}

int TTrackImport::AddArtist(const QString &mbid, const QString &name, bool awaitIdentification)
{
    TSqlQuery add = FDB.Query("ST_ArtistAdd");
    add.Bind(QStringLiteral("NAME"), name)
        .Bind(QStringLiteral("MBID"), TextOrNull(mbid))
        .Bind(QStringLiteral("date_added"), DateText(Clock().Now().date()));
    // The new id is read back through FindArtist with the same MBID and name, not taken from the
    // insert.
    Write(add);
    WriteLog(QStringLiteral("Artist ") + name + QStringLiteral(" [") + mbid + QStringLiteral("] add in DB"));
    const int id = FindArtist(mbid, name);
    if (awaitIdentification) {
        // awaiting 1 marks the artist for the identification worker, and FWakeIdentification makes
        // Flush start that worker after the commit.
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

    // The picture is queued for every new artist, by its id; discography and concerts need an
    // MBID, so an artist known by name gets them only later through Identify.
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
    // The worker is not started here: the flag makes Flush start it after the commit that holds
    // the item.
    FWakeDownloads = true;
    if (!FBatched)
        Flush();
}

int TTrackImport::MoveFile(const QString &from, const QString &to, bool folder)
{
    std::lock_guard lock(ImportLock());
    // Same path: nothing to do, and 0 is returned without writing.
    if (from == to)
        return 0;
    if (!folder) {
        TSqlQuery known(FDB.Connection(TDbRole::Sync), QStringLiteral("ST_FileKnown"),
                        QStringLiteral("SELECT EXISTS (SELECT 1 FROM TrackSources WHERE ") + QString::fromLatin1(FileRowsWhere)
                            + QStringLiteral(") AS known"));
        if (!BindPlace(known, from, false).Exec().Value(QStringLiteral("known")).toBool())
            return 0; // a file saved under another name first: the caller takes it as written at the new path
        // The sources at the target go first, so after the rename below the path is not a source
        // twice over.
        RemoveFile(to, false); // renamed over another file: that one is gone
    }
    const QString where = QString::fromLatin1(folder ? FolderRowsWhere : FileRowsWhere);
    // Of a folder, the part after its path stays.
    const QString stream = folder ? QStringLiteral(":to || substr(stream, length(:from) + 1)") : QStringLiteral(":to");
    int moved = 0;
    // Both tables get the same SET and WHERE, so sources and playlist entries keep naming the
    // file; the statement name carries table and kind because the SQL differs for each. Only the
    // TrackSources count is returned.
    for (const char *table : {"TrackSources", "PlaylistTrack"}) {
        const QString name = QString::fromLatin1(table);
        TSqlQuery move(FDB.Connection(TDbRole::Sync), QStringLiteral("ST_Move%1%2").arg(name, folder ? u"Folder" : u"File"),
                       QStringLiteral("UPDATE %1 SET stream = %2 WHERE %3").arg(name, stream, where));
        BindPlace(move, from, folder).Bind(QStringLiteral("from"), from).Bind(QStringLiteral("to"), to);
        Write(move);
        if (name == u"TrackSources")
            moved = static_cast<int>(move.RowsAffected());
    }
    if (!FBatched)
        Flush();
    return moved;
}

int TTrackImport::RemoveFile(const QString &path, bool folder)
{
    std::lock_guard lock(ImportLock());
    const QString where = QString::fromLatin1(folder ? FolderRowsWhere : FileRowsWhere);
    const QString kind = folder ? QStringLiteral("Folder") : QStringLiteral("File");
    // Track ids are read before the delete, because afterwards no source row links them to the
    // path any more; with none found, 0 is returned and nothing is written.
    TSqlQuery tracks(FDB.Connection(TDbRole::Sync), QStringLiteral("ST_GoneTracks") + kind,
                     QStringLiteral("SELECT DISTINCT id_track FROM TrackSources WHERE ") + where);
    BindPlace(tracks, path, folder).Exec();
    if (tracks.IsEmpty())
        return 0;
    QList<int> ids;
    for (const QVariantList &row : tracks.Rows().Data)
        ids.append(row.first().toInt());
    TSqlQuery del(FDB.Connection(TDbRole::Sync), QStringLiteral("ST_GoneSources") + kind,
                  QStringLiteral("DELETE FROM TrackSources WHERE ") + where);
    BindPlace(del, path, folder);
    Write(del);
    // Runs after the delete, so its no-source check sees these sources gone.
    RemoveLeftTracks(ids);
    if (!FBatched)
        Flush();
    // The count is of source rows deleted, not of tracks.
    return static_cast<int>(del.RowsAffected());
}

void TTrackImport::RemoveLeftTracks(const QList<int> &trackIds)
{
    // The album and release of each track first: the rows are gone once the track is.
    for (const int id : trackIds) {
        // A row comes back only when the track is unidentified, its album has no release group and
        // it has no source and no playlist entry, so identified tracks are never removed here.
        TSqlQuery place(FDB.Connection(TDbRole::Sync), QStringLiteral("ST_LeftTrackPlace"),
                        QStringLiteral("SELECT Track.id_album_release, AlbumRelease.id_album FROM Track, AlbumRelease, Album\n"
                                       "WHERE Track.id = :id AND AlbumRelease.id = Track.id_album_release AND Album.id = AlbumRelease.id_album\n"
                                       "AND Album.mbid_group IS NULL AND Track.recording_mbid IS NULL\n"
                                       "AND NOT EXISTS (SELECT 1 FROM TrackSources WHERE TrackSources.id_track = Track.id)\n"
                                       "AND NOT EXISTS (SELECT 1 FROM PlaylistTrack WHERE PlaylistTrack.id_track = Track.id)"));
        place.Bind(QStringLiteral("id"), id).Exec();
        if (place.IsEmpty())
            continue; // identified, or still holding something of the user's
        // The track goes first, then its release only when no track is left on it, then its album
        // only when it has no release group and no release left; both ids come from the row read
        // before the track was deleted.
        TSqlQuery del(FDB.Connection(TDbRole::Sync), QStringLiteral("ST_LeftTrackDel"),
                      QStringLiteral("DELETE FROM Track WHERE id = :id;\n"
                                     "DELETE FROM AlbumRelease WHERE id = :release\n"
                                     "AND NOT EXISTS (SELECT 1 FROM Track WHERE Track.id_album_release = :release);\n"
                                     "DELETE FROM Album WHERE id = :album AND mbid_group IS NULL\n"
                                     "AND NOT EXISTS (SELECT 1 FROM AlbumRelease WHERE AlbumRelease.id_album = :album)"));
        del.Bind(QStringLiteral("id"), id)
            .Bind(QStringLiteral("release"), place.Value(QStringLiteral("id_album_release")))
            .Bind(QStringLiteral("album"), place.Value(QStringLiteral("id_album")));
        Write(del);
    }
}

bool TTrackImport::ImportChangedFile(const TImportItem &item)
{
    std::lock_guard lock(ImportLock());
    TSqlQuery sources(FDB.Connection(TDbRole::Sync), QStringLiteral("ST_FileSources"),
                      QStringLiteral("SELECT TrackSources.id_track, TrackSources.source_name, Track.time, Track.recording_mbid\n"
                                     "FROM TrackSources, Track WHERE TrackSources.id_source_from = 7 AND TrackSources.stream = :path\n"
                                     "AND Track.id = TrackSources.id_track"));
    sources.Bind(QStringLiteral("path"), item.Stream).Exec();
    // A path that is no source yet is a new file: imported and reported as changed.
    if (sources.IsEmpty()) {
        ImportTrack(item);
        return true;
    }
    const QString artist = item.Artist.isEmpty() ? UnknownArtistName() : item.Artist;
    const QString title = item.Title.isEmpty() ? NoTitle : item.Title;
    const QString sourceName = artist + QStringLiteral(" - ") + title;
    // same holds only when every source of the path has exactly the newly built source name; one
    // differing row sends the file down the retagging path below.
    bool same = true;
    QList<int> oldTracks;
    for (const QVariantList &row : sources.Rows().Data) {
        oldTracks.append(row.at(0).toInt());
        same = same && row.at(1).toString() == sourceName;
    }
    if (same) {
        // Read while it was still being written, perhaps: a track known by its tags takes the length.
        const int time = item.Time < 0 ? 0 : item.Time;
        bool changed = false;
        for (const QVariantList &row : sources.Rows().Data) {
            // Identified tracks keep their length; only unidentified tracks whose stored time
            // differs are updated, and false comes back when there was none.
            if (!row.at(3).isNull() || row.at(2).toInt() == time)
                continue;
            TSqlQuery length(FDB.Connection(TDbRole::Sync), QStringLiteral("ST_FileTrackTime"),
                             QStringLiteral("UPDATE Track SET time = :time WHERE id = :id"));
            length.Bind(QStringLiteral("time"), time).Bind(QStringLiteral("id"), row.at(0));
            Write(length);
            changed = true;
        }
        if (changed && !FBatched)
            Flush();
        return changed;
    }
    // Other tags: the file goes where they say, and what the user had on the track it leaves follows it.
    TSqlQuery del(FDB.Connection(TDbRole::Sync), QStringLiteral("ST_GoneSourcesFile"),
                  QStringLiteral("DELETE FROM TrackSources WHERE ") + QString::fromLatin1(FileRowsWhere));
    BindPlace(del, item.Stream, false);
    Write(del);
    ImportTrack(item);
    // The track the path now belongs to, read back after the import; LIMIT 1 takes a single one
    // when the import attached it to several.
    TSqlQuery now(FDB.Connection(TDbRole::Sync), QStringLiteral("ST_FileTrack"),
                  QStringLiteral("SELECT TrackSources.id_track, Track.recording_mbid FROM TrackSources, Track\n"
                                 "WHERE TrackSources.id_source_from = 7 AND TrackSources.stream = :path AND Track.id = TrackSources.id_track LIMIT 1"));
    now.Bind(QStringLiteral("path"), item.Stream).Exec();
    if (!now.IsEmpty()) {
        // Entries move only off an old track that is unidentified and has no source left, and not
        // when the new tags led back to that same track. They must move before RemoveLeftTracks,
        // which keeps any track that still holds a playlist entry.
        for (const int old : oldTracks) {
            TSqlQuery entries(FDB.Connection(TDbRole::Sync), QStringLiteral("ST_LeftTrackEntriesMove"),
                              QStringLiteral("UPDATE PlaylistTrack SET id_track = :to, mbid_track = :recording WHERE id_track = :from\n"
                                             "AND EXISTS (SELECT 1 FROM Track WHERE Track.id = :from AND Track.recording_mbid IS NULL)\n"
                                             "AND NOT EXISTS (SELECT 1 FROM TrackSources WHERE TrackSources.id_track = :from)"));
            entries.Bind(QStringLiteral("to"), now.Value(QStringLiteral("id_track")))
                .Bind(QStringLiteral("recording"), now.Value(QStringLiteral("recording_mbid")))
                .Bind(QStringLiteral("from"), old);
            if (old != now.Value(QStringLiteral("id_track")).toInt())
                Write(entries);
        }
    }
    RemoveLeftTracks(oldTracks);
    if (!FBatched)
        Flush();
    return true;
}

void TTrackImport::Flush()
{
    // FTransactions counts only commits of a transaction that was open.
    if (FBatch.IsOpen())
        ++FTransactions;
    FBatch.Commit();
    if (!FUiEvents.isEmpty()) {
        // The events are taken out and the list cleared, so events queued later start a fresh
        // list.
        const QList<TUiEvent> events = std::move(FUiEvents);
        FUiEvents.clear();
        // Without an artist view the taken events are dropped.
        if (FContext.Artists) {
            IArtistTilesView *view = FContext.Artists;
            FContext.HandBack([&] {
                QList<IArtistTilesView::TNewArtist> added;
                // Consecutive new tiles go to the view in one ArtistsAdded call, sent before each
                // mark so the order holds: new A, new B, mark C, new D give ArtistsAdded(A, B),
                // ArtistDownloadQueued(C), ArtistsAdded(D).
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
    // The workers are woken only after the commit above, and each flag is cleared before its start
    // call.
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
    // With a transaction open only its age decides; without one, any pending event or wake flag
    // flushes at once.
    if (FBatch.IsOpen() ? FBatch.Due() : (!FUiEvents.isEmpty() || FWakeDownloads || FWakeIdentification))
        Flush();
}
