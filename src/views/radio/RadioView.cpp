/*
 * Shows the radio model's artist items and stream items as two blocks of tiles side by side in a
 * sideways-scrolling area, or a centred "Нет радио" label when there is nothing to show. The
 * model's Changed signal runs Rebuild, which matches FTiles (one tile widget per item pointer) to
 * the model's current lists and then calls Relayout. Resizes of the viewport also run Relayout,
 * which places both blocks at the full viewport height through LayoutRadioBlock. Clicking a block
 * title scrolls to that block. ShowAddRadio keeps at most one add window alive, and CreateRadioFor
 * runs validation, confirmation and creation in sequence from an asynchronous callback.
 */
#include "views/radio/RadioView.h"

#include "radio/Radio.h"
#include "radio/RadioArtistItem.h"
#include "radio/RadioLayout.h"
#include "radio/RadioStationItem.h"
#include "views/radio/RadiosAddWindow.h"
#include "views/radio/RadioTiles.h"
#include "views/common/ViewMessage.h"

#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

TRadioView::TRadioView(TRadio *radio, QWidget *parent) : QWidget(parent), FRadio(radio)
{
    setObjectName(QStringLiteral("Radio"));
    // White like the other sections.
    setAutoFillBackground(true);
    QPalette light = palette();
    light.setColor(QPalette::Window, Qt::white);
    setPalette(light);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FArea = new QScrollArea(this);
    FArea->setFrameShape(QFrame::NoFrame);
    // Content is always exactly the viewport's height, so only horizontal scrolling can occur.
    FArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Not resizable: Relayout sets FContent's size itself, so the content can grow wider than the
    // viewport and scroll.
    FArea->setWidgetResizable(false);
    FContent = new QWidget;
    FContent->setObjectName(QStringLiteral("RadioContent"));
    FContent->setAutoFillBackground(true);
    FArea->setWidget(FContent);
    FArea->viewport()->installEventFilter(this);
    layout->addWidget(FArea);

    // Titles are children of FContent, so they scroll with the tiles, and the filter turns a click
    // on them into a scroll.
    auto title = [this](const QString &text) {
        auto *label = new QLabel(text, FContent);
        label->setStyleSheet(QStringLiteral("font-weight: bold; color: #808080"));
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
        label->adjustSize();
        return label;
    };
    FArtistsTitle = title(QStringLiteral("РАДИО ПО АРТИСТАМ"));
    FStreamsTitle = title(QStringLiteral("ПОТОКИ"));
    // FEmpty sits beside FArea in the view's own layout, and Relayout keeps exactly one of the two
    // visible.
    FEmpty = new QLabel(QStringLiteral("Нет радио"), this);
    FEmpty->setAlignment(Qt::AlignCenter);
    FEmpty->setStyleSheet(QStringLiteral("color: #808080; font-size: 16pt"));
    layout->addWidget(FEmpty);

    // Without a radio there is no signal to follow; Rebuild then builds no tiles and Relayout
    // shows the empty label.
    if (FRadio)
        connect(FRadio, &TRadio::Changed, this, &TRadioView::Rebuild);
    Rebuild();
}

TRadioView::~TRadioView()
{
    // The add window is parented to the top-level window, not to this view, so it is deleted here.
    // The QPointer is already null if the window closed itself.
    if (FAddWindow)
        delete FAddWindow.data();
}

void TRadioView::Rebuild()
{
    QList<TRadioTile *> items;
    if (FRadio) {
        for (TRadioArtistItem *item : FRadio->ArtistItems())
            items << item;
        for (TRadioStation2Item *item : FRadio->StreamItems())
            items << item;
    }
    // Tiles whose item is no longer in the model are hidden at once and deleted later from the
    // event loop; erase returns the next iterator, so the loop advances only in the else branch.
    for (auto it = FTiles.begin(); it != FTiles.end();) {
        if (!items.contains(it.key())) {
            it.value()->hide();
            it.value()->deleteLater();
            it = FTiles.erase(it);
        } else {
            ++it;
        }
    }
    // Only items without a tile get a new one, so tiles of items that stay are reused as they are.
    for (TRadioTile *item : items) {
        if (FTiles.contains(item))
            continue;
        TRadioTileWidget *tile = nullptr;
        // Items of the station type get a station tile; every other item is passed on as an artist
        // item.
        if (auto *station = qobject_cast<TRadioStation2Item *>(item))
            tile = new TRadioStationTile(FRadio, station, FContent);
        else
            tile = new TRadioArtistTile(FRadio, qobject_cast<TRadioArtistItem *>(item), FContent);
        // A child created under an already visible parent is not shown automatically.
        tile->show();
        FTiles.insert(item, tile);
    }
    Relayout();
}

void TRadioView::Relayout()
{
    const int h = FArea->viewport()->height();
    const bool empty = !FRadio || FRadio->Empty();
    FEmpty->setVisible(empty);
    FArea->setVisible(!empty);
    if (!FRadio || empty)
        return;
    // The artist block starts at x 0 and the stream block at the artist block's width. For
    // example, an artist block 600 wide puts the streams at 600 and their title at 615.
    const TRadioBlockLayout artists = LayoutRadioBlock(h, int(FRadio->ArtistItems().size()), 0);
    // Items that have no tile yet (value returns null) are skipped.
    for (int i = 0; i < FRadio->ArtistItems().size(); ++i)
        if (TRadioTileWidget *tile = FTiles.value(FRadio->ArtistItems()[i]))
            tile->setGeometry(artists.Tiles[i]);
    const TRadioBlockLayout streams = LayoutRadioBlock(h, int(FRadio->StreamItems().size()), artists.Width);
    for (int i = 0; i < FRadio->StreamItems().size(); ++i)
        if (TRadioTileWidget *tile = FTiles.value(FRadio->StreamItems()[i]))
            tile->setGeometry(streams.Tiles[i]);
    // A block's title shows with its first tile and goes with its last.
    FArtistsTitle->setVisible(artists.Width > 0);
    FArtistsTitle->move(15, 4);
    FStreamsTitle->setVisible(streams.Width > 0);
    FStreamsTitle->move(artists.Width + 15, 4);
    // The content is as wide as both blocks together, and at least 1 pixel. For example, widths
    // 600 and 400 with a 700-pixel viewport give 300 pixels of scrolling.
    FContent->resize(qMax(artists.Width + streams.Width, 1), h);
}

bool TRadioView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FArea->viewport() && event->type() == QEvent::Resize) {
        Relayout();
    } else if ((watched == FArtistsTitle || watched == FStreamsTitle) && event->type() == QEvent::MouseButtonRelease) {
        // The title brings its block into view.
        FArea->horizontalScrollBar()->setValue(static_cast<QWidget *>(watched)->x() - 15);
        return true;
    }
    // Resize events fall through, so the viewport still processes them.
    return QWidget::eventFilter(watched, event);
}

void TRadioView::ShowAddRadio()
{
    // The window deletes itself on close, which clears the QPointer, so the next call builds a
    // fresh window.
    if (!FAddWindow) {
        FAddWindow = new TfRadiosAdd(FRadio, window());
        FAddWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    // An existing window is only brought to the front and activated.
    FAddWindow->show();
    FAddWindow->raise();
    FAddWindow->activateWindow();
}

void TRadioView::CreateRadioFor(const QString &artist)
{
    if (!FRadio || artist.trimmed().isEmpty())
        return;
    // The validation answer may arrive after this view has been destroyed; the guard turns the
    // callback into a no-op in that case.
    QPointer<TRadioView> self(this);
    FRadio->ValidateArtist(artist.trimmed(), [self](const QString &name, const QString &error) {
        if (!self)
            return;
        if (!error.isEmpty()) {
            ShowViewMessage(self, error);
            return;
        }
        // In non-interactive mode the question is skipped and the answer counts as yes.
        bool yes = true;
        if (!ViewsNonInteractive())
            yes = QMessageBox::question(self, QStringLiteral("Радио"), QStringLiteral("Создать радио %1?").arg(name),
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
                  == QMessageBox::Yes;
        // The modal question runs a nested event loop, so the view or the radio may have gone by
        // the time it returns.
        if (!yes || !self || !self->FRadio)
            return;
        // Failures from adding the radio are shown as a message instead of escaping the callback.
        try {
            self->FRadio->RadioByArtistAdd(name, 0);
        } catch (const std::exception &e) {
            ShowViewMessage(self, QString::fromUtf8(e.what()));
        }
    });
}
