/*
 * Shows the playing cover centred in its frame over a blurred, stretched copy of a piece of
 * itself. SetCover reads the picture and builds the small blurred background; Compose draws both
 * at the widget size into one pixmap, again on each resize; paintEvent only copies parts of that
 * pixmap.
 */
#include "views/player/CoverView.h"

#include "support/Paths.h"
#include "views/player/GaussianBlur.h"
#include "views/common/PlayerIcons.h"
#include "views/player/PlayerPanelLogic.h"

#include <QFileInfo>
#include <QPaintEvent>
#include <QPainter>

TCoverView::TCoverView(QWidget *parent) : QWidget(parent)
{
    // paintEvent fills every pixel it is given, so the background is not cleared first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TCoverView::SetCover(const QString &path, const QImage &albumPicture)
{
    // The cache key tells whether the same album image is passed again; 0 stands for no album
    // image.
    const qint64 albumKey = albumPicture.isNull() ? 0 : albumPicture.cacheKey();
    // A repeat is skipped only when a picture is held or the path is empty, so a path whose
    // picture is null is read again.
    if (path == FPath && albumKey == FAlbumPictureKey && (!FPicture.isNull() || path.isEmpty()))
        return;
    FPath = path;
    FAlbumPictureKey = albumKey;
    FPicture = QPixmap();
    FBackground = QImage();
    if (!path.isEmpty()) {
        const QString file = QFileInfo(path).isRelative() ? Paths().ProgramFolder + path : path;
        FPicture = albumPicture.isNull() ? QPixmap(file) : QPixmap::fromImage(albumPicture);
        if (FPicture.isNull())
            FPicture = TPlayerIcons::BlankCover();
        // Alpha is dropped before the crop, the shrink to 130 by 73 and the blur with radius 14.
        const QImage picture = FPicture.toImage().convertToFormat(QImage::Format_RGB888);
        const QImage piece = picture.copy(TPlayerPanelLogic::BackgroundCrop(picture.size()));
        FBackground = GaussianBlur(piece.scaled(130, 73, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 14);
    }
    Compose();
    update();
}

void TCoverView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Compose();
}

void TCoverView::Compose()
{
    FComposed = QPixmap();
    // Without a picture or a size nothing is composed, and paintEvent fills with dark gray.
    if (FPicture.isNull() || size().isEmpty())
        return;
    FComposed = QPixmap(size());
    QPainter painter(&FComposed);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), FBackground);
    painter.drawPixmap(TPlayerPanelLogic::CoverFrame(size(), FPicture.size()), FPicture);
}

void TCoverView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // Each rectangle of the region is copied from the same place in the composed pixmap.
    for (const QRect &part : event->region()) {
        if (FComposed.isNull())
            painter.fillRect(part, QColor(0x1D, 0x1D, 0x1D));
        else
            painter.drawPixmap(part, FComposed, part);
    }
}
