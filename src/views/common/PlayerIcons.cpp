/*
 * Renders named SVG pictures from the :/player/ resources into square pixmaps and caches them by
 * name, side and pixel ratio. The button code asks for each picture on every paint, so after the
 * first render each call is a single hash lookup. The blank cover is a fixed PNG loaded once.
 */
#include "views/common/PlayerIcons.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace {

QString PicturePath(const QString &name)
{
    return QStringLiteral(":/player/") + name + QStringLiteral(".svg");
}

} // namespace

bool TPlayerIcons::Exists(const QString &name)
{
    return QFile::exists(PicturePath(name));
}

QPixmap TPlayerIcons::Get(const QString &name, int side, qreal pixelRatio)
{
    static QHash<QString, QPixmap> cache;
    // For example, the key "play@24x2" is "play" at 24 at ratio 2.
    const QString key = name + u'@' + QString::number(side) + u'x' + QString::number(pixelRatio);
    auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    QSvgRenderer renderer(PicturePath(name));
    QPixmap pixmap;
    if (renderer.isValid()) {
        // Side 24 at ratio 1.5 is drawn at 36 x 36 device pixels.
        const int device = qRound(side * pixelRatio);
        QImage image(device, device, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        pixmap = QPixmap::fromImage(image);
        // With the ratio set, painting shows the pixmap at side logical pixels.
        pixmap.setDevicePixelRatio(pixelRatio);
    }
    // A name that fails to render is cached as an empty pixmap and is not tried again.
    cache.insert(key, pixmap);
    return pixmap;
}

QPixmap TPlayerIcons::BlankCover()
{
    static const QPixmap blank(QStringLiteral(":/player/album_blank.png"));
    return blank;
}
