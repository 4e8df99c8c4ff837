#pragma once

#include "sync/DownloadQueue.h"
#include "sync/SyncBatch.h"
#include "sync/SyncContext.h"

#include <QList>
#include <QString>

class TDB;
class TSqlQuery;

// The longest artist or title text put into a recording search; longer tags are stored whole.
inline constexpr int MaxQueryTagLength = 200;

// The name an empty artist tag is stored under.
QString UnknownArtistName();
// Names that say nothing about who plays ("Various Artists", an empty tag): never sent as a search.
bool IsAnonymousArtist(const QString &name);

// One playable item found outside the library. Every text may be empty.
struct TImportItem {
    QString Artist;
    QString Title;
    QString Album;
    QString Number;
    QString Date;
    int Time = 0; // whole seconds
    QString Stream;
    QString StreamBrowse;
    int SourceKind = 7; // id_source_from: 7 local file, 2..5 the remote sources
};

// The import pipeline: attaches items to the library as track sources, at once and by their tags, adds
// artists and queues their downloads. No web service is asked here: an artist new to the library waits
// for its identification (TArtistIdentification, one search per artist in the background), and its
// files are matched to its discography once that arrives (TTrackReconcile). Runs on the calling
// synchronisation thread, on the synchronisation connection; imports of two threads never interleave
// (ImportLock).
//
// Batched (a scan of many items): writes are grouped into transactions, tile updates and the wake-up of
// the workers wait for the commit; the caller calls FlushIfDue between items and Flush before anything
// slow. Otherwise every call returns with its writes committed and its views told.
class TTrackImport {
public:
    explicit TTrackImport(const TSyncContext &context, bool batched = false);
    // Flushes; an error there is logged.
    ~TTrackImport();
    TTrackImport(const TTrackImport &) = delete;
    TTrackImport &operator=(const TTrackImport &) = delete;

    // The item becomes a source of every library track of its artist with its title (any letter case),
    // or else a track of an album built from its tags under the artist of that name. Raises on
    // database errors; what was written stays.
    void ImportTrack(const TImportItem &item);
    // The artist with this MBID, or without MBID and with exactly this name; 0 when none.
    int FindArtist(const QString &mbid, const QString &name);
    int FindOrAddArtist(const QString &mbid, const QString &name);
    // Gives an artist known by name its MBID, shows its downloading mark and queues its discography,
    // picture and concerts; its files imported by their tags wait for the discography.
    void Identify(int artistId, const QString &artistMBID);
    // Inserts a queue item; the worker is woken once the item is committed.
    void QueueDownload(TDownloadQueueType type, const QString &value);

    // --- local files that moved, went or were written again (the folder watch; a run for gone files) ---
    // The sources of a file, or of every file below a folder, follow it to its new path, and so do the
    // playlist entries that name it: its track, playlist entries and favourites stay. A file that was at
    // the new path is replaced (as RemoveFile). Returns the sources moved; 0 for a file that was no
    // source, which leaves the one at the new path as it is (the caller takes it as written).
    int MoveFile(const QString &from, const QString &to, bool folder);
    // The file, or every file below the folder, is gone: its sources go, and a track imported by its
    // tags that is left with no source and in no playlist goes with them (its album when left empty).
    // Returns the sources removed.
    int RemoveFile(const QString &path, bool folder);
    // A local file closed after writing: imported when it is new. A known one whose artist and title are
    // unchanged only gets its length; with other tags its source moves to the track of the new tags, and
    // the playlist entries of a track imported by its tags that it leaves empty move with it. False when
    // nothing changed.
    bool ImportChangedFile(const TImportItem &item);

    // Commits, hands the tile updates over and wakes the download worker and the identification.
    void Flush();
    // Flush when the open transaction is old enough, or when something waits without one.
    void FlushIfDue();
    // Transactions committed so far (batched).
    int Transactions() const { return FTransactions; }

private:
    void Write(TSqlQuery &query);
    void AddSource(int trackId, const QString &sourceName, const TImportItem &item);
    // The artist of a name from the tags (folded: "КИНО" is "Кино"); a new one waits for its identification.
    int ArtistByName(const QString &name);
    int AddArtist(const QString &mbid, const QString &name, bool awaitIdentification);
    int AlbumRelease(int artistId, const QString &date, const QString &album);
    // The tracks of these ids that were imported by their tags and hold nothing any more (no source, no
    // playlist entry) are removed, and their releases and albums when left empty.
    void RemoveLeftTracks(const QList<int> &trackIds);

    TSyncContext FContext;
    TDB &FDB;
    bool FBatched;
    TSyncBatch FBatch;
    struct TUiEvent {
        bool Mark = false; // else a new tile
        IArtistTilesView::TNewArtist Artist;
    };
    QList<TUiEvent> FUiEvents;
    bool FWakeDownloads = false;
    bool FWakeIdentification = false;
    int FTransactions = 0;
};

// What the import takes from a file's tags: a local file's (TFileTags), or a drive's read from afar.
template <class TTags>
TImportItem ImportItemOfTags(const TTags &tags, const QString &stream, int sourceKind)
{
    TImportItem item;
    item.Artist = tags.Artist;
    item.Title = tags.Title;
    item.Album = tags.Album;
    item.Number = tags.TrackPosition;
    item.Date = tags.RecordedDate;
    item.Time = static_cast<int>(tags.DurationMs / 1000);
    item.Stream = stream;
    item.SourceKind = sourceKind;
    return item;
}
