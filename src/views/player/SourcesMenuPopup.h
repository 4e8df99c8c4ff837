#pragma once

#include <QMenu>
#include "player/TrackItem.h"

#include <QPointer>



// The popup of a track's sources: one line per menu line with its pin, the marked line checked, and
// the row's toolbar ("Добавить источник", "Создать радио", "Удалить трек из списка") at the bottom. It follows the
// menu while a lookup fills it.
class TSourcesMenuPopup : public QMenu {
    Q_OBJECT
public:
    static constexpr int MaxLines = 6;

    // item: the row whose menu it is; clicked: the row whose button was pressed (a mirrored view row).
    TSourcesMenuPopup(TTrackItem *item, TTrackItem *clicked, QWidget *parent = nullptr);

private:
    void Rebuild();
    void AddSource();

    QPointer<TTrackItem> FItem;
    QPointer<TTrackItem> FClicked;
};
