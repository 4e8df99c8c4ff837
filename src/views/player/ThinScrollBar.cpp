/*
 * A narrow widget that mirrors a hidden QScrollBar. It repaints on every value change and
 * recomputes its visibility on every range change. The handle geometry comes from
 * TPlayerPanelLogic::ScrollHandle. Dragging converts the pointer's y back to a value through
 * ScrollValueAt. FGrab holds the drag offset and doubles as the "dragging" flag.
 */
#include "views/player/ThinScrollBar.h"

#include "views/player/PlayerPanelLogic.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

TThinScrollBar::TThinScrollBar(QScrollBar *follow, QWidget *parent) : QWidget(parent), FFollow(follow)
{
    setFixedWidth(TPlayerPanelLogic::ScrollBarWidth);
    // Value changes only need a repaint; range changes also decide whether the bar is shown at
    // all.
    connect(follow, &QScrollBar::valueChanged, this, [this] { update(); });
    connect(follow, &QScrollBar::rangeChanged, this, &TThinScrollBar::Follow);
    Follow();
}

QRect TThinScrollBar::Handle() const
{
    if (!FFollow)
        return {};
    return TPlayerPanelLogic::ScrollHandle(height(), FFollow->value(), FFollow->maximum(), FFollow->pageStep());
}

void TThinScrollBar::Follow()
{
    // Hidden while the list's maximum is 0, that is while everything fits.
    setVisible(FFollow && FFollow->maximum() > 0);
    update();
}

void TThinScrollBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x1D, 0x1D, 0x1D));
    // The handle uses a different colour while FGrab is set, so it stays marked for the whole
    // drag.
    painter.fillRect(Handle(), FGrab >= 0 ? QColor(0x00, 0x80, 0xD7) : QColor(0x5A, 0x5A, 0x5A));
}

void TThinScrollBar::mousePressEvent(QMouseEvent *event)
{
    if (!FFollow || event->button() != Qt::LeftButton)
        return;
    const QRect handle = Handle();
    const int y = int(event->position().y());
    // A click on the track brings the handle's middle there.
    FGrab = handle.contains(0, y) ? y - handle.top() : handle.height() / 2;
    // Applying the move at once makes a track click jump straight there, before any drag.
    mouseMoveEvent(event);
}

void TThinScrollBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!FFollow || FGrab < 0)
        return;
    // Setting the followed bar's value emits valueChanged, which repaints this widget through the
    // connection above.
    FFollow->setValue(TPlayerPanelLogic::ScrollValueAt(int(event->position().y()) - FGrab, height(), FFollow->maximum(),
                                                       FFollow->pageStep()));
}

void TThinScrollBar::mouseReleaseEvent(QMouseEvent *)
{
    // Ending the drag restores the idle colour, hence the repaint.
    FGrab = -1;
    update();
}
