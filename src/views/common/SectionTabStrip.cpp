/*
 * Provides the title strip over a sideways-scrolling view, that view's scroll area, and a builder
 * that joins them. SetBlocks stores the blocks and the scroll, measures each title in bold
 * 13-pixel text and moves each block's left into strip coordinates. PlaceStripLabels then fits the
 * labels to the strip's width, and painting and clicks read each label's X and Dark. A resize
 * reruns SetBlocks with the stored values, because placement depends on the width. The owning view
 * passes the current scroll each time it changes.
 */
#include "views/common/SectionTabStrip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QScrollBar>
#include <QWheelEvent>

TSectionTabStrip::TSectionTabStrip(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(StripHeight);
    setCursor(Qt::PointingHandCursor);
}

QFont TSectionTabStrip::TitleFont() const
{
    QFont f = font();
    f.setPixelSize(13);
    f.setBold(true);
    return f;
}

void TSectionTabStrip::SetBlocks(const QList<TBlock> &blocks, int scroll)
{
    FBlocks = blocks;
    FScroll = scroll;
    const QFontMetrics metrics(TitleFont());
    FLabels.clear();
    for (const TBlock &block : blocks) {
        TStripLabel label;
        label.Width = metrics.horizontalAdvance(block.Title);
        // A block at 1200 with the view scrolled by 1000 starts at 200 in the strip.
        label.BlockLeft = block.Left - scroll;
        label.BlockWidth = block.Width;
        FLabels << label;
    }
    PlaceStripLabels(FLabels, width());
    update();
}

QStringList TSectionTabStrip::Titles() const
{
    QStringList titles;
    for (const TBlock &block : FBlocks)
        titles << block.Title;
    return titles;
}

void TSectionTabStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    SetBlocks(FBlocks, FScroll);
}

void TSectionTabStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(TitleFont());
    for (int i = 0; i < FLabels.size(); ++i) {
        const TStripLabel &label = FLabels[i];
        // Dark labels are black and the others silver grey.
        painter.setPen(label.Dark ? QColor(Qt::black) : QColor(192, 192, 192));
        painter.drawText(QRect(label.X, 0, label.Width + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, FBlocks[i].Title);
    }
}

void TSectionTabStrip::mouseReleaseEvent(QMouseEvent *event)
{
    const int x = event->position().toPoint().x();
    for (int i = 0; i < FLabels.size(); ++i)
        if (x >= FLabels[i].X && x <= FLabels[i].X + FLabels[i].Width) {
            emit TitleClicked(i);
            return;
        }
}

TSidewaysScrollArea::TSidewaysScrollArea(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content keeps the size its view gives it, instead of following the viewport.
    setWidgetResizable(false);
}

void TSidewaysScrollArea::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    // The vertical wheel scrolls sideways, and a purely horizontal delta is used when it is zero.
    // One notch of 120 moves 120 pixels, and rolling up moves left.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (delta.y() != 0 ? delta.y() : delta.x()));
    event->accept();
}

TStripParts BuildStripView(QWidget *view)
{
    view->setAutoFillBackground(true);
    QPalette light = view->palette();
    light.setColor(QPalette::Window, Qt::white);
    view->setPalette(light);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    TStripParts parts;
    parts.Strip = new TSectionTabStrip(view);
    layout->addWidget(parts.Strip);
    parts.Scroll = new TSidewaysScrollArea(view);
    layout->addWidget(parts.Scroll, 1);
    // The view's own eventFilter receives the viewport's events, resizes included, and sizes the
    // tiles from them.
    parts.Scroll->viewport()->installEventFilter(view);
    // The content has no parent until setWidget, which gives the scroll area ownership of it.
    parts.Content = new QWidget;
    parts.Content->setAutoFillBackground(true);
    parts.Content->setPalette(light);
    parts.Scroll->setWidget(parts.Content);
    return parts;
}
