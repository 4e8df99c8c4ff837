#pragma once

#include "views/library/ArtistCardFrame.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;
class TAlbumPlayWidget;
class TBlockTextLabel;
class TSectionTabStrip;

// The artist card's widget: the five blocks side by side in a sideways scrolling strip, their titles in
// the tab strip above. It draws the card's state and forwards clicks.
class TArtistCardWidget : public QWidget {
    Q_OBJECT
public:
    explicit TArtistCardWidget(TArtistCardFrame *card, QWidget *parent = nullptr);
    ~TArtistCardWidget() override;

    TArtistCardFrame *Card() const { return FCard; }
    TSectionTabStrip *Strip() const { return FStrip; }
    QScrollArea *ScrollArea() const { return FScroll; }
    QWidget *Block(TArtistCardFrame::TBlock block) const { return FBlocks[block]; }
    // Scrolls the block into view (a click on its title).
    void ShowBlock(int block);

signals:
    // "Изменить" in the region menu of the concerts.
    void ChangeRegion();

protected:
    void resizeEvent(QResizeEvent *event) override;
    // The strip's own height decides the tiles: they follow its resizes.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void RebuildBlock(int block);
    void SyncAlbumPlay();
    void Relayout();
    void UpdateStrip();
    void ShowRegionMenu();
    int AreaHeight() const;

    QPointer<TArtistCardFrame> FCard;
    TSectionTabStrip *FStrip = nullptr;
    QScrollArea *FScroll = nullptr;
    QWidget *FContent = nullptr;
    QWidget *FBlocks[TArtistCardFrame::cbCount] = {};
    TBlockTextLabel *FTexts[TArtistCardFrame::cbCount] = {};
    QList<QWidget *> FTiles[TArtistCardFrame::cbCount];
    QScrollArea *FBioArea = nullptr;
    QLabel *FBioText = nullptr;
    QLabel *FBioSource = nullptr;
    QWidget *FRegionBar = nullptr;
    QLabel *FRegionName = nullptr;
    QLabel *FRegionRadius = nullptr;
    QScrollArea *FConcertArea = nullptr;
    QWidget *FConcertList = nullptr;
    TAlbumPlayWidget *FAlbumPlay = nullptr;
};
