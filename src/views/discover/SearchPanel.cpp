/*
 * Shows a white search panel that slides in from the right edge of its parent over a dimming
 * overlay. It holds a query field, search and close buttons, a busy bar, a message label and a
 * scroll area whose content is positioned by hand. TSearchFrame drives it: Changed triggers
 * Rebuild, which recreates the tile and row widgets and switches between the message and the
 * results. AlbumPlayChanged replaces the album player widget. Relayout stacks artists, albums and
 * songs in two columns. SlideIn and SlideOut animate the x position, and the panel hides only
 * after a slide-out finishes.
 */
#include "views/discover/SearchPanel.h"

#include "player/TrackItem.h"
#include "views/library/AlbumPlayWidget.h"
#include "views/common/DimOverlay.h"
#include "views/common/SlideMotion.h"
#include "views/common/SmoothWheelScroll.h"
#include "views/common/TileWidgets.h"
#include "views/player/TrackRow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *BlockTitle(const QString &text, QWidget *parent)
{
    // Block titles are bold and 13 pixels high, whatever the label's default font.
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(13);
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

TSearchPanel::TSearchPanel(TSearchFrame *frame, QWidget *parent) : QWidget(parent), FFrame(frame)
{
    setObjectName(QStringLiteral("SearchPanel"));
    setAutoFillBackground(true);
    QPalette light = palette();
    light.setColor(QPalette::Window, Qt::white);
    setPalette(light);
    // The content below is dimmed while the panel is open; a click there closes it.
    FDim = new TDimOverlay(parent);
    FDim->setObjectName(QStringLiteral("SearchDim"));
    connect(FDim, &TDimOverlay::Pressed, this, &TSearchPanel::SlideOut);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 0, 0);
    auto *top = new QHBoxLayout;
    FQuery = new QLineEdit(this);
    FQuery->setObjectName(QStringLiteral("Search"));
    FQuery->setPlaceholderText(QStringLiteral("Поиск"));
    FQuery->setClearButtonEnabled(true);
    FSearch = new QToolButton(this);
    FSearch->setText(QStringLiteral("⌕"));
    FSearch->setToolTip(QStringLiteral("Поиск"));
    FClose = new QToolButton(this);
    FClose->setObjectName(QStringLiteral("Image3"));
    FClose->setText(QStringLiteral("✕"));
    FClose->setAutoRaise(true);
    top->addWidget(FQuery, 1);
    top->addWidget(FSearch);
    top->addWidget(FClose);
    top->addSpacing(10);
    layout->addLayout(top);
    FLoading = new QProgressBar(this);
    // A 0 to 0 range makes the Qt progress bar show a busy indicator instead of a value.
    FLoading->setRange(0, 0);
    FLoading->setTextVisible(false);
    FLoading->setFixedHeight(4);
    layout->addWidget(FLoading);
    FMessage = new QLabel(this);
    FMessage->setObjectName(QStringLiteral("Label1"));
    FMessage->setAlignment(Qt::AlignCenter);
    FMessage->setWordWrap(true);
    FMessage->setStyleSheet(QStringLiteral("color: gray"));
    layout->addWidget(FMessage, 1);
    FScroll = new QScrollArea(this);
    FScroll->setFrameShape(QFrame::NoFrame);
    FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FScroll->verticalScrollBar()->setFixedWidth(8);
    // The content keeps the size Relayout gives it, which sets the scroll range.
    FScroll->setWidgetResizable(false);
    FContent = new QWidget;
    FContent->setAutoFillBackground(true);
    FContent->setPalette(light);
    FScroll->setWidget(FContent);
    new TSmoothWheelScroll(FScroll);
    layout->addWidget(FScroll, 1);
    FArtistsTitle = BlockTitle(QStringLiteral("АРТИСТЫ"), FContent);
    FAlbumsTitle = BlockTitle(QStringLiteral("АЛЬБОМЫ"), FContent);
    // Rich text lets the source name in the songs title take its own colour and weight.
    FSongsTitle = BlockTitle(QStringLiteral("ПЕСНИ <span style='color:#e91e63; font-weight:normal'>YouTube</span>"), FContent);
    FSongsTitle->setTextFormat(Qt::RichText);

    connect(FQuery, &QLineEdit::returnPressed, this, [this] {
        // Enter and the search button do the same thing. A blank query is dropped by the frame.
        if (FFrame)
            FFrame->Search1(FQuery->text());
    });
    connect(FSearch, &QToolButton::clicked, this, [this] {
        if (FFrame)
            FFrame->Search1(FQuery->text());
    });
    connect(FClose, &QToolButton::clicked, this, &TSearchPanel::SlideOut);
    FSlide = new TSlideMotion(this);
    connect(FSlide, &TSlideMotion::Moved, this, [this](int x) { move(x, 0); });
    // Only a finished slide-out hides the panel; a finished slide-in leaves it shown.
    connect(FSlide, &TSlideMotion::Finished, this, [this] {
        if (!FOpen)
            hide();
    });
    if (frame) {
        connect(frame, &TSearchFrame::Changed, this, &TSearchPanel::Rebuild);
        connect(frame, &TSearchFrame::AlbumPlayChanged, this, [this] {
            // The old player widget is always deleted, and a new one is built only when the frame
            // has an album open, then shown because the content is already visible.
            delete FAlbumPlay;
            FAlbumPlay = nullptr;
            if (FFrame && FFrame->AlbumPlay()) {
                FAlbumPlay = new TAlbumPlayWidget(FFrame->AlbumPlay(), FContent);
                connect(FFrame->AlbumPlay(), &TAlbumPlayFrame::SizeChanged, this, &TSearchPanel::Relayout);
                FAlbumPlay->show();
            }
            Relayout();
        });
    }
    hide();
    // Starts hidden, but with the frame's initial message already in place.
    Rebuild();
}

void TSearchPanel::Rebuild()
{
    // Old widgets go before the frame check, so a frame that is gone leaves the panel empty.
    qDeleteAll(FArtistTiles);
    FArtistTiles.clear();
    qDeleteAll(FAlbumTiles);
    FAlbumTiles.clear();
    qDeleteAll(FRows);
    FRows.clear();
    if (!FFrame)
        return;
    for (TArtistItem *artist : FFrame->Artists())
        FArtistTiles << new TArtistTileWidget(artist, FContent);
    for (TAlbumItem *album : FFrame->Albums())
        FAlbumTiles << new TAlbumTileWidget(album, FContent);
    for (TTrackItem *track : FFrame->Tracks())
        FRows << new TTrackRow(track, false, FContent);
    for (QWidget *w : FArtistTiles + FAlbumTiles + FRows)
        w->show();
    FAlbumsTitle->setText(FFrame->AlbumsTitle());
    FLoading->setVisible(FFrame->Searching());
    FMessage->setText(FFrame->Message());
    // The message shows only when no search is running and there are no results. The results area
    // shows only when there are results.
    FMessage->setVisible(!FFrame->Searching() && !FFrame->ResultsShown());
    FScroll->setVisible(FFrame->ResultsShown());
    FScroll->verticalScrollBar()->setValue(0);
    Relayout();
}

void TSearchPanel::Relayout()
{
    if (!FFrame)
        return;
    const int panel = PanelWidth - 10;
    const int w = (PanelWidth - 50) / 2;
    // Tiles are w square, and the second column ends at PanelWidth - 40, the same right edge as
    // the rows and the album player. For example, a PanelWidth of 350 gives w 150 and a second
    // column at 160, so the gap between columns is 10.
    const int secondX = PanelWidth - w - 40;
    int y = 10;
    // Even indexes go in the left column and odd ones in the right.
    auto column = [&](int i) { return i % 2 == 0 ? 0 : secondX; };
    if (!FArtistTiles.isEmpty()) {
        FArtistsTitle->setGeometry(0, y, panel, FArtistsTitle->sizeHint().height());
        y += FArtistsTitle->sizeHint().height() + 11;
        for (int i = 0; i < FArtistTiles.size(); ++i) {
            FArtistTiles[i]->setGeometry(column(i), y, w, w);
            // y moves down after each full pair, or after a lone last tile. Three artists
            // therefore take two rows.
            if (i % 2 == 1 || i == FArtistTiles.size() - 1)
                y += w + 10;
        }
    }
    FArtistsTitle->setVisible(!FArtistTiles.isEmpty());
    const int open = FFrame->AlbumPlayIndex();
    if (!FAlbumTiles.isEmpty()) {
        FAlbumsTitle->setGeometry(0, y, panel, FAlbumsTitle->sizeHint().height());
        y += FAlbumsTitle->sizeHint().height() + 11;
        const int h = w + TAlbumTileWidget::CaptionHeight;
        for (int i = 0; i < FAlbumTiles.size(); ++i) {
            FAlbumTiles[i]->setGeometry(column(i), y, w, h);
            if (i % 2 == 1 || i == FAlbumTiles.size() - 1) {
                y += h + 10;
                // The album player opens below the row of its tile; the rows below move down.
                if (FAlbumPlay && open >= 0 && open / 2 == i / 2) {
                    const int height = FFrame->AlbumPlay()->Height();
                    FAlbumPlay->setGeometry(0, y, PanelWidth - 40, height);
                    y += height + 10;
                }
            }
        }
    }
    FAlbumsTitle->setVisible(!FAlbumTiles.isEmpty());
    // The player widget is kept but hidden while no album is open.
    if (FAlbumPlay)
        FAlbumPlay->setVisible(open >= 0);
    if (!FRows.isEmpty()) {
        FSongsTitle->setGeometry(0, y, panel, FSongsTitle->sizeHint().height());
        y += FSongsTitle->sizeHint().height() + 11;
        for (QWidget *row : FRows) {
            row->setGeometry(0, y, PanelWidth - 40, 40);
            y += 39;
        }
    }
    FSongsTitle->setVisible(!FRows.isEmpty());
    // The content is ten pixels taller than the last block, so the final row is not flush with the
    // bottom.
    FContent->resize(PanelWidth - 10, y + 10);
}

void TSearchPanel::SlideIn()
{
    QWidget *host = parentWidget();
    // A closed panel starts just past the host's right edge. A panel that is already open, or
    // still sliding out, continues from where it is.
    if (!FOpen)
        setGeometry(host->width(), 0, PanelWidth, host->height());
    FDim->ShowOver(host->rect(), nullptr);
    show();
    raise();
    FOpen = true;
    FQuery->setFocus();
    // Slides to where the panel's right edge meets the host's right edge.
    FSlide->Start(x(), host->width() - PanelWidth);
}

void TSearchPanel::SlideOut()
{
    // The overlay goes at once and the panel hides later, when the slide finishes.
    FDim->hide();
    FOpen = false;
    FSlide->Start(x(), parentWidget()->width());
}

void TSearchPanel::FinishSlide()
{
    // Ends the running slide at once through the slide motion.
    FSlide->Finish();
}

void TSearchPanel::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the panel; every other key goes to the base handler.
    if (event->key() == Qt::Key_Escape)
        SlideOut();
    else
        QWidget::keyPressEvent(event);
}
