/*
 * Shows three chart blocks (albums, songs, artists) side by side in a horizontally scrolling
 * strip, fed by a TPopular model. The constructor builds each block's chart button, pager and text
 * label, plus a scroll area for the song rows. Model signals drive Rebuild, which recreates one
 * block's tile widgets. Rebuild then calls Relayout, which sizes every block, places the blocks
 * left to right and ends in UpdateStrip, which passes each block's position and the scroll offset
 * to the tab strip. FPopular is a QPointer, so most handlers check it before use.
 */
#include "views/discover/PopularWidget.h"

#include "player/TrackItem.h"
#include "views/library/AlbumPlayWidget.h"
#include "views/common/SectionTabStrip.h"
#include "views/common/TileLayout.h"
#include "views/common/TileWidgets.h"
#include "views/player/TrackRow.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

const char *const Titles[3] = {"АЛЬБОМЫ", "ПЕСНИ", "АРТИСТЫ"};

} // namespace

TPopularWidget::TPopularWidget(TPopular *popular, QWidget *parent) : QWidget(parent), FPopular(popular)
{
    setObjectName(QStringLiteral("Popular1"));
    // The blocks are children of FContent, which scrolls sideways in FScroll, and the strip gets
    // one title per block.
    const TStripParts parts = BuildStripView(this);
    FStrip = parts.Strip;
    FScroll = parts.Scroll;
    FContent = parts.Content;
    for (int k = 0; k < 3; ++k) {
        // The loop index is cast straight to TChartKind, so the block order must match the enum
        // order, Titles and the object names below.
        const TChartKind kind = TChartKind(k);
        FBlocks[k] = new QWidget(FContent);
        FButtons[k] = new QToolButton(FBlocks[k]);
        FButtons[k]->setObjectName(k == 0 ? QStringLiteral("PopularAlbumsButton")
                                          : k == 1 ? QStringLiteral("PopularSongsButton") : QStringLiteral("PopularArtistsButton"));
        FButtons[k]->setPopupMode(QToolButton::InstantPopup);
        FButtons[k]->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // The arrow keeps room of its own beside the chart's name.
        FButtons[k]->setStyleSheet(QStringLiteral("QToolButton { color: #e91e63; font-weight: bold; border: none; padding-right: 14px; }"
                                                  "QToolButton::menu-indicator { subcontrol-origin: padding;"
                                                  " subcontrol-position: right center; }"));
        auto *menu = new QMenu(FButtons[k]);
        FButtons[k]->setMenu(menu);
        // The menu is refilled every time it opens, so its captions and its single checked item
        // (the model's Chosen index) always reflect the current model; clear() drops the previous
        // actions and their connections.
        connect(menu, &QMenu::aboutToShow, this, [this, menu, kind] {
            menu->clear();
            if (!FPopular)
                return;
            const QStringList captions = FPopular->MenuCaptions(kind);
            for (int i = 0; i < captions.size(); ++i) {
                QAction *action = menu->addAction(captions[i]);
                action->setCheckable(true);
                action->setChecked(i == FPopular->Chosen(kind));
                // Only the button caption is refreshed here; the chosen chart itself is handed to
                // the model by index.
                connect(action, &QAction::triggered, this, [this, kind, i] {
                    if (FPopular) {
                        FPopular->ChooseChart(kind, i);
                        FButtons[int(kind)]->setText(FPopular->ButtonCaption(kind));
                    }
                });
            }
        });
        FPager[k] = new QWidget(FBlocks[k]);
        auto *pager = new QHBoxLayout(FPager[k]);
        pager->setContentsMargins(0, 0, 0, 0);
        FPrev[k] = new QToolButton(FPager[k]);
        FPrev[k]->setText(QStringLiteral("‹"));
        FPageLabel[k] = new QLabel(FPager[k]);
        FNext[k] = new QToolButton(FPager[k]);
        FNext[k]->setText(QStringLiteral("›"));
        pager->addWidget(FPrev[k]);
        pager->addWidget(FPageLabel[k]);
        pager->addWidget(FNext[k]);
        // The pager buttons only ask the model to turn the page; the page label and the enabled
        // states are set later, in Rebuild.
        connect(FPrev[k], &QToolButton::clicked, this, [this, kind] {
            if (FPopular)
                FPopular->PrevPage(kind);
        });
        connect(FNext[k], &QToolButton::clicked, this, [this, kind] {
            if (FPopular)
                FPopular->NextPage(kind);
        });
        FTexts[k] = new TBlockTextLabel(FBlocks[k]);
    }
    // Song rows sit in their own vertical scroll area inside the songs block. Relayout sizes
    // FSongList by hand because the area does not resize its widget.
    FSongArea = new QScrollArea(FBlocks[1]);
    FSongArea->setFrameShape(QFrame::NoFrame);
    FSongArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FSongArea->verticalScrollBar()->setFixedWidth(8);
    FSongList = new QWidget;
    FSongArea->setWidget(FSongList);
    // A block's x() within FContent equals the horizontal scroll value that brings its left edge
    // to the viewport's left edge.
    connect(FStrip, &TSectionTabStrip::TitleClicked, this, [this](int k) { FScroll->horizontalScrollBar()->setValue(FBlocks[k]->x()); });
    // Every scroll resends the block offsets, so the strip can follow the visible block.
    connect(FScroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TPopularWidget::UpdateStrip);
    if (popular) {
        connect(popular, &TPopular::BlockChanged, this, &TPopularWidget::Rebuild);
        connect(popular, &TPopular::AlbumPlayChanged, this, [this] {
            SyncAlbumPlay();
            Relayout();
        });
        // exec() runs the candidate menu modally at the cursor. The tile is held in a QPointer, so
        // a tile deleted while the menu is open is skipped. Each action copies the MBID, so the
        // handler does not depend on the artists list after this returns.
        connect(popular, &TPopular::ConfirmChoices, this, [this](TArtistItem *tile, const QList<TMBArtist> &artists) {
            QMenu menu(this);
            QPointer<TArtistItem> target = tile;
            for (const TMBArtist &artist : artists) {
                QAction *action = menu.addAction(TPopular::ConfirmCaption(artist));
                const QString mbid = artist.MBID;
                connect(action, &QAction::triggered, this, [this, target, mbid] {
                    if (FPopular && target)
                        FPopular->OpenConfirmed(target, mbid);
                });
            }
            menu.exec(QCursor::pos());
        });
    }
    // Builds all three blocks once so the view has content before any model signal arrives.
    for (int k = 0; k < 3; ++k)
        Rebuild(k);
}

void TPopularWidget::SyncAlbumPlay()
{
    // Drops the widget when the model has no album frame, or a different one from the frame this
    // widget was built for.
    if (FAlbumPlay && (!FPopular->AlbumPlay() || FAlbumPlay->Frame() != FPopular->AlbumPlay())) {
        delete FAlbumPlay;
        FAlbumPlay = nullptr;
    }
    // Builds a widget for the current frame inside the albums block, and relays out whenever that
    // frame reports a new size.
    if (!FAlbumPlay && FPopular->AlbumPlay()) {
        FAlbumPlay = new TAlbumPlayWidget(FPopular->AlbumPlay(), FBlocks[0]);
        connect(FPopular->AlbumPlay(), &TAlbumPlayFrame::SizeChanged, this, &TPopularWidget::Relayout);
    }
    if (FAlbumPlay) {
        // The widget outlives a closed album but is hidden while no album is open (index below 0).
        // raise() keeps it drawn above the album tiles.
        FAlbumPlay->setVisible(FPopular->AlbumPlayIndex() >= 0);
        FAlbumPlay->raise();
    }
}

void TPopularWidget::Rebuild(int k)
{
    if (!FPopular)
        return;
    const TChartKind kind = TChartKind(k);
    // Deletes only the tile widgets; the model's items they show are left alone.
    qDeleteAll(FTiles[k]);
    FTiles[k].clear();
    FButtons[k]->setText(FPopular->ButtonCaption(kind));
    FTexts[k]->SetText(FPopular->BlockText(kind), false);
    // A non-empty block text replaces the block's normal content, and Relayout then positions only
    // the label.
    FTexts[k]->setVisible(!FPopular->BlockText(kind).isEmpty());
    if (kind == TChartKind::Albums) {
        for (TAlbumItem *album : FPopular->Albums())
            FTiles[k] << new TAlbumTileWidget(album, FBlocks[k]);
        SyncAlbumPlay();
    } else if (kind == TChartKind::Tracks) {
        for (TTrackItem *track : FPopular->Tracks())
            FTiles[k] << new TTrackRow(track, false, FSongList);
        // Hides the song area when there are no songs, and starts a new list at the top.
        FSongArea->setVisible(!FPopular->Tracks().isEmpty());
        FSongArea->verticalScrollBar()->setValue(0);
    } else {
        for (TArtistItem *artist : FPopular->Artists())
            FTiles[k] << new TArtistTileWidget(artist, FBlocks[k]);
    }
    for (QWidget *tile : FTiles[k])
        tile->show();
    if (kind != TChartKind::Tracks) {
        const int pages = FPopular->Pages(kind);
        const int page = FPopular->Page(kind);
        // The pager appears only with more than one page and no block text. With page 1 of 3, the
        // label reads "1/3", ‹ is disabled and › is enabled.
        FPager[k]->setVisible(pages > 1 && FPopular->BlockText(kind).isEmpty());
        FPageLabel[k]->setText(QStringLiteral("%1/%2").arg(page).arg(pages));
        FPrev[k]->setEnabled(page > 1);
        FNext[k]->setEnabled(page < pages);
    } else {
        // The song block is never paged.
        FPager[k]->hide();
    }
    Relayout();
}

void TPopularWidget::Relayout()
{
    if (!FPopular)
        return;
    // Blocks are as tall as the viewport, but never shorter than 200.
    const int h = std::max(200, FScroll->viewport()->height());
    int left = 0;
    for (int k = 0; k < 3; ++k) {
        const TChartKind kind = TChartKind(k);
        FButtons[k]->adjustSize();
        FButtons[k]->move(15, 0);
        FPager[k]->adjustSize();
        int width = FPopular->BlockWidth(kind);
        if (!FPopular->BlockText(kind).isEmpty()) {
            // In the text case, the model's BlockWidth is kept and no tiles are positioned.
            FTexts[k]->setGeometry(15, 25, width - 20, 120);
        } else if (kind == TChartKind::Albums) {
            const int open = FPopular->AlbumPlayIndex();
            const int playerWidth = FPopular->AlbumPlay() ? FPopular->AlbumPlay()->Width() : 0;
            // Tile and player rectangles come from PopularAlbumLayout, which uses the open album's
            // index and the player's width to make room beside the tiles. The block takes the
            // width that layout returns.
            const TAlbumBlock layout = PopularAlbumLayout(h, int(FTiles[k].size()), TAlbumTileWidget::CaptionHeight, open, playerWidth);
            for (int i = 0; i < FTiles[k].size(); ++i)
                FTiles[k][i]->setGeometry(layout.Tiles[i]);
            if (FAlbumPlay && open >= 0)
                FAlbumPlay->setGeometry(layout.Player.x(), 25, layout.Player.width(), h - 25);
            width = layout.Width;
        } else if (kind == TChartKind::Tracks) {
            width = 350;
            int y = 0;
            for (QWidget *row : FTiles[k]) {
                // Rows are 40 high but spaced 39 apart, so neighbours overlap by one pixel; three
                // rows sit at y 0, 39 and 78, giving a list height of 117.
                row->setGeometry(0, y, 310, 40);
                y += 39;
            }
            // The 318-wide list inside the 330-wide area leaves room for the 8-pixel scroll bar.
            FSongList->resize(318, y);
            FSongArea->setGeometry(5, 25, 330, h - 30);
        } else {
            const TSquareBlock layout = ArtistBlockLayout(h, int(FTiles[k].size()));
            for (int i = 0; i < FTiles[k].size(); ++i)
                FTiles[k][i]->setGeometry(layout.Tiles[i]);
            width = layout.Width;
        }
        // Each block is wide enough for its button, its pager and 40 pixels of margin, and at
        // least 200. For example, a 90-wide button and a 70-wide pager give exactly 200.
        width = std::max({width, FButtons[k]->width() + FPager[k]->width() + 40, 200});
        // Right-aligns the pager 15 pixels from the block's edge, using its final width.
        FPager[k]->move(width - FPager[k]->width() - 15, 0);
        // Blocks are laid end to end, so each block's x is the sum of the widths before it, and
        // the content width is the total.
        FBlocks[k]->setGeometry(left, 0, width, h);
        left += width;
    }
    FContent->resize(left, h);
    // Block positions have just changed, so the strip is refreshed here as well as on scroll.
    UpdateStrip();
}

void TPopularWidget::UpdateStrip()
{
    QList<TSectionTabStrip::TBlock> blocks;
    for (int k = 0; k < 3; ++k)
        blocks << TSectionTabStrip::TBlock{QString::fromUtf8(Titles[k]), FBlocks[k]->x(), FBlocks[k]->width()};
    FStrip->SetBlocks(blocks, FScroll->horizontalScrollBar()->value());
}

void TPopularWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The panel's own resizes can change the viewport height that block heights follow.
    Relayout();
}

bool TPopularWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Viewport resizes alone can change the height every block uses, so they trigger a full
    // relayout. The event is still passed on.
    if (FScroll && watched == FScroll->viewport() && event->type() == QEvent::Resize)
        Relayout();
    return QWidget::eventFilter(watched, event);
}
