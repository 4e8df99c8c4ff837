/*
 * Darkens a rectangle of its parent and takes every press there, reporting it as Pressed. It stays
 * hidden until ShowOver places it.
 */
#include "views/common/DimOverlay.h"

#include <QMouseEvent>
#include <QPainter>

TDimOverlay::TDimOverlay(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DimOverlay"));
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void TDimOverlay::ShowOver(const QRect &part, QWidget *panel)
{
    setGeometry(part);
    show();
    if (panel)
        stackUnder(panel);
    else
        raise();
}

void TDimOverlay::paintEvent(QPaintEvent *event)
{
    // Black at alpha 110 of 255 dims the content without hiding it.
    QPainter(this).fillRect(event->rect(), QColor(0, 0, 0, 110));
}

void TDimOverlay::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    emit Pressed();
}
