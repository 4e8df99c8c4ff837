#pragma once

#include "views/common/TileLayout.h"

#include <QScrollArea>
#include <QStringList>
#include <QWidget>

// The titles of a scrolling view's blocks above them. Each title keeps over its block as the view
// scrolls: black while it lies wholly over its block, silver grey otherwise. A click on a title asks
// for its block to be scrolled into view.
class TSectionTabStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int StripHeight = 32;

    explicit TSectionTabStrip(QWidget *parent = nullptr);

    struct TBlock {
        QString Title;
        int Left = 0;  // in the scrolled content
        int Width = 0;
    };
    // Recomputes the titles for the blocks and the view's horizontal scroll position.
    void SetBlocks(const QList<TBlock> &blocks, int scroll);
    const QList<TStripLabel> &Labels() const { return FLabels; }
    QStringList Titles() const;

signals:
    void TitleClicked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QFont TitleFont() const;
    QList<TBlock> FBlocks;
    QList<TStripLabel> FLabels;
    int FScroll = 0;
};

// The sideways strip under a tab strip: scrolls horizontally, with the wheel too, never vertically.
class TSidewaysScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit TSidewaysScrollArea(QWidget *parent = nullptr);

protected:
    void wheelEvent(QWheelEvent *event) override;
};

// A white view laid out as a tab strip over a sideways strip whose content holds the blocks; the view
// is told of the strip's resizes (its event filter), which decide the tiles' sizes.
struct TStripParts {
    TSectionTabStrip *Strip = nullptr;
    TSidewaysScrollArea *Scroll = nullptr;
    QWidget *Content = nullptr;
};
TStripParts BuildStripView(QWidget *view);
