/*
 * Picture helpers shared by the tiles: cropping to a proportion, decoding by kind, reading and
 * writing the three-extension picture files, and drawing built-in blank pictures. The blanks share
 * one cache helper: each picture is drawn once per side under a single mutex and reused after
 * that.
 */
#include "views/common/Pictures.h"

#include <QFile>
#include <QHash>
#include <QLinearGradient>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSaveFile>
#include <functional>

QImage CutToProportion(const QImage &picture, TImageProportion proportion)
{
    if (picture.isNull())
        return picture;
    const int w = picture.width();
    const int h = picture.height();
    int cw = w;
    int ch = h;
    // For 1:1, 300 x 200 becomes 200 x 200, copied from x = 50.
    if (proportion == ip1x1) {
        cw = ch = std::min(w, h);
    } else if (w * 3 > h * 4) {
        cw = h * 4 / 3;
    } else {
        // For 600 x 1000 the height becomes 450, copied from y = 275.
        ch = w * 3 / 4;
    }
    // A picture already in proportion is returned uncopied.
    if (cw == w && ch == h)
        return picture;
    // Integer halves: an odd excess leaves its extra pixel at the right or the bottom.
    return picture.copy((w - cw) / 2, (h - ch) / 2, cw, ch);
}

TPicture DecodePicture(const QByteArray &data, const QString &format, bool keepData)
{
    // Keys must be lower case: "jpeg" or "JPG" give a null picture.
    static const QHash<QString, const char *> decoders = {{"jpg", "JPEG"}, {"png", "PNG"}, {"gif", "GIF"}};
    TPicture picture;
    const auto decoder = decoders.constFind(format);
    if (data.isEmpty() || decoder == decoders.constEnd())
        return picture;
    // Format and bytes are set only when decoding succeeds, so a failed decode leaves the whole
    // picture empty.
    if (picture.Image.loadFromData(data, *decoder)) {
        picture.Format = format;
        if (keepData)
            picture.Data = data;
    }
    return picture;
}

QString PictureFormatOfUrl(const QString &url)
{
    QString path = url;
    // The query and fragment are cut first, so "a/photo.JPEG?s=2" gives "jpg".
    const qsizetype cut = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0)
        path.truncate(cut);
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0 || dot < slash)
        return QString();
    const QString ext = path.mid(dot + 1).toLower();
    if (ext == u"jpg" || ext == u"jpeg")
        return QStringLiteral("jpg");
    if (ext == u"png" || ext == u"gif")
        return ext;
    return QString();
}

TPicture LoadPictureFile(const QString &base, int maxSide)
{
    for (const char *format : {"jpg", "png", "gif"}) {
        QFile file(base + u'.' + QLatin1String(format));
        // A file that is missing, or that exists but fails to decode, is passed over for the next
        // extension.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        TPicture picture = DecodePicture(file.readAll(), QLatin1String(format));
        if (picture.IsNull())
            continue;
        // Files are scaled the same way as web pictures: the shorter side is brought down to
        // maxSide.
        if (maxSide > 0 && (picture.Image.width() > maxSide || picture.Image.height() > maxSide))
            picture.Image = picture.Image.scaled(maxSide, maxSide, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        return picture;
    }
    return TPicture();
}

bool SavePictureFile(const QString &base, const TPicture &picture)
{
    // A picture without a kind cannot name its file, so nothing is written.
    if (picture.IsNull() || picture.Format.isEmpty())
        return false;
    // Without its bytes a picture is encoded anew; Qt writes no GIF, so such a one becomes a JPEG.
    const bool asServed = !picture.Data.isEmpty();
    // A GIF with no bytes is saved as base.jpg. Any other picture keeps its own extension.
    const QString format = asServed || picture.Format != u"gif" ? picture.Format : QStringLiteral("jpg");
    QSaveFile file(base + u'.' + format);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Kept bytes are written as served and count only when all of them are written; otherwise the
    // image is encoded, as PNG for "png" and JPEG for the rest.
    const bool written = asServed ? file.write(picture.Data) == picture.Data.size()
                                  : picture.Image.save(&file, format == u"png" ? "PNG" : "JPEG");
    if (!written) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

namespace {

// One lock serialises the lookup and the first drawing for all three caches.
QMutex gBlankMutex;

QImage Cached(QHash<int, QImage> &cache, int side, const std::function<void(QPainter &, int)> &draw)
{
    QMutexLocker lock(&gBlankMutex);
    auto found = cache.constFind(side);
    if (found != cache.constEnd())
        return *found;
    // The canvas starts transparent and antialiased, so round shapes keep soft edges.
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, side);
    painter.end();
    // Each side is cached for good; calls with many different sides each add a picture.
    cache.insert(side, image);
    return image;
}

} // namespace

QImage ArtistBlankPicture(int side)
{
    static QHash<int, QImage> cache;
    return Cached(cache, side, [](QPainter &p, int s) {
        // The background is a gradient from lighter grey at the top to darker at the bottom.
        QLinearGradient back(0, 0, 0, s);
        back.setColorAt(0, QColor(0x4a, 0x4a, 0x4a));
        back.setColorAt(1, QColor(0x2a, 0x2a, 0x2a));
        p.fillRect(0, 0, s, s, back);
        // A head and shoulders.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x6a, 0x6a, 0x6a));
        p.drawEllipse(QPointF(s * 0.5, s * 0.38), s * 0.16, s * 0.18);
        QPainterPath body;
        // The shoulders are a curve rising from the bottom edge to about 62% of the height.
        body.moveTo(s * 0.18, s);
        body.cubicTo(s * 0.2, s * 0.62, s * 0.8, s * 0.62, s * 0.82, s);
        body.closeSubpath();
        p.drawPath(body);
    });
}

QImage AlbumBlankPicture(int side)
{
    static QHash<int, QImage> cache;
    return Cached(cache, side, [](QPainter &p, int s) {
        p.fillRect(0, 0, s, s, QColor(0xe6, 0xe6, 0xe6));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xc8, 0xc8, 0xc8));
        // A grey disc with a centre hole in the background colour.
        p.drawEllipse(QPointF(s / 2.0, s / 2.0), s * 0.34, s * 0.34);
        p.setBrush(QColor(0xe6, 0xe6, 0xe6));
        p.drawEllipse(QPointF(s / 2.0, s / 2.0), s * 0.08, s * 0.08);
    });
}

QImage DownloadMarkPicture()
{
    static QHash<int, QImage> cache;
    // The size is fixed at 22, so this cache only ever holds one picture.
    return Cached(cache, 22, [](QPainter &p, int s) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 170));
        p.drawEllipse(QRectF(0, 0, s, s));
        QPen pen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        // An arrow pointing down onto a short line.
        p.drawLine(QPointF(s / 2.0, s * 0.22), QPointF(s / 2.0, s * 0.66));
        p.drawLine(QPointF(s * 0.32, s * 0.5), QPointF(s / 2.0, s * 0.68));
        p.drawLine(QPointF(s * 0.68, s * 0.5), QPointF(s / 2.0, s * 0.68));
        p.drawLine(QPointF(s * 0.3, s * 0.8), QPointF(s * 0.7, s * 0.8));
    });
}
