/*
 * Paints the player's progress and volume bars by hand and reports left-button presses, drags and
 * releases through callbacks. SetPercent clamps the value and repaints only when it changes.
 * paintEvent turns the percentage into a fill end through the control logic.
 */
#include "views/player/PlayerBar.h"

#include "views/player/PlayerControlLogic.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// The colours as red-green-blue values.
const QColor Background(0x1D, 0x1D, 0x1D);
const QColor Filled(0x00, 0x80, 0xD7);
const QColor Empty(0x33, 0x33, 0x33);
const QColor PanelRows[3] = {QColor(0x00, 0x96, 0xE0), QColor(0x00, 0x8B, 0xDC), QColor(0x00, 0x80, 0xD7)};
const QColor PanelEmpty(0x16, 0x16, 0x16);
const QColor PanelBase(0x29, 0x29, 0x29);

} // namespace

TPlayerBar::TPlayerBar(TStyle style, QWidget *parent) : QWidget(parent), FStyle(style)
{
    // Both styles paint every pixel, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
    // The panel bar is four pixels high: three coloured rows and one base row.
    if (style == bsPanel)
        setFixedHeight(4);
}

void TPlayerBar::SetPercent(int percent)
{
    // An out-of-range value is clamped to 0..100 first, so 130 and 100 count as the same and cause
    // no repaint.
    percent = qBound(0, percent, 100);
    if (percent == FPercent)
        return;
    FPercent = percent;
    update();
}

void TPlayerBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width();
    const int x = TPlayerControlLogic::FillEnd(w, FPercent);
    if (FStyle == bsPanel) {
        for (int row = 0; row < 3; ++row) {
            painter.fillRect(0, row, x, 1, PanelRows[row]);
            painter.fillRect(x, row, w - x, 1, PanelEmpty);
        }
        // The base fills at least one row even when the widget is shorter than four pixels.
        painter.fillRect(0, 3, w, qMax(1, height() - 3), PanelBase);
        return;
    }
    painter.fillRect(rect(), Background);
    const int middle = height() / 2;
    // A three-pixel line centred on the middle row: filled up to x, empty after it.
    painter.fillRect(0, middle - 1, x, 3, Filled);
    painter.fillRect(x, middle - 1, w - x, 3, Empty);
    painter.fillRect(x - 1, middle - 3, 1, 8, Qt::white);
}

void TPlayerBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // FHeld is set only by a left press on this bar, so a drag or release that began elsewhere
    // calls nothing.
    FHeld = true;
    if (OnPress)
        OnPress(int(event->position().x()));
}

void TPlayerBar::mouseMoveEvent(QMouseEvent *event)
{
    if (FHeld && OnDrag)
        OnDrag(int(event->position().x()));
}

void TPlayerBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (!FHeld || event->button() != Qt::LeftButton)
        return;
    FHeld = false;
    if (OnRelease)
        OnRelease(int(event->position().x()));
}
