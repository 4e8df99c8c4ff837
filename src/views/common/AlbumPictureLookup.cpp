/*
 * Finds album pictures either in the library's image folder or from three web sources tried in
 * turn, and wraps each way in a picture job run on a worker. Each web source catches its own
 * exceptions and returns a null picture, so a failure only moves the search on to the next source.
 * The stop callback is checked between sources.
 */
#include "views/common/AlbumPictureLookup.h"

#include "services/ServiceErrors.h"
#include "services/PicturePlaceholders.h"
#include "services/ServiceHttp.h"
#include "support/Endpoints.h"
#include "support/Paths.h"
#include "support/UrlUtils.h"
#include "views/common/ViewServices.h"

#include <cmath>

namespace {

// Returns null when Last.fm does not know the album, when the URL is the placeholder star, or when
// no format can be taken from the URL.
TPicture FromLastFM(const QString &artist, const QString &title)
{
    try {
        TLastFM lastfm = ViewLastFM();
        if (!lastfm.Album.GetInfo(artist, title, false))
            return TPicture();
        const QString url = lastfm.Album.ImageURL(lfisExtralarge);
        // Last.fm's grey star is no cover.
        const QString format = IsPlaceholderPictureUrl(url) ? QString() : PictureFormatOfUrl(url);
        if (format.isEmpty())
            return TPicture();
        return DecodePicture(ServiceGet(url).Body, format, true);
    } catch (const std::exception &) {
        return TPicture();
    }
}

TPicture FromAmazon(const QString &artist, const QString &title)
{
    try {
        TAmazonImage amazon = ViewAmazon();
        if (!amazon.IsConfigured())
            return TPicture();
        amazon.LookupImage(artist, title);
        if (amazon.ImageItems.isEmpty())
            return TPicture();
        // Picks the largest near-square image, where width must lie within 95–105 % of the height
        // after rounding. A height of 500 gives 475..525, so a 510×500 item qualifies with size
        // 505, while a 600×500 item does not. When nothing matches, the first item is fetched.
        int chosen = -1;
        double best = -1;
        for (int i = 0; i < amazon.ImageItems.size(); ++i) {
            const TAmazonImageItem &item = amazon.ImageItems.at(i);
            const long low = std::lround(item.ImageHeight * 0.95);
            const long high = std::lround(item.ImageHeight * 1.05);
            const double size = (item.ImageWidth + item.ImageHeight) / 2.0;
            if (item.ImageWidth >= low && item.ImageWidth <= high && size > best) {
                best = size;
                chosen = i;
            }
        }
        TPicture picture;
        picture.Image = amazon.GetImage(chosen < 0 ? 0 : chosen, false);
        if (!picture.Image.isNull())
            picture.Format = QStringLiteral("jpg");
        return picture;
    } catch (const std::exception &) {
        return TPicture();
    }
}

// Without the release group MBID there is nothing to request. The URL asks for the group's
// 500-pixel front image.
TPicture FromCoverArtArchive(const QString &releaseGroupMBID)
{
    if (releaseGroupMBID.isEmpty())
        return TPicture();
    try {
        const QString url = Endpoint(QStringLiteral("coverartarchive")) + QStringLiteral("/release-group/")
                            + UrlEncode(releaseGroupMBID) + QStringLiteral("/front-500.jpg");
        return DecodePicture(ServiceGet(url).Body, QStringLiteral("jpg"), true);
    } catch (const std::exception &) {
        return TPicture();
    }
}

} // namespace

// Ids of zero or below are not library albums. Otherwise the file path is the album image folder
// plus the id, with maxSide passed through.
TPicture LoadAlbumPicture(int albumId, int maxSide)
{
    if (albumId <= 0)
        return TPicture();
    return LoadPictureFile(Paths().AlbumImageFolder + QString::number(albumId), maxSide);
}

TPicture DownloadAlbumPicture(const QString &artist, const QString &title, const QString &releaseGroupMBID,
                              const std::function<bool()> &stopped)
{
    // A missing stop callback counts as never stopped. The check runs only between sources, so a
    // picture that was found is returned even after a stop.
    auto isStopped = [&] { return stopped && stopped(); };
    TPicture picture = FromLastFM(artist, title);
    if (!picture.IsNull() || isStopped())
        return picture;
    picture = FromAmazon(artist, title);
    if (!picture.IsNull() || isStopped())
        return picture;
    return FromCoverArtArchive(releaseGroupMBID);
}

// The library variant uses the pFiles kind and ignores the stop callback.
TLookupAlbumImage::TLookupAlbumImage(QObject *receiver, int albumId, TPictureJob::TDone done)
    : FJob(TPictureJob::pFiles, receiver,
           [albumId](const std::function<bool()> &) { return LoadAlbumPicture(albumId); }, std::move(done))
{
}

TLookupAlbumImage::TLookupAlbumImage(QObject *receiver, const QString &artist, const QString &title,
                                     const QString &releaseGroupMBID, TPictureJob::TDone done)
    : FJob(TPictureJob::pWeb, receiver,
           [=](const std::function<bool()> &stopped) {
               return DownloadAlbumPicture(artist, title, releaseGroupMBID, stopped);
           },
           std::move(done))
{
}
