#pragma once

#include "player/PlayerTypes.h"

#include <QPixmap>
#include "radio/Radio.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class TRadioArtistItem;
class TRadioStation2Item;
class TRadioTile;

// The blank radio picture of a station whose artist has no picture ("radio_blank").
QPixmap RadioBlankPicture();

// The small status panel of a radio tile: a turning arc while loading, moving bars while playing,
// still bars while paused, hidden while stopped.
class TRadioStatusBadge : public QWidget {
    Q_OBJECT
public:
    explicit TRadioStatusBadge(QWidget *parent = nullptr);
    void SetStatus(TTrackStatus status);
    TTrackStatus Status() const { return FStatus; }
    bool Animated() const { return FTimer.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TTrackStatus FStatus = tsStop;
    QTimer FTimer;
    int FPhase = 0;
};

// What both kinds of tile share: the picture, the name (a click opens the tile's menu), the status
// panel; a click elsewhere on the tile plays it.
class TRadioTileWidget : public QWidget {
    Q_OBJECT
public:
    TRadioTileWidget(TRadio *radio, TRadioTile *item, QWidget *parent);

    TRadioTile *Item() const { return FItem; }
    QLabel *NameLabel() const { return FName; }
    QLabel *NowPlayingLabel() const { return FNowPlaying; }
    TRadioStatusBadge *Badge() const { return FBadge; }
    // The picture as shown now (the blank one or the artist's).
    QPixmap ShownPicture() const { return FShown; }
    bool PictureIsBlank() const { return FBlank; }
    // The tile's menu, as its name label opens it.
    void ShowMenu(const QPoint &at);

protected:
    // Shows the item's state again (also when the tile's size changed).
    virtual void Update() = 0;
    void Refresh();
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    QPointer<TRadio> FRadio;
    QPointer<TRadioTile> FItem;
    QLabel *FName;
    QLabel *FNowPlaying = nullptr;
    TRadioStatusBadge *FBadge;
    QPixmap FPicture; // the artist's picture; null: the blank one
    QPixmap FShown;
    bool FBlank = true;
};

class TRadioStationTile : public TRadioTileWidget {
    Q_OBJECT
public:
    TRadioStationTile(TRadio *radio, TRadioStation2Item *item, QWidget *parent);
    TRadioStation2Item *Station() const;

protected:
    void Update() override;
};

class TRadioArtistTile : public TRadioTileWidget {
    Q_OBJECT
public:
    TRadioArtistTile(TRadio *radio, TRadioArtistItem *item, QWidget *parent);
    TRadioArtistItem *Artist() const;

protected:
    void Update() override;
};
