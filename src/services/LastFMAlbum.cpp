#include "services/LastFMAlbum.h"

#include "services/ServiceHttp.h"
#include "support/UrlUtils.h"

QString LastFMImageSizeName(TLastFMImageSize size)
{
    switch (size) {
    case lfisSmall:
        return QStringLiteral("small");
    case lfisMedium:
        return QStringLiteral("medium");
    case lfisLarge:
        return QStringLiteral("large");
    case lfisExtralarge:
        return QStringLiteral("extralarge");
    case lfisMega:
        return QStringLiteral("mega");
    }
    return QString();
}

bool TLastFMAlbum::GetInfo(const QString &mbid)
{
    RequireKey();
    Document = GetJson(QStringLiteral("album.getinfo&api_key=") + FApiKey + QStringLiteral("&mbid=") + UrlEncode(mbid)
                       + QStringLiteral("&format=json"));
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
    if (Document.IsNull(QStringLiteral("album")))
        return QString();
    const TJsonObject album = Document.Obj(QStringLiteral("album"));
    if (album.IsNull(QStringLiteral("image")))
        return QString();
    const QString name = LastFMImageSizeName(size);
    const TJsonArray images = album.Arr(QStringLiteral("image"));
    QString result;
    for (qsizetype i = 0; i < images.Count(); ++i) {
        const TJsonObject image = images.Obj(i);
        if (image.Str(QStringLiteral("size")) == name)
            result = image.Str(QStringLiteral("#text"));
    }
    return result;
}

bool TLastFMAlbum::ImagePicture(TLastFMImageSize size, QImage &picture, QString &format)
{
    const QString url = ImageURL(size);
    if (url.isEmpty())
        return false;
    const QByteArray data = ServicePictureGet(url).Body;
    if (data.isEmpty())
        return false;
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
    picture = image;
    format = name;
    return true;
}
