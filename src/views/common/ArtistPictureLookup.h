#pragma once

#include "views/common/PictureJob.h"
#include "views/common/Pictures.h"

#include <QString>
#include <functional>

// An artist's picture: the file of the artist image folder named by the library id (".jpg", ".png",
// ".gif"), else, when asked, the picture the web services have (services/ArtistInfoLookup.h: Last.fm when
// configured, Wikidata's Commons image, Deezer). Any failure gives none. Blocking; runs on a worker.
TPicture FindArtistPicture(int artistId, const QString &name, const QString &mbid, bool fromWeb,
                           const std::function<bool()> &stopped = {}, int maxSide = 0);

// The picture worker of an artist tile.
class TLookupArtistImageThread {
public:
    TLookupArtistImageThread(QObject *receiver, int artistId, const QString &name, const QString &mbid, bool fromWeb,
                             TPictureJob::TDone done, int maxSide = 0);
    void Stop() { FJob.Stop(); }
    bool Finished() const { return FJob.Finished(); }

private:
    TPictureJob FJob;
};
