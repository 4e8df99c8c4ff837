#pragma once

#include "sync/DownloadQueue.h"
#include "sync/RecordingSearch.h"
#include "sync/SyncBatch.h"
#include "sync/SyncContext.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>

class TDB;
class TMusicBrainz;
class TSqlQuery;

// The longest artist or title text put into a recording search; longer tags are stored whole.
inline constexpr int MaxQueryTagLength = 200;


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

// The import pipeline: attaches items to the library as track sources, adds artists and queues their
// downloads. Runs on the calling synchronisation thread, on the synchronisation connection; imports of
// two threads never interleave (ImportLock).
//
// Batched (a scan of many items): writes are grouped into transactions, tile updates and the wake-up of
// the download worker wait for the commit; the caller calls FlushIfDue between items. Otherwise every
// call returns with its writes committed and its views told.
class TTrackImport {
public:
    explicit TTrackImport(const TSyncContext &context, bool batched = false);
    // Flushes; an error there is logged.
    ~TTrackImport();
    TTrackImport(const TTrackImport &) = delete;
    TTrackImport &operator=(const TTrackImport &) = delete;

    // Returns DownloadPending: the item belongs to an artist whose discography is still being
    // downloaded and was not imported now, or MusicBrainz could not be reached and the item was
    // imported by its tags (its artist is identified on a later run): either way the caller's run is
    // not complete. sourceAdded (optional) tells whether the item became a source. Once MusicBrainz
    // could not be reached (no connection, time-out, 429, 5xx) it is not asked again by this object.
    // Raises on database errors, and on a failure that belongs to this item (a reply refusing its
    // query, a reply that cannot be read); what was written stays.
    bool ImportTrack(const TImportItem &item, bool *sourceAdded = nullptr);
    // ImportTrack for a scan: a failure of this item alone is logged as "<logName> skip <stream> error:
    // ..." and the scan goes on with the next one; database errors still raise.
    bool ImportOrSkip(const TImportItem &item, const QString &logName, bool *sourceAdded = nullptr);
    // One recording search per artist imported by name during an outage; a confident match gives the
    // artist its MBID and queues its downloads. Stops at the first failure to reach the service.
    // Returns false when some artist is still waiting.
    bool IdentifyWaitingArtists();
    // MusicBrainz could not be reached during this object's life.
    bool ServiceDown() const { return FServiceDown; }
    // The artist with this MBID, or without MBID and with exactly this name; 0 when none.
    int FindArtist(const QString &mbid, const QString &name);
    int FindOrAddArtist(const QString &mbid, const QString &name);
    // Inserts a queue item; the worker is woken once the item is committed.
    void QueueDownload(TDownloadQueueType type, const QString &value);

    // Commits, hands the tile updates over and wakes the download worker.
    void Flush();
    // Flush when the open transaction is old enough, or when something waits without one.
    void FlushIfDue();

private:
    void Write(TSqlQuery &query);
    void AddSource(int trackId, const QString &sourceName, const TImportItem &item);
    int ArtistByName(const QString &name);
    int AlbumRelease(int artistId, const QString &date, const QString &album);
    // The item as a track of a file-built album of this artist.
    void ImportByTags(int artistId, const TImportItem &item, const QString &title, const QString &album,
                      const QString &sourceName);
    // Gives an artist known by name its MBID and queues its discography, picture and concerts.
    void Identify(int artistId, const QString &artistMBID);
    // Searches the recording; false (and the outage noted) when the service could not be reached.
    bool SearchRecording(TMusicBrainz &mb, const QString &title, const QString &artist);

    TSyncContext FContext;
    TDB &FDB;
    bool FBatched;
    TSyncBatch FBatch;
    // Longest wait for a search with a transaction open.
    static constexpr int SlowSearchMs = 5;
    TRecordingSearch FSearch;
    struct TUiEvent {
        bool Mark = false; // else a new tile
        IArtistTilesView::TNewArtist Artist;
    };
    QList<TUiEvent> FUiEvents;
    bool FWakeDownloads = false;
    bool FServiceDown = false;
};
