/*
 * Asks Last.fm for an album's info, by MusicBrainz id or by artist and title, and keeps the JSON
 * reply in Document. ImageURL and ImagePicture read the cover from whatever the last GetInfo
 * stored there.
 */
#include "services/LastFMAlbum.h"

#include "services/ServiceHttp.h"
#include "support/UrlUtils.h"


bool TLastFMAlbum::GetInfo(const QString &mbid)
{
    RequireKey();
    Document = GetJson(QStringLiteral("album.getinfo&api_key=") + FApiKey + QStringLiteral("&mbid=") + UrlEncode(mbid)
                       + QStringLiteral("&format=json"));
    // True only when the reply has an "album" member; the reply is stored either way.
    return Document.Has(QStringLiteral("album"));
}

bool TLastFMAlbum::GetInfo(const QString &artist, const QString &album, bool autoCorrect)
{
    RequireKey();
    QString query = QStringLiteral("album.getinfo&api_key=") + FApiKey + QStringLiteral("&artist=") + UrlEncode(artist)
        + QStringLiteral("&album=") + UrlEncode(album) + QStringLiteral("&format=json");
    if (autoCorrect)
        query += QStringLiteral("&autocorrect=1");
    Document = GetJson(query);
    return Document.Has(QStringLiteral("album"));
}

QString TLastFMAlbum::ImageURL(TLastFMImageSize size) const
{
    return LastFMImageURL(Document, QStringLiteral("album"), {size});
}

bool TLastFMAlbum::ImagePicture(TLastFMImageSize size, QImage &picture, QString &format)
{
    const QString url = ImageURL(size);
    if (url.isEmpty())
        return false;
    const QByteArray data = ServicePictureGet(url).Body;
    if (data.isEmpty())
        return false;
    // The decoder is picked from the address's extension, not from the bytes. ".jpeg" and ".jpg"
    // both give "jpg", and any other extension raises before decoding.
    const QString ext = UrlExtension(url);
    const char *decoder = nullptr;
    QString name;
    if (ext == u".png") {
        decoder = "PNG";
        name = QStringLiteral("png");
    } else if (ext == u".jpg" || ext == u".jpeg") {
        decoder = "JPEG";
        name = QStringLiteral("jpg");
    } else if (ext == u".gif") {
        decoder = "GIF";
        name = QStringLiteral("gif");
    } else {
        throw EError(ext + QStringLiteral(" - not support"));
    }
    QImage image;
    if (!image.loadFromData(data, decoder))
        throw EError(QStringLiteral("The ") + name + QStringLiteral(" image cannot be decoded"));
    // The outputs are set only after a successful decode, so on false or a raise they keep what
    // the caller passed in.
    picture = image;
    format = name;
    return true;
}
