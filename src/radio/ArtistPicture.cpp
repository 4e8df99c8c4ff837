/*
 * Helpers for station tiles: taking the artist out of a stream title, fetching that artist's
 * picture from Last.fm, and cropping a picture to 4:3.
 */
#include "radio/ArtistPicture.h"

#include "services/LastFM.h"
#include "services/ServiceHttp.h"

QString StreamTitleArtist(const QString &title)
{
    // "A - B - C" gives "A"; "Song" alone gives an empty string.
    const qsizetype dash = title.indexOf(QLatin1String(" - "));
    return dash < 0 ? QString() : title.left(dash);
}

QImage FetchArtistPicture(const QString &artist, const QString &lastFMKey, const QString &lastFMSecret)
{
    // A blank artist returns before any network request; the empty result of StreamTitleArtist
    // ends here.
    if (artist.trimmed().isEmpty())
        return {};
    try {
        TLastFM lastfm = lastFMKey.isEmpty() ? TLastFM() : TLastFM(lastFMKey, lastFMSecret);
        if (lastfm.Artist.GetInfo(artist) != 0)
            return {};
        const QString url = lastfm.Artist.ImageURL({lfisExtralarge, lfisLarge});
        const QString ext = UrlExtension(url);
        const char *format = ext == u".jpg" ? "JPEG" : ext == u".png" ? "PNG" : ext == u".gif" ? "GIF" : nullptr;
        if (!format)
            return {};
        QImage picture;
        picture.loadFromData(ServiceGet(url).Body, format);
        return picture;
    } catch (const std::exception &) {
        return {};
    }
}

QImage CropTo4x3(const QImage &picture)
{
    const int w = picture.width();
    const int h = picture.height();
    if (w <= 0 || h <= 0)
        return picture;
    // For 1920×1080, 5760 > 4320, so the width becomes 1440 and 240 is cut from each side. For
    // 1001×600, 800 is kept, cutting 100 on the left and 101 on the right.
    if (qint64(w) * 3 > qint64(h) * 4) {
        const int width = int(qint64(h) * 4 / 3);
        return picture.copy((w - width) / 2, 0, width, h);
    }
    const int height = int(qint64(w) * 3 / 4);
    return picture.copy(0, (h - height) / 2, w, height);
}
