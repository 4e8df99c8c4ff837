#pragma once

#include "views/library/ArtistCards.h"

#include <QHash>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QWidget>

class QLabel;
class QToolButton;
class TArtistCardWidget;
class TIconButton;

// The open cards as widgets, the top one in front; the sections lie under them.
class TArtistCardsView : public QStackedWidget {
    Q_OBJECT
public:
    // sections: the layer of the four sections, shown when no card is open.
    TArtistCardsView(TArtistCards *cards, QWidget *sections, QWidget *parent = nullptr);
    TArtistCardWidget *TopWidget() const;

signals:
    void ChangeRegion();

private:
    void Sync();

    QPointer<TArtistCards> FCards;
    QWidget *FSections;
    QHash<TArtistCardFrame *, TArtistCardWidget *> FWidgets;
};

// The card part of the navigation bar, over the whole bar while a card is open: the home icon and
// "Исполнитель" (back; held 500 ms, the history) at the left, the artist's name in the middle, the
// subscribe icons at the right. Drawn for the bar's dark background.
class TCardNavigation : public QWidget {
    Q_OBJECT
public:
    static constexpr int HoldMs = 500;
    static constexpr int IconSide = 36;
    static constexpr int Margin = 8;

    TCardNavigation(TArtistCards *cards, QWidget *parent = nullptr);
    QToolButton *BackLabel() const { return FBack; }
    TIconButton *Home() const { return FHome; }
    TIconButton *SubscribeButton() const { return FSubscribe; }
    TIconButton *UnsubscribeButton() const { return FUnsubscribe; }
    QLabel *Caption() const { return FCaption; }
    // Opens the history menu under "Исполнитель".
    void ShowHistory();
    QSize sizeHint() const override { return {600, 40}; }

signals:
    void HomeClicked();
    void UnsubscribeClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void Sync();
    void Arrange();

    QPointer<TArtistCards> FCards;
    QToolButton *FBack = nullptr;
    QString FBackText; // in full; the label shows it cut to the room it has
    TIconButton *FHome = nullptr;
    QLabel *FCaption = nullptr;
    TIconButton *FSubscribe = nullptr;
    TIconButton *FUnsubscribe = nullptr;
    QTimer FHold;
    bool FHeld = false;
};
