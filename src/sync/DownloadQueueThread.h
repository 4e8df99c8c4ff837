#pragma once

#include "storage/SqlQuery.h"
#include "sync/SyncContext.h"

#include <QString>
#include <exception>

class TDB;
class TDownloadQueue;

// True for a reply that says the thing asked for does not exist (404): the item is dropped. After any
// other failure the item waits, 10 s after its first failure and twice as long after each next one
// up to an hour, while the items behind it go on.
bool IsGoneFailure(const std::exception &failure);

// One run of the download worker: items one at a time, oldest first, on the download connection.
class TDownloadQueueThread {
public:
    explicit TDownloadQueueThread(TDownloadQueue &owner);

    // The worker loop, until the queue is empty (taken up again when an item arrived meanwhile), a row
    // with id 0, an error outside the jobs, or the owner stopping.
    void Run();

    // The jobs; each raises on failure.
    // False when no picture was stored (none known, or not a picture address).
    bool ArtistImageDownload(const QString &value);
    void AlbumDownload(const QString &value);
    void ConcertsDownload(const QString &artistMBID);
    void ArtistAlbumsDownload(const QString &artistMBID);

private:
    enum class TLoopEnd { Empty, IdZero, Error, Stopped };
    enum class TJobOutcome { Done, Retry };

    TLoopEnd Loop();
    // The oldest due item of an artist whose card is open; empty when none.
    TSqlQuery WatchedItem(const QString &now);
    // Matches the artist's files imported by their tags to its discography once none of it is queued
    // but the item just done.
    void ReconcileIfArrived(int artistId, int doneItemId);
    TJobOutcome RunJob(int type, const QString &value);
    bool RowsRemain();
    // Until the earliest waiting item is due; -1 when the queue is empty.
    qint64 MsUntilNextRetry();
    void PostponeItem(int id, int failures);
    void QueueAlbum(int albumId);
    // The cover of the album, when it has none yet.
    void AlbumCover(int albumId, const QString &artistName, const QString &title, const QString &groupMBID);

    TDownloadQueue &FOwner;
    const TSyncContext &FContext;
    TDB &FDB;
    // Left by the jobs for their hand-backs.
    QString FArtistAlbumsDownload_ArtistMBID;
    int FArtistAlbumsDownload_ArtistID = 0;
    int FArtistID = 0;
    int FAlbumID = 0;
    QString FGroupMBID;
    int FJobArtistID = 0; // the artist of the album or discography job just run
    bool BandsInTownSynchResultOurRegion = false;
    bool BandsInTownSynchResultAddInDB = false;
};
