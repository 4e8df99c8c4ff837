/*
 * Paints a named player picture centred in the button at a fixed side. It adds a faint white wash
 * while hovered and drops to 40% opacity when disabled. Enter and leave events only set the hover
 * flag and repaint.
 */
#include "views/common/IconButton.h"

#include "views/common/PlayerIcons.h"

#include <QPainter>

TIconButton::TIconButton(const QString &icon, const QString &hint, int side, QWidget *parent)
    : QAbstractButton(parent), FIcon(icon), FSide(side)
{
    setToolTip(hint);
    setAccessibleName(hint);
    setCursor(Qt::PointingHandCursor);
    // A click does not take keyboard focus.
    setFocusPolicy(Qt::NoFocus);
}

void TIconButton::SetIconName(const QString &icon)
{
    if (icon == FIcon)
        return;
    FIcon = icon;
    update();
}

void TIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (FHover && isEnabled())
        painter.fillRect(rect(), QColor(255, 255, 255, 18));
    // The picture is fetched at the screen's pixel ratio, so high-density screens get
    // full-resolution pixels.
    const QPixmap picture = TPlayerIcons::Get(FIcon, FSide, devicePixelRatioF());
    if (!isEnabled())
        painter.setOpacity(0.4);
    // A side of 24 in a 30-pixel button starts at 3, 3.
    painter.drawPixmap((width() - FSide) / 2, (height() - FSide) / 2, picture);
}

void TIconButton::enterEvent(QEnterEvent *event)
{
    FHover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TIconButton::leaveEvent(QEvent *event)
{
    FHover = false;
    update();
    QAbstractButton::leaveEvent(event);
}
