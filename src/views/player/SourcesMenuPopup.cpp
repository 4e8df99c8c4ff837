/*
 * Builds a QMenu from a track item's sources menu: one embedded widget line per source, each with
 * a checkable caption and, for pinnable lines, a pin button. Below them come the row actions,
 * which depend on the clicked row. The whole menu is rebuilt whenever the sources menu reports
 * Changed, so it keeps up while lines arrive. Two rows are involved: FItem owns the sources menu
 * and FClicked is the row whose button opened the popup. Each action that closes the popup first
 * copies what it needs into local guards.
 */
#include "views/player/SourcesMenuPopup.h"

#include "player/TrackItem.h"
#include "views/player/AddSourceDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QWidgetAction>

TSourcesMenuPopup::TSourcesMenuPopup(TTrackItem *item, TTrackItem *clicked, QWidget *parent)
    : QMenu(parent), FItem(item), FClicked(clicked)
{
    // Without an item the popup is built once and stays empty apart from the row actions.
    if (FItem)
        connect(FItem->SourcesMenu(), &TSourcesMenu::Changed, this, &TSourcesMenuPopup::Rebuild);
    Rebuild();
}

void TSourcesMenuPopup::Rebuild()
{
    // clear() removes the previous lines; each line's widget belongs to its QWidgetAction, so it
    // goes with it.
    clear();
    if (!FItem)
        return;
    TSourcesMenu *menu = FItem->SourcesMenu();
    for (int i = 0; i < menu->Count(); ++i) {
        const TSourceLine line = menu->Line(i);
        auto *widget = new QWidget(this);
        auto *layout = new QHBoxLayout(widget);
        layout->setContentsMargins(6, 2, 6, 2);
        auto *caption = new QPushButton(line.Caption, widget);
        caption->setFlat(true);
        caption->setCheckable(true);
        // Only the line whose index matches the menu's Checked() is shown checked; disabled lines
        // still appear but cannot be clicked.
        caption->setChecked(menu->Checked() == i);
        caption->setEnabled(line.Enabled);
        caption->setStyleSheet(QStringLiteral("text-align: left"));
        layout->addWidget(caption, 1);
        connect(caption, &QPushButton::clicked, this, [this, i] {
            // The item is taken into a local guard before close(), so the call after it no longer
            // depends on the popup's own members.
            QPointer<TTrackItem> item = FItem;
            close();
            if (item)
                item->MenuItemClick(i);
        });
        // Pinnable lines get a button whose glyph and tooltip show whether the line is pinned now.
        // The popup stays open on a pin click and is refreshed through Changed.
        if (line.Group != slgNotPinnable) {
            auto *pin = new QToolButton(widget);
            pin->setText(line.Group == slgPinned ? QStringLiteral("●") : QStringLiteral("○"));
            pin->setToolTip(line.Group == slgPinned ? QStringLiteral("Открепить") : QStringLiteral("Закрепить"));
            layout->addWidget(pin);
            connect(pin, &QToolButton::clicked, this, [this, i] {
                // A pinning failure is shown as a warning over the popup instead of leaving the
                // slot as an exception.
                try {
                    if (FItem)
                        FItem->MenuItemPinClick(i);
                } catch (const std::exception &e) {
                    QMessageBox::warning(this, QStringLiteral("Tunelark"), QString::fromUtf8(e.what()));
                }
            });
        }
        auto *action = new QWidgetAction(this);
        action->setDefaultWidget(widget);
        addAction(action);
    }
    addSeparator();
    // Adding a source is offered only for a clicked row with a non-zero TrackID.
    if (FClicked && FClicked->TrackID != 0)
        addAction(QStringLiteral("Добавить источник"), this, &TSourcesMenuPopup::AddSource);
    // A radio is offered only when the clicked row has a player and a non-empty radio artist; both
    // are checked again after close().
    if (FClicked && FClicked->Player() && !FClicked->RadioArtist().isEmpty())
        addAction(QStringLiteral("Создать радио"), this, [this] {
            QPointer<TTrackItem> clicked = FClicked;
            close();
            if (clicked && clicked->Player())
                clicked->Player()->RequestCreateRadio(clicked->RadioArtist());
        });
    // Deletion is offered only when the clicked row carries an OnDelete callback, which receives
    // that row.
    if (FClicked && FClicked->OnDelete)
        addAction(QStringLiteral("Удалить трек из списка"), this, [this] {
            QPointer<TTrackItem> clicked = FClicked;
            close();
            if (clicked && clicked->OnDelete)
                clicked->OnDelete(clicked);
        });
}

void TSourcesMenuPopup::AddSource()
{
    // Without a database there is nowhere to look sources up, so nothing happens.
    if (!FItem || !FItem->DB())
        return;
    // The popup goes away while the dialog is open: only what is kept here is used afterwards.
    QPointer<TTrackItem> item = FItem;
    QPointer<QWidget> owner = parentWidget();
    // The database reference and artist ID are read before close(), since the dialog needs them
    // after the popup's members are no longer used.
    TDB &db = *FItem->DB();
    const int artistID = FItem->ArtistID;
    close();
    TfAddSource dialog(db, artistID, owner);
    // A cancelled dialog does nothing, and so does an accepted one whose item was destroyed while
    // it was open.
    if (dialog.exec() != QDialog::Accepted || !item)
        return;
    try {
        item->ApplyAddedSource(dialog.Source());
    } catch (const std::exception &e) {
        QMessageBox::warning(owner, QStringLiteral("Tunelark"), QString::fromUtf8(e.what()));
    }
}
