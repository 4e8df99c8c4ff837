/*
 * Writes JPEG picture files for generated artists and albums. Four 400×300 images, each a coloured
 * field with a lighter disc, are painted and encoded into memory once. Each id's file then gets a
 * copy of image id % 4.
 */
#include "LibraryPictures.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

void WriteLibraryPictures(const QString &dataFolder, int artists, int firstAlbum, int albums)
{
    QDir().mkpath(dataFolder + "image/artist");
    QDir().mkpath(dataFolder + "image/album");
    QByteArray jpeg[4];
    for (int k = 0; k < 4; ++k) {
        QImage image(400, 300, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor::fromHsv(k * 80, 120, 160));
        painter.setBrush(QColor::fromHsv(k * 80 + 40, 160, 220));
        painter.drawEllipse(QPoint(200, 150), 110, 110);
        painter.end();
        QBuffer buffer(&jpeg[k]);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 85);
    }
    const auto write = [&](const QString &path, int id) {
        QFile file(path);
        // A file that cannot be opened is silently skipped.
        if (file.open(QIODevice::WriteOnly))
            file.write(jpeg[id % 4]);
    };
    for (int id = 1; id <= artists; ++id)
        if (id % 7 != 0)
            write(dataFolder + "image/artist/" + QString::number(id) + ".jpg", id);
    // With the default firstAlbum and albums of 0, no album pictures are written.
    for (int id = firstAlbum; id < firstAlbum + albums; ++id)
        write(dataFolder + "image/album/" + QString::number(id) + ".jpg", id);
}
