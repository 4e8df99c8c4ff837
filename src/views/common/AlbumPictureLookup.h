#pragma once

#include "views/common/PictureJob.h"
#include "views/common/Pictures.h"

#include <QString>
#include <functional>

// The library's picture of an album: the album image folder's file named by the album id.
TPicture LoadAlbumPicture(int albumId, int maxSide = 0);

// An album's picture from the web, first found wins: Last.fm's "extralarge" picture of the album; the
// Amazon item closest to square (the largest whose width is within 95-105 % of its height, else the
// first); the Cover Art Archive's front of the release group. A service without its key, or failing,
// only passes on to the next. The picture keeps its bytes for saving. Blocking; runs on a worker.
TPicture DownloadAlbumPicture(const QString &artist, const QString &title, const QString &releaseGroupMBID,
                              const std::function<bool()> &stopped = {});

// The picture worker of an album tile: LoadImage (a library album) or DownloadImage (from the web).
class TLookupAlbumImage {
public:
    // A library album's file; nothing is looked up on the web.
    TLookupAlbumImage(QObject *receiver, int albumId, TPictureJob::TDone done);
    TLookupAlbumImage(QObject *receiver, const QString &artist, const QString &title, const QString &releaseGroupMBID,
                      TPictureJob::TDone done);
    void Stop() { FJob.Stop(); }
    bool Finished() const { return FJob.Finished(); }

private:
    TPictureJob FJob;
};
