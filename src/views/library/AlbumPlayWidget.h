#pragma once

#include "views/library/AlbumPlayFrame.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;
class QToolButton;
class TBlockTextLabel;
class TTrackRow;

// The album player's widget: title (a click opens the editions menu), "Купить альбом", the close
// picture, and the track rows or the text that stands for them.
class TAlbumPlayWidget : public QWidget {
    Q_OBJECT
public:
    explicit TAlbumPlayWidget(TAlbumPlayFrame *frame, QWidget *parent = nullptr);
    TAlbumPlayFrame *Frame() const { return FFrame; }
    // Opens the editions menu under the title.
    void ShowEditionsMenu();
    int RowCount() const { return int(FRows.size()); }

private:
    void Rebuild();
    void ApplySize();

    QPointer<TAlbumPlayFrame> FFrame;
    QLabel *FTitle = nullptr;
    QToolButton *FBuy = nullptr;
    QToolButton *FClose = nullptr;
    TBlockTextLabel *FMessage = nullptr;
    QScrollArea *FListArea = nullptr;
    QWidget *FList = nullptr;
    QList<TTrackRow *> FRows;
};
