#pragma once

#include "views/discover/NewsTab.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;
class TSectionTabStrip;

// The news tab's widget: the new albums (three rows) and the concerts (two rows) in a sideways strip
// with their titles above, "Больше"/"Меньше", the region name over the concerts (a click changes the
// region), "Нет новостей" when there is nothing.
class TNewsWidget : public QWidget {
    Q_OBJECT
public:
    explicit TNewsWidget(TNewsTab *news, QWidget *parent = nullptr);
    TSectionTabStrip *Strip() const { return FStrip; }

signals:
    void ChangeRegion();

protected:
    void resizeEvent(QResizeEvent *event) override;
    // The strip's own height decides the tiles: they follow its resizes.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void RebuildAlbums();
    void RebuildConcerts();
    void Relayout();
    void UpdateStrip();

    QPointer<TNewsTab> FNews;
    TSectionTabStrip *FStrip = nullptr;
    QScrollArea *FScroll = nullptr;
    QWidget *FContent = nullptr;
    QWidget *FAlbumBlock = nullptr;
    QWidget *FConcertBlock = nullptr;
    QLabel *FMore = nullptr;
    QLabel *FLess = nullptr;
    QLabel *FRegion = nullptr;
    QLabel *FNoConcerts = nullptr;
    QLabel *FNoNews = nullptr;
    QList<QWidget *> FAlbumTiles;
    QList<QWidget *> FConcertTiles;
};
