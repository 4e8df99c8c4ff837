/*
 * A fixed-height list row that shows one track item. The row mirrors the item by re-reading all of
 * its texts in Refresh whenever the item emits Changed. A left release anywhere on the row is
 * passed to the item's Click. The sources button asks the item which row owns the menu and opens a
 * self-deleting TSourcesMenuPopup for it. The item is held through QPointer, so a row whose item
 * is gone shows its last texts and ignores clicks.
 */
#include "views/player/TrackRow.h"

#include "player/TrackItem.h"
#include "views/player/SourcesMenuPopup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Loading and buffering share one glyph; play and pause have their own; any other status shows the
// track's number text.
QString StatusText(TTrackStatus status, const QString &number)
{
    switch (status) {
    case tsLoading:
    case tsBuffering:
        return QStringLiteral("…");
    case tsPlay:
        return QStringLiteral("▶");
    case tsPause:
        return QStringLiteral("‖");
    default:
        return number;
    }
}

} // namespace

TTrackRow::TTrackRow(TTrackItem *item, bool blackStyle, QWidget *parent) : QWidget(parent), FItem(item), FBlack(blackStyle)
{
    setFixedHeight(40);
    setAutoFillBackground(true);
    // The black style only swaps the palette; autoFillBackground above makes the window colour
    // actually paint.
    if (FBlack) {
        QPalette dark = palette();
        dark.setColor(QPalette::Window, QColor(0x27, 0x27, 0x27));
        dark.setColor(QPalette::WindowText, Qt::white);
        setPalette(dark);
    }
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    FNumber = new QLabel(this);
    FNumber->setFixedWidth(30);
    FNumber->setAlignment(Qt::AlignCenter);
    layout->addWidget(FNumber);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    FTitle = new QLabel(this);
    FArtist = new QLabel(this);
    FArtist->setStyleSheet(QStringLiteral("color: gray"));
    texts->addWidget(FTitle);
    texts->addWidget(FArtist);
    layout->addLayout(texts, 1);
    FTime = new QLabel(QStringLiteral("00:00"), this);
    layout->addWidget(FTime);
    FSources = new QToolButton(this);
    FSources->setText(QStringLiteral("⋮"));
    FSources->setToolTip(QStringLiteral("Источники"));
    FSources->setAutoRaise(true);
    layout->addWidget(FSources);
    connect(FSources, &QToolButton::clicked, this, &TTrackRow::ShowSourcesMenu);
    if (FItem)
        connect(FItem, &TTrackItem::Changed, this, &TTrackRow::Refresh);
    Refresh();
}

void TTrackRow::Refresh()
{
    if (!FItem)
        return;
    FNumber->setText(StatusText(FItem->Status(), FItem->Number));
    FTitle->setText(FItem->Title1());
    // An empty style sheet drops the red again once the error is cleared.
    FTitle->setStyleSheet(FItem->TitleIsError() ? QStringLiteral("color: red") : QString());
    FSources->setVisible(FItem->SourcesListMenuVisible());
    FArtist->setText(FItem->Artist1());
    // The artist line appears only for items that are part of a collection and have an artist
    // text.
    FArtist->setVisible(FItem->PartOfCollection() && !FItem->Artist1().isEmpty());
    FTime->setText(FItem->TimeText());
}

void TTrackRow::ShowSourcesMenu()
{
    if (!FItem)
        return;
    // The item that owns the menu may differ from this row's item; this row's item is passed
    // separately as the clicked row.
    TTrackItem *owner = FItem->SourcesMenuButtonClick();
    // Not a child of the row: choosing a line may rebuild the rows.
    auto *popup = new TSourcesMenuPopup(owner, FItem, nullptr);
    // The popup deletes itself once closed, since nothing else owns it.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    // Opened just below the sources button, at its left edge.
    popup->popup(FSources->mapToGlobal(QPoint(0, FSources->height())));
}

void TTrackRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The base handling runs first; only a left button release on a live item counts as a click.
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && FItem)
        FItem->Click();
}
