/*
 * Shows a TAlbumPlayFrame. The widget recreates its track rows on every Changed from the frame and
 * only repositions its children on SizeChanged. Clicks go back to the frame: the title opens a
 * menu of the frame's editions whose entries call EditionsChange, the close picture calls OnClose,
 * a row's delete picture calls DeleteTrack, and the $ button opens a shop link for the album's
 * artist and title.
 */
#include "views/library/AlbumPlayWidget.h"

#include "player/TrackItem.h"
#include "services/ShopLink.h"
#include "views/common/TileWidgets.h"
#include "views/player/TrackRow.h"

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

TAlbumPlayWidget::TAlbumPlayWidget(TAlbumPlayFrame *frame, QWidget *parent) : QWidget(parent), FFrame(frame)
{
    setObjectName(frame ? frame->objectName() : QString());
    // autoFillBackground makes the dark window colour of the palette below actually paint the
    // background.
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(0x27, 0x27, 0x27));
    dark.setColor(QPalette::WindowText, Qt::white);
    setPalette(dark);
    FTitle = new TClickLabel([this] { ShowEditionsMenu(); }, this);
    FTitle->setObjectName(QStringLiteral("AlbumTitle"));
    QFont title = FTitle->font();
    title.setPixelSize(14);
    title.setBold(true);
    FTitle->setFont(title);
    FTitle->setToolTip(QStringLiteral("Издания"));
    FBuy = new QToolButton(this);
    FBuy->setText(QStringLiteral("$"));
    FBuy->setToolTip(QStringLiteral("Купить альбом"));
    FBuy->setAutoRaise(true);
    FClose = new QToolButton(this);
    FClose->setObjectName(QStringLiteral("AlbumClose"));
    FClose->setText(QStringLiteral("✕"));
    FClose->setAutoRaise(true);
    FMessage = new TBlockTextLabel(this);
    FListArea = new QScrollArea(this);
    FListArea->setFrameShape(QFrame::NoFrame);
    FListArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list widget is not resized by the scroll area; ApplySize sets its size from the row
    // count.
    FListArea->setWidgetResizable(false);
    FList = new QWidget;
    FListArea->setWidget(FList);
    connect(FBuy, &QToolButton::clicked, this, [this] {
        if (FFrame && FFrame->AlbumItem())
            OpenAlbumShop(FFrame->AlbumItem()->FArtist, FFrame->AlbumItem()->FTitle);
    });
    connect(FClose, &QToolButton::clicked, this, [this] {
        if (FFrame && FFrame->OnClose)
            FFrame->OnClose();
    });
    if (frame) {
        connect(frame, &TAlbumPlayFrame::Changed, this, &TAlbumPlayWidget::Rebuild);
        connect(frame, &TAlbumPlayFrame::SizeChanged, this, &TAlbumPlayWidget::ApplySize);
    }
    Rebuild();
}

void TAlbumPlayWidget::ShowEditionsMenu()
{
    if (!FFrame)
        return;
    QMenu menu(this);
    // Actions keep the entry's position, not the entry: a triggered action calls EditionsChange
    // with its index in the frame's list.
    const QList<TEditionEntry> editions = FFrame->Editions();
    for (int i = 0; i < editions.size(); ++i) {
        QAction *action = menu.addAction(editions[i].Caption);
        // Disabled entries, such as the loading placeholder or a failure text, are neither
        // checkable nor clickable.
        action->setCheckable(editions[i].Enabled);
        action->setChecked(editions[i].Checked);
        action->setEnabled(editions[i].Enabled);
        // Each action holds a guarded pointer, so a frame deleted while the menu is open is not
        // called.
        QPointer<TAlbumPlayFrame> frame = FFrame;
        connect(action, &QAction::triggered, this, [frame, i] {
            if (frame)
                frame->EditionsChange(i);
        });
    }
    // exec blocks until the menu closes; the menu opens just below the title's left edge, and an
    // empty menu does not open at all.
    if (!menu.isEmpty())
        menu.exec(FTitle->mapToGlobal(QPoint(0, FTitle->height())));
}

void TAlbumPlayWidget::Rebuild()
{
    // Row widgets are recreated on every rebuild; the TTrackItem objects they show are created by
    // the frame and parented to it.
    qDeleteAll(FRows);
    FRows.clear();
    if (!FFrame)
        return;
    FTitle->setText(FFrame->Title());
    FTitle->setToolTip(FFrame->Editions().isEmpty() ? QString() : QStringLiteral("Издания"));
    FMessage->SetText(FFrame->Message(), false);
    FMessage->setVisible(!FFrame->Message().isEmpty());
    FListArea->setVisible(FFrame->TrackListVisible());
    FListArea->verticalScrollBar()->setValue(0);
    const bool library = FFrame->AlbumItem() && FFrame->AlbumItem()->AlbumGroupID != 0;
    const QList<TTrackItem *> &tracks = FFrame->Tracks();
    for (int i = 0; i < tracks.size(); ++i) {
        auto *row = new TTrackRow(tracks[i], true, FList);
        row->setGeometry(TAlbumPlayFrame::RowRect(i));
        // Only library tracks without a recording MBID get a delete picture, placed 58 px in from
        // the row's right edge.
        if (library && tracks[i]->RecordingMBID.isEmpty()) {
            auto *remove = new QToolButton(row);
            remove->setText(QStringLiteral("✕"));
            remove->setToolTip(QStringLiteral("Удалить"));
            remove->setAutoRaise(true);
            remove->setGeometry(row->width() - 58, 8, 24, 24);
            // Both pointers are guarded, because the row item or the frame may be gone by the time
            // of the click.
            QPointer<TTrackItem> item = tracks[i];
            QPointer<TAlbumPlayFrame> frame = FFrame;
            connect(remove, &QToolButton::clicked, this, [frame, item] {
                if (frame && item)
                    frame->DeleteTrack(item);
            });
        }
        row->show();
        FRows << row;
    }
    ApplySize();
}

void TAlbumPlayWidget::ApplySize()
{
    if (!FFrame)
        return;
    // Horizontally the width follows the frame's animated width; vertically the widget's own width
    // is used.
    const int w = FFrame->Style() == apsHor ? FFrame->Width() : width();
    const int h = height();
    FTitle->setGeometry(20, 12, std::max(0, w - 90), 22);
    FBuy->setGeometry(w - 64, 10, 24, 24);
    FClose->setGeometry(w - 36, 10, 24, 24);
    const int top = 44;
    FMessage->setGeometry(20, top, std::max(0, w - 40), 60);
    // The list is 39 px per row plus 20, so 5 rows give 215.
    FList->resize(300, std::max(0, int(FRows.size()) * (TAlbumPlayFrame::RowHeight - 1) + 20));
    // Below a vertical player (the search panel) the list takes its whole height; beside the tiles it
    // scrolls within the block.
    const int listHeight = FFrame->Style() == apsVer ? FList->height() : std::max(0, h - top - 10);
    // The area is at most 322 wide and starts at y 34, so row 0 (at y 10 inside it) lines up with
    // the message at y 44.
    FListArea->setGeometry(0, top - 10, std::min(w, 322), listHeight);
}
