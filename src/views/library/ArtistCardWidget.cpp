/*
 * Builds and lays out the on-screen form of one artist card: one block widget per card block, side
 * by side in a sideways scrolling area, with a tab strip of block titles that follows the scroll
 * position. The constructor creates the fixed parts once: the block containers, their text labels,
 * the bio area and the concert region bar and list. When the card reports a block change,
 * RebuildBlock deletes that block's tiles and recreates them from the card's data. Relayout then
 * places every block from left to right at the viewport height and passes each block's x and width
 * to the strip through UpdateStrip. SyncAlbumPlay keeps the album player widget matched to the
 * card's player, and the region menu writes the concert filter back to the card.
 */
#include "views/library/ArtistCardWidget.h"

#include "support/Geo.h"
#include "views/library/AlbumPlayWidget.h"
#include "views/common/SectionTabStrip.h"
#include "views/common/TileLayout.h"
#include "views/common/TileWidgets.h"

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {


} // namespace

TArtistCardWidget::TArtistCardWidget(TArtistCardFrame *card, QWidget *parent) : QWidget(parent), FCard(card)
{
    setObjectName(QStringLiteral("ArtistCard"));
    const TStripParts parts = BuildStripView(this);
    FStrip = parts.Strip;
    FScroll = parts.Scroll;
    FContent = parts.Content;
    FScroll->setFocusPolicy(Qt::StrongFocus);
    // Each block gets a container and a text label. The lambda captures b by value, so each label
    // reports its own block. FCard is a QPointer, so the check skips the call once the card has
    // been deleted.
    for (int b = 0; b < TArtistCardFrame::cbCount; ++b) {
        FBlocks[b] = new QWidget(FContent);
        FBlocks[b]->setObjectName(TArtistCardFrame::BlockTitle(TArtistCardFrame::TBlock(b)));
        FTexts[b] = new TBlockTextLabel(FBlocks[b]);
        connect(FTexts[b], &TBlockTextLabel::Clicked, this, [this, b] {
            if (FCard)
                FCard->BlockTextClicked(TArtistCardFrame::TBlock(b));
        });
    }
    // The bio page stacks the text above its source line. The stretch at the bottom keeps both at
    // the top when the text is short, and the resizable area makes the page follow the area's
    // width, so the word wrap uses that width.
    FBioArea = new QScrollArea(FBlocks[TArtistCardFrame::cbBio]);
    FBioArea->setFrameShape(QFrame::NoFrame);
    FBioArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FBioArea->setWidgetResizable(true);
    FBioText = new QLabel;
    FBioText->setObjectName(QStringLiteral("BioText"));
    FBioText->setWordWrap(true);
    FBioText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FBioText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Where the text comes from, under it; a link to its page when there is one.
    FBioSource = new QLabel;
    FBioSource->setObjectName(QStringLiteral("BioSource"));
    FBioSource->setStyleSheet(QStringLiteral("color: gray"));
    FBioSource->setTextFormat(Qt::RichText);
    FBioSource->setOpenExternalLinks(true);
    auto *bioPage = new QWidget;
    auto *bioLayout = new QVBoxLayout(bioPage);
    bioLayout->setContentsMargins(0, 0, 0, 0);
    bioLayout->setSpacing(8);
    bioLayout->addWidget(FBioText);
    bioLayout->addWidget(FBioSource);
    bioLayout->addStretch(1);
    FBioArea->setWidget(bioPage);

    QWidget *concerts = FBlocks[TArtistCardFrame::cbConcerts];
    FRegionBar = new QWidget(concerts);
    auto *bar = new QHBoxLayout(FRegionBar);
    bar->setContentsMargins(0, 0, 0, 0);
    FRegionName = new TClickLabel([this] { ShowRegionMenu(); }, FRegionBar);
    FRegionName->setObjectName(QStringLiteral("lMyLocationName"));
    FRegionName->setStyleSheet(QStringLiteral("color: #e91e63; font-weight: bold"));
    FRegionRadius = new QLabel(FRegionBar);
    FRegionRadius->setObjectName(QStringLiteral("lMyLocationRadius"));
    FRegionRadius->setStyleSheet(QStringLiteral("color: gray"));
    bar->addWidget(FRegionName, 1);
    bar->addWidget(FRegionRadius);
    // The concert list is not made resizable: RebuildBlock sets its size itself from the stacked
    // item heights.
    FConcertArea = new QScrollArea(concerts);
    FConcertArea->setFrameShape(QFrame::NoFrame);
    FConcertArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FConcertArea->verticalScrollBar()->setFixedWidth(8);
    FConcertList = new QWidget;
    FConcertArea->setWidget(FConcertList);

    connect(FStrip, &TSectionTabStrip::TitleClicked, this, &TArtistCardWidget::ShowBlock);
    // The strip is told of every scroll change, so its titles follow the content's offset.
    connect(FScroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TArtistCardWidget::UpdateStrip);
    if (card) {
        connect(card, &TArtistCardFrame::BlockChanged, this, &TArtistCardWidget::RebuildBlock);
        connect(card, &TArtistCardFrame::AlbumPlayChanged, this, [this] {
            SyncAlbumPlay();
            Relayout();
            // The opened album comes into view once it has its width.
            QTimer::singleShot(TAlbumPlayFrame::AnimationMs + 2 * TAlbumPlayFrame::FrameMs, this, [this] {
                // A later change may have deleted or hidden the player before the timer fires.
                // SyncAlbumPlay nulls FAlbumPlay when it deletes it, so this check is enough.
                if (FAlbumPlay && FAlbumPlay->isVisible())
                    FScroll->ensureWidgetVisible(FAlbumPlay, 0, 0);
            });
        });
        // Fills every block with the card's current state before the first layout.
        for (int b = 0; b < TArtistCardFrame::cbCount; ++b)
            RebuildBlock(b);
    }
}

TArtistCardWidget::~TArtistCardWidget() = default;

// The viewport height, floored at 100. Relayout subtracts up to 60 from it, so a viewport that has
// not been sized yet still gives children a height of at least 40.
int TArtistCardWidget::AreaHeight() const
{
    return std::max(100, FScroll->viewport()->height());
}

// Replaces one block's contents with the card's current data and then lays out all blocks again.
// While the block's text label is shown, it stands in for the block's own content.
void TArtistCardWidget::RebuildBlock(int block)
{
    if (!FCard)
        return;
    // The tiles are deleted before the list is cleared, so the list never holds pointers to
    // deleted widgets.
    qDeleteAll(FTiles[block]);
    FTiles[block].clear();
    const TCardBlockText &text = FCard->BlockText(TArtistCardFrame::TBlock(block));
    FTexts[block]->SetText(text.Text, text.Retry);
    FTexts[block]->setVisible(text.Shown());
    QWidget *parent = FBlocks[block];
    switch (block) {
    case TArtistCardFrame::cbBio:
        FBioText->setText(FCard->Bio());
        // A link is built only when both the URL and the source name are non-empty; otherwise the
        // plain name is shown. Both are HTML-escaped because the label renders rich text.
        FBioSource->setText(FCard->BioSourceUrl().isEmpty() || FCard->BioSource().isEmpty()
                                ? FCard->BioSource().toHtmlEscaped()
                                : QStringLiteral("<a style=\"color: gray\" href=\"%1\">%2</a>")
                                      .arg(FCard->BioSourceUrl().toHtmlEscaped(), FCard->BioSource().toHtmlEscaped()));
        // A URL without a source name shows nothing.
        FBioSource->setVisible(!FCard->BioSource().isEmpty());
        FBioArea->setVisible(!text.Shown());
        break;
    case TArtistCardFrame::cbAlbums:
        for (TAlbumItem *album : FCard->Albums()) {
            auto *tile = new TAlbumTileWidget(album, parent);
            tile->show();
            FTiles[block] << tile;
        }
        // Called after the new album tiles exist, so raise() puts the player back above them.
        SyncAlbumPlay();
        break;
    case TArtistCardFrame::cbConcerts: {
        FRegionBar->setVisible(FCard->RegionBarVisible());
        const TMyLocation region = MyLocation();
        // With the region filter off, the label reads "all concerts" instead of the region's name.
        FRegionName->setText(FCard->RegionFilter() ? region.Name : QStringLiteral("Все концерты"));
        FRegionName->setToolTip(QStringLiteral("Изменить регион"));
        FRegionRadius->setText(QString::number(region.Radius) + QStringLiteral(" Км"));
        int y = 0;
        for (TConcertItem *concert : FCard->Concerts()) {
            auto *item = new TConcertItemWidget(concert, FConcertList);
            item->move(0, y);
            item->show();
            // Items are stacked with a 15 px gap. For example, two items of height 60 leave y at
            // 150, so the list becomes 300 by 150.
            y += item->height() + 15;
            FTiles[block] << item;
        }
        FConcertList->resize(300, std::max(0, y));
        FConcertArea->setVisible(!FCard->Concerts().isEmpty());
        break;
    }
    case TArtistCardFrame::cbVideos:
        for (TVideoItem *video : FCard->Videos()) {
            auto *tile = new TVideoTileWidget(video, parent);
            tile->show();
            FTiles[block] << tile;
        }
        break;
    case TArtistCardFrame::cbSimilar:
        for (TArtistItem *artist : FCard->ArtistsSimilar()) {
            auto *tile = new TArtistTileWidget(artist, parent);
            tile->show();
            FTiles[block] << tile;
        }
        break;
    default:
        break;
    }
    Relayout();
}

// Deletes the player widget when the card has no player or a different one, then creates a widget
// for the card's current player. The widget is shown only while an album index is open (0 or more)
// and is raised above the album tiles.
void TArtistCardWidget::SyncAlbumPlay()
{
    if (FAlbumPlay && (!FCard->AlbumPlay() || FAlbumPlay->Frame() != FCard->AlbumPlay())) {
        delete FAlbumPlay;
        FAlbumPlay = nullptr;
    }
    if (!FAlbumPlay && FCard->AlbumPlay()) {
        FAlbumPlay = new TAlbumPlayWidget(FCard->AlbumPlay(), FBlocks[TArtistCardFrame::cbAlbums]);
        // Each newly created player widget reconnects its player's size changes to Relayout, so
        // the album block widens with the player.
        connect(FCard->AlbumPlay(), &TAlbumPlayFrame::SizeChanged, this, &TArtistCardWidget::Relayout);
    }
    if (FAlbumPlay) {
        FAlbumPlay->setVisible(FCard->AlbumPlayIndex() >= 0);
        FAlbumPlay->raise();
    }
}

// Each block starts with its text's Width. A shown text fills the block inset 15 px from the left
// and 25 px from the top. Otherwise the width comes from the block's own layout: bio is fixed at
// 280, and concerts keep the text's Width. Blocks are packed with no gaps: widths 280, 600 and 340
// give x = 0, 280 and 880, and a content width of 1220.
void TArtistCardWidget::Relayout()
{
    if (!FCard)
        return;
    const int h = AreaHeight();
    int left = 0;
    for (int b = 0; b < TArtistCardFrame::cbCount; ++b) {
        const TCardBlockText &text = FCard->BlockText(TArtistCardFrame::TBlock(b));
        int width = text.Width;
        if (text.Shown()) {
            FTexts[b]->setGeometry(15, 25, width - 20, h - 40);
        } else {
            switch (b) {
            case TArtistCardFrame::cbBio:
                width = 280;
                FBioArea->setGeometry(15, 25, width - 25, h - 40);
                break;
            case TArtistCardFrame::cbAlbums: {
                const int open = FCard->AlbumPlayIndex();
                const int playerWidth = FCard->AlbumPlay() ? FCard->AlbumPlay()->Width() : 0;
                // Tile i takes rectangle i of a layout computed for that same tile count. The open
                // album index and the player's width let the layout leave room for the player.
                const TAlbumBlock layout = CardAlbumLayout(h, int(FTiles[b].size()), TAlbumTileWidget::CaptionHeight,
                                                           open, playerWidth);
                for (int i = 0; i < FTiles[b].size(); ++i)
                    FTiles[b][i]->setGeometry(layout.Tiles[i]);
                if (FAlbumPlay && open >= 0)
                    FAlbumPlay->setGeometry(layout.Player.x(), 25, layout.Player.width(), h - 25);
                width = layout.Width;
                break;
            }
            case TArtistCardFrame::cbConcerts:
                FRegionBar->setGeometry(15, 25, 310, 22);
                // The region bar occupies y 25 to 47, and the list starts below it at 55 and ends
                // 5 px above the block's bottom.
                FConcertArea->setGeometry(15, 55, 318, h - 60);
                break;
            case TArtistCardFrame::cbVideos: {
                const TSquareBlock layout = VideoBlockLayout(h, int(FTiles[b].size()));
                for (int i = 0; i < FTiles[b].size(); ++i)
                    FTiles[b][i]->setGeometry(layout.Tiles[i]);
                width = layout.Width;
                break;
            }
            case TArtistCardFrame::cbSimilar: {
                const TSquareBlock layout = ArtistBlockLayout(h, int(FTiles[b].size()));
                for (int i = 0; i < FTiles[b].size(); ++i)
                    FTiles[b][i]->setGeometry(layout.Tiles[i]);
                width = layout.Width;
                break;
            }
            default:
                break;
            }
        }
        FBlocks[b]->setGeometry(left, 0, width, h);
        left += width;
    }
    // Resizing the content gives the scroll area its new horizontal range before the strip reads
    // the scroll value.
    FContent->resize(left, h);
    UpdateStrip();
}

// Hands the strip each block's title, x and width in content coordinates, together with the
// current horizontal scroll value.
void TArtistCardWidget::UpdateStrip()
{
    QList<TSectionTabStrip::TBlock> blocks;
    for (int b = 0; b < TArtistCardFrame::cbCount; ++b)
        blocks << TSectionTabStrip::TBlock{TArtistCardFrame::BlockTitle(TArtistCardFrame::TBlock(b)), FBlocks[b]->x(),
                                           FBlocks[b]->width()};
    FStrip->SetBlocks(blocks, FScroll->horizontalScrollBar()->value());
}

// Out-of-range indices are ignored. The scroll bar clamps the value to its range, so a block near
// the end may stop short of the left edge.
void TArtistCardWidget::ShowBlock(int block)
{
    if (block >= 0 && block < TArtistCardFrame::cbCount)
        FScroll->horizontalScrollBar()->setValue(FBlocks[block]->x());
}

void TArtistCardWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Relayout();
}

// Opens a modal menu under the region name. The two region entries are checkable and show the
// current filter. Dismissing the menu returns no action, and nothing happens.
void TArtistCardWidget::ShowRegionMenu()
{
    if (!FCard)
        return;
    QMenu menu(this);
    QAction *change = menu.addAction(QStringLiteral("Изменить"));
    menu.addSeparator();
    QAction *inRegion = menu.addAction(MyLocation().Name);
    QAction *all = menu.addAction(QStringLiteral("Все концерты"));
    inRegion->setCheckable(true);
    all->setCheckable(true);
    inRegion->setChecked(FCard->RegionFilter());
    all->setChecked(!FCard->RegionFilter());
    QAction *chosen = menu.exec(FRegionName->mapToGlobal(QPoint(0, FRegionName->height())));
    if (chosen == change)
        emit ChangeRegion();
    else if (chosen == inRegion)
        FCard->SetRegionFilter(true);
    else if (chosen == all)
        FCard->SetRegionFilter(false);
}

// Acts only on resize events of the scroll viewport and does not consume them. Any other watched
// object just goes to the base class.
bool TArtistCardWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (FScroll && watched == FScroll->viewport() && event->type() == QEvent::Resize)
        Relayout();
    return QWidget::eventFilter(watched, event);
}
