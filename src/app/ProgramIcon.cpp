/*
 * Builds the program's icon only on the first call by rendering the SVG into transparent square
 * images at eight sizes from 16 to 256 px. Later calls return that same icon.
 */
#include "app/ProgramIcon.h"

#include "system/FileAssociations.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

QIcon ProgramIcon()
{
    static const QIcon icon = [] {
        QIcon made;
        QSvgRenderer renderer(TFileAssociations::IconSvg());
        for (const int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
            QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            renderer.render(&painter);
            painter.end();
            made.addPixmap(QPixmap::fromImage(image));
        }
        return made;
    }();
    return icon;
}
