#pragma once

#include "player/TrackItem.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;


// The 40-pixel row that shows a track item: number or status, title, artist, time and the sources
// button. A click on the row plays it through the item; the sources button pops up its menu.
class TTrackRow : public QWidget {
    Q_OBJECT
public:
    TTrackRow(TTrackItem *item, bool blackStyle, QWidget *parent = nullptr);
    TTrackItem *Item() const { return FItem; }
    void Refresh();

    // Shows the item's sources menu under the sources button (what the button does).
    void ShowSourcesMenu();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<TTrackItem> FItem;
    bool FBlack;
    QLabel *FNumber = nullptr;
    QLabel *FTitle = nullptr;
    QLabel *FArtist = nullptr;
    QLabel *FTime = nullptr;
    QToolButton *FSources = nullptr;
};
