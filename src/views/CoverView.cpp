/*
 * Draws a cover picture centered over a blurred crop of itself. SetCover loads and prepares both
 * images once per path, and paintEvent only draws them.
 */
#include "views/CoverView.h"

#include "support/Paths.h"
#include "views/GaussianBlur.h"
#include "views/PlayerIcons.h"
#include "views/PlayerPanelLogic.h"

#include <QFileInfo>
#include <QPainter>

TCoverView::TCoverView(QWidget *parent) : QWidget(parent)
{
    // Both branches of paintEvent fill the whole rectangle, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TCoverView::SetCover(const QString &path)
{
    // A repeated path is skipped once its picture is loaded, and so is a repeated empty path.
    if (path == FPath && (!FPicture.isNull() || path.isEmpty()))
        return;
    FPath = path;
    FPicture = QPixmap();
    FBackground = QImage();
    if (!path.isEmpty()) {
        // Relative paths are resolved under the program folder.
        const QString file = QFileInfo(path).isRelative() ? Paths().ProgramFolder + path : path;
        FPicture = QPixmap(file);
        if (FPicture.isNull())
            FPicture = TPlayerIcons::BlankCover();
        const QImage picture = FPicture.toImage().convertToFormat(QImage::Format_RGB888);
        const QImage piece = picture.copy(TPlayerPanelLogic::BackgroundCrop(picture.size()));
        // The blurred image is small and is stretched over the whole widget by paintEvent.
        FBackground = GaussianBlur(piece.scaled(130, 73, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 14);
    }
    update();
}

void TCoverView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (FPicture.isNull()) {
        painter.fillRect(rect(), QColor(0x1D, 0x1D, 0x1D));
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), FBackground);
    const QRect frame = TPlayerPanelLogic::CoverFrame(size(), FPicture.size());
    painter.drawPixmap(frame, FPicture);
}
