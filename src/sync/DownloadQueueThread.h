#pragma once

#include "sync/SyncContext.h"

#include <QString>
#include <exception>

class TDB;
class TDownloadQueue;

// True for a failure that may pass by itself (no connection, a time-out, a 5xx answer, a locked or
// busy database): the item is tried again after 10 s. Any other failure (a 4xx answer, a reply that
// cannot be read, a value the client rejects) would fail the same way for ever.
bool IsTransientFailure(const std::exception &failure);

// One run of the download worker: items one at a time, oldest first, on the download connection.
class TDownloadQueueThread {
public:
    explicit TDownloadQueueThread(TDownloadQueue &owner);

    // The worker loop, until the queue is empty (taken up again when an item arrived meanwhile), a row
    // with id 0, an error outside the jobs, or the owner stopping.
    void Run();

    // The jobs; each raises on failure.
    void ArtistImageDownload(const QString &value);
    void AlbumDownload(const QString &value);
    void ConcertsDownload(const QString &artistMBID);
    void ArtistAlbumsDownload(const QString &artistMBID);

private:
    enum class TLoopEnd { Empty, IdZero, Error, Stopped };
    enum class TJobOutcome { Done, Retry };

    TLoopEnd Loop();
    TJobOutcome RunJob(int type, const QString &value);
    bool RowsRemain();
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
    bool BandsInTownSynchResultOurRegion = false;
    bool BandsInTownSynchResultAddInDB = false;
};
