#pragma once

#include "views/discover/SearchFrame.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QProgressBar;
class QScrollArea;
class QToolButton;
class TAlbumPlayWidget;
class TDimOverlay;
class TSlideMotion;

// The search panel: slides in from the right edge of its parent over a dimmed content (200 ms in frames
// of 50 ms, each covering the distance left divided by the frames left), with the query field, the
// results in two columns and the song rows. A click on the dimmed part, Escape or the close picture
// slide it out again.
class TSearchPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int PanelWidth = 350;

    TSearchPanel(TSearchFrame *frame, QWidget *parent);
    TSearchFrame *Frame() const { return FFrame; }
    QLineEdit *QueryField() const { return FQuery; }
    QWidget *Content() const { return FContent; }

    void SlideIn();
    void SlideOut();
    bool Open() const { return FOpen; }
    // Ends a running slide at its target at once (tests).
    void FinishSlide();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Rebuild();
    void Relayout();

    QPointer<TSearchFrame> FFrame;
    TDimOverlay *FDim = nullptr;
    QLineEdit *FQuery = nullptr;
    QToolButton *FSearch = nullptr;
    QToolButton *FClose = nullptr;
    QProgressBar *FLoading = nullptr;
    QLabel *FMessage = nullptr;
    QScrollArea *FScroll = nullptr;
    QWidget *FContent = nullptr;
    QLabel *FArtistsTitle = nullptr;
    QLabel *FAlbumsTitle = nullptr;
    QLabel *FSongsTitle = nullptr;
    QList<QWidget *> FArtistTiles;
    QList<QWidget *> FAlbumTiles;
    QList<QWidget *> FRows;
    TAlbumPlayWidget *FAlbumPlay = nullptr;
    TSlideMotion *FSlide = nullptr;
    bool FOpen = false;
};
