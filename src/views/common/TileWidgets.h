#pragma once

#include "views/common/AlbumItem.h"
#include "views/common/ArtistItem.h"
#include "views/common/ConcertItem.h"
#include "views/common/VideoItem.h"

#include <QPointer>
#include <QWidget>

#include <QLabel>
#include <functional>

// The widgets of the tiles: each draws its item and forwards a click to it.

// A tile that marks itself while the mouse is over it and calls Clicked on a left click inside it.
class TClickableTile : public QWidget {
    Q_OBJECT
public:
    explicit TClickableTile(QWidget *parent = nullptr);

protected:
    virtual void Clicked() = 0;
    bool Hover() const { return FHover; }
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool FHover = false;
};

class TArtistTileWidget : public TClickableTile {
    Q_OBJECT
public:
    explicit TArtistTileWidget(TArtistItem *item, QWidget *parent = nullptr);
    TArtistItem *Item() const { return FItem; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void Clicked() override;

private:
    QPointer<TArtistItem> FItem;
};

class TAlbumTileWidget : public TClickableTile {
    Q_OBJECT
public:
    // The caption area below the square picture: two lines.
    static constexpr int CaptionHeight = 40;

    explicit TAlbumTileWidget(TAlbumItem *item, QWidget *parent = nullptr);
    TAlbumItem *Item() const { return FItem; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void Clicked() override;

private:
    QPointer<TAlbumItem> FItem;
};

// A label that calls back on a left click (titles that open menus).
class TClickLabel : public QLabel {
    Q_OBJECT
public:
    TClickLabel(std::function<void()> onClick, QWidget *parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> FOnClick;
};

class TVideoTileWidget : public TClickableTile {
    Q_OBJECT
public:
    explicit TVideoTileWidget(TVideoItem *item, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void Clicked() override;

private:
    QPointer<TVideoItem> FItem;
};

// The concert item (300 x 220): map, date block, place and name, ticket link.
class TConcertItemWidget : public QWidget {
    Q_OBJECT
public:
    explicit TConcertItemWidget(TConcertItem *item, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    QRect MapRect() const { return QRect(1, 1, TConcertItem::MapWidth, TConcertItem::MapHeight); }
    QRect TicketRect() const;
    QRect DateRect() const;
    QPointer<TConcertItem> FItem;
};

// A text in place of a block's content ("Загрузка...", "Нет альбомов", a failure); a click on a
// failure retries.
class TBlockTextLabel : public QWidget {
    Q_OBJECT
public:
    explicit TBlockTextLabel(QWidget *parent = nullptr);
    void SetText(const QString &text, bool retry);

signals:
    void Clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString FText;
    bool FRetry = false;
};

// Paints a picture into a rectangle, cut to fill it, centred.
void DrawPictureFilled(QPainter &painter, const QRect &rect, const QImage &picture);
