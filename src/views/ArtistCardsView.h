#pragma once

#include "views/ArtistCards.h"

#include <QHash>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QWidget>

class QLabel;
class QToolButton;
class TArtistCardWidget;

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

// The card part of the navigation bar: "Исполнитель" (back; held 500 ms, the history), the home icon,
// the artist's name and the subscribe icons.
class TCardNavigation : public QWidget {
    Q_OBJECT
public:
    static constexpr int HoldMs = 500;

    TCardNavigation(TArtistCards *cards, QWidget *parent = nullptr);
    QToolButton *BackLabel() const { return FBack; }
    QToolButton *Home() const { return FHome; }
    QToolButton *SubscribeButton() const { return FSubscribe; }
    QToolButton *UnsubscribeButton() const { return FUnsubscribe; }
    QLabel *Caption() const { return FCaption; }
    // Opens the history menu under "Исполнитель".
    void ShowHistory();

signals:
    void HomeClicked();
    void UnsubscribeClicked();

private:
    void Sync();

    QPointer<TArtistCards> FCards;
    QToolButton *FBack = nullptr;
    QToolButton *FHome = nullptr;
    QLabel *FCaption = nullptr;
    QToolButton *FSubscribe = nullptr;
    QToolButton *FUnsubscribe = nullptr;
    QTimer FHold;
    bool FHeld = false;
};
