/*
 * Finds an artist's picture for a tile: the library file named by the id first, then, when asked,
 * a web lookup that is scaled down like the file. The worker class wraps that search in a
 * TPictureJob on the files or web pool and passes the job's stop flag into the search.
 */
#include "views/common/ArtistPictureLookup.h"

#include "services/ArtistInfoLookup.h"
#include "support/Paths.h"

TPicture FindArtistPicture(int artistId, const QString &name, const QString &mbid, bool fromWeb,
                           const std::function<bool()> &stopped, int maxSide)
{
    // Ids of zero or less have no file and go straight to the web step.
    if (artistId > 0) {
        TPicture file = LoadPictureFile(Paths().ArtistImageFolder + QString::number(artistId), maxSide);
        if (!file.IsNull())
            return file;
    }
    // Without fromWeb, or once stopped, no network call is made.
    if (!fromWeb || (stopped && stopped()))
        return TPicture();
    try {
        // A tile takes Last.fm's "extralarge" picture, else its "large" one.
        const TArtistPicture found = LookupArtistPicture(name, mbid, stopped, {}, {lfisExtralarge, lfisLarge});
        // A result that arrives after a stop is thrown away before decoding.
        if (found.IsNull() || (stopped && stopped()))
            return TPicture();
        // The extension's first character is dropped, so ".png" is decoded as "png".
        TPicture picture = DecodePicture(found.Bytes, found.Extension.mid(1));
        // Pictures are only made smaller. Expanding makes the shorter side equal maxSide: 1000 x
        // 600 with maxSide 300 becomes 500 x 300.
        if (maxSide > 0 && !picture.IsNull() && (picture.Image.width() > maxSide || picture.Image.height() > maxSide))
            picture.Image = picture.Image.scaled(maxSide, maxSide, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        return picture;
    } catch (const std::exception &) {
        // An exception from the lookup gives no picture instead of reaching the job.
        return TPicture();
    }
}

// fromWeb picks the web pool, whose threads may wait on the network; file-only searches use the
// files pool.
TLookupArtistImageThread::TLookupArtistImageThread(QObject *receiver, int artistId, const QString &name,
                                                   const QString &mbid, bool fromWeb, TPictureJob::TDone done,
                                                   int maxSide)
    : FJob(fromWeb ? TPictureJob::pWeb : TPictureJob::pFiles, receiver,
           [=](const std::function<bool()> &stopped) {
               // The arguments are captured by value, because the job runs after the constructor's
               // references are gone.
               return FindArtistPicture(artistId, name, mbid, fromWeb, stopped, maxSide);
           },
           std::move(done))
{
}
