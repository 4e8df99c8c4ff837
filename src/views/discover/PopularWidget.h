#pragma once

#include "views/discover/Popular.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;
class QToolButton;
class TAlbumPlayWidget;
class TBlockTextLabel;
class TSectionTabStrip;

// The popular view's widget: albums, songs and artists side by side in a sideways strip, each block with
// its chart button (the chart menu), page controls, and the text that stands for its content.
class TPopularWidget : public QWidget {
    Q_OBJECT
public:
    explicit TPopularWidget(TPopular *popular, QWidget *parent = nullptr);
    QToolButton *ChartButton(TChartKind kind) const { return FButtons[int(kind)]; }
    TSectionTabStrip *Strip() const { return FStrip; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    // The strip's own height decides the tiles: they follow its resizes.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Rebuild(int kind);
    void SyncAlbumPlay();
    void Relayout();
    void UpdateStrip();

    QPointer<TPopular> FPopular;
    TSectionTabStrip *FStrip = nullptr;
    QScrollArea *FScroll = nullptr;
    QWidget *FContent = nullptr;
    QWidget *FBlocks[3] = {};
    QToolButton *FButtons[3] = {};
    QWidget *FPager[3] = {};
    QLabel *FPageLabel[3] = {};
    QToolButton *FPrev[3] = {};
    QToolButton *FNext[3] = {};
    TBlockTextLabel *FTexts[3] = {};
    QList<QWidget *> FTiles[3];
    QScrollArea *FSongArea = nullptr;
    QWidget *FSongList = nullptr;
    TAlbumPlayWidget *FAlbumPlay = nullptr;
};
