/*
 * TArtistCardsView mirrors TArtistCards as a widget stack with the sections layer at index 0. It
 * creates one TArtistCardWidget per card frame on CardCreated, keeps it in FWidgets and deletes it
 * on CardFreed. On every Changed, Sync brings the top card's widget, or the sections, to the
 * front. TCardNavigation is the bar for the same model: a back button whose long press opens the
 * history, home, the caption and the subscribe buttons. Its Sync reads all of this state from the
 * model on each Changed.
 */
#include "views/ArtistCardsView.h"

#include "views/ArtistCardWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>

TArtistCardsView::TArtistCardsView(TArtistCards *cards, QWidget *sections, QWidget *parent)
    : QStackedWidget(parent), FCards(cards), FSections(sections)
{
    addWidget(sections);
    connect(cards, &TArtistCards::CardCreated, this, [this](TArtistCardFrame *card) {
        auto *widget = new TArtistCardWidget(card, this);
        connect(widget, &TArtistCardWidget::ChangeRegion, this, &TArtistCardsView::ChangeRegion);
        // Keyed by the frame, so CardFreed and TopWidget can find the widget of a given card.
        FWidgets.insert(card, widget);
        addWidget(widget);
    });
    connect(cards, &TArtistCards::CardFreed, this, [this](TArtistCardFrame *card) {
        // take() removes the mapping too; a card that has no widget here is ignored.
        if (TArtistCardWidget *widget = FWidgets.take(card)) {
            removeWidget(widget);
            delete widget;
        }
    });
    connect(cards, &TArtistCards::Changed, this, &TArtistCardsView::Sync);
    // A card created before this view existed has no widget, so TopWidget returns null for it and
    // the sections are shown.
    Sync();
}

TArtistCardWidget *TArtistCardsView::TopWidget() const
{
    // FCards is a QPointer, so a deleted model reads as null; value() gives nullptr for a top card
    // that has no widget.
    return FCards && FCards->Top() ? FWidgets.value(FCards->Top()) : nullptr;
}

void TArtistCardsView::Sync()
{
    if (TArtistCardWidget *top = TopWidget()) {
        setCurrentWidget(top);
        top->ScrollArea()->setFocus();
    } else {
        setCurrentWidget(FSections);
    }
}

TCardNavigation::TCardNavigation(TArtistCards *cards, QWidget *parent) : QWidget(parent), FCards(cards)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FBack = new QToolButton(this);
    FBack->setObjectName(QStringLiteral("ArtistBack"));
    FBack->setToolTip(QStringLiteral("Вернутся к этому артисту. Удерживайте, чтобы посмотреть историю"));
    FBack->setAutoRaise(true);
    FBack->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FHome = new QToolButton(this);
    FHome->setObjectName(QStringLiteral("HomeButton"));
    FHome->setText(QStringLiteral("⌂"));
    FHome->setToolTip(QStringLiteral("Домой"));
    FHome->setAutoRaise(true);
    FCaption = new QLabel(this);
    FCaption->setObjectName(QStringLiteral("ArtistCaption"));
    QFont bold = FCaption->font();
    bold.setBold(true);
    bold.setPixelSize(15);
    FCaption->setFont(bold);
    FSubscribe = new QToolButton(this);
    FSubscribe->setObjectName(QStringLiteral("SubscribeButton"));
    FSubscribe->setText(QStringLiteral("+ Подписаться"));
    FSubscribe->setToolTip(QStringLiteral("Подписаться"));
    FSubscribe->setAutoRaise(true);
    FUnsubscribe = new QToolButton(this);
    FUnsubscribe->setObjectName(QStringLiteral("UnsubscribeButton"));
    FUnsubscribe->setText(QStringLiteral("✓ Отписаться"));
    FUnsubscribe->setToolTip(QStringLiteral("Отписаться"));
    FUnsubscribe->setAutoRaise(true);
    layout->addWidget(FBack);
    layout->addWidget(FHome);
    layout->addWidget(FCaption, 1);
    layout->addWidget(FSubscribe);
    layout->addWidget(FUnsubscribe);

    FHold.setSingleShot(true);
    FHold.setInterval(HoldMs);
    // The timer fires only if the button is still down after HoldMs. The history then opens, and
    // FHeld stops the release from also going back.
    connect(&FHold, &QTimer::timeout, this, [this] {
        FHeld = true;
        ShowHistory();
    });
    connect(FBack, &QToolButton::pressed, this, [this] {
        FHeld = false;
        FHold.start();
    });
    connect(FBack, &QToolButton::released, this, [this] {
        FHold.stop();
        // A press shorter than HoldMs stops the timer before it fires and counts as a plain click,
        // which goes back one card.
        if (!FHeld && FCards)
            FCards->Back();
        FHeld = false;
    });
    connect(FHome, &QToolButton::clicked, this, [this] {
        // HomeClicked is emitted even when the model is gone, so the owner can still leave the
        // card view.
        if (FCards)
            FCards->Home();
        emit HomeClicked();
    });
    connect(FSubscribe, &QToolButton::clicked, this, [this] {
        if (FCards)
            FCards->Subscribe();
    });
    // Unsubscribing only emits a signal; unlike subscribing, the model is not called here, so the
    // receiver handles it.
    connect(FUnsubscribe, &QToolButton::clicked, this, &TCardNavigation::UnsubscribeClicked);
    connect(cards, &TArtistCards::Changed, this, &TCardNavigation::Sync);
    Sync();
}

void TCardNavigation::ShowHistory()
{
    if (!FCards)
        return;
    QMenu menu(this);
    const QStringList history = FCards->History();
    for (int i = 0; i < history.size(); ++i) {
        QAction *action = menu.addAction(history[i]);
        // Each action captures its index in the history list at the time the menu is built, which
        // is what ChooseHistory receives.
        connect(action, &QAction::triggered, this, [this, i] {
            if (FCards)
                FCards->ChooseHistory(i);
        });
    }
    // An empty history opens no menu, so a long press then does nothing.
    if (!menu.isEmpty())
        menu.exec(FBack->mapToGlobal(QPoint(0, FBack->height())));
}

void TCardNavigation::Sync()
{
    // The whole bar hides when no card is open.
    const bool open = FCards && FCards->Top();
    setVisible(open);
    FHome->setVisible(open);
    FCaption->setText(FCards ? FCards->Caption() : QString());
    const QString back = FCards ? FCards->BackName() : QString();
    FBack->setText(QStringLiteral("‹ Исполнитель ") + back);
    // Without a previous artist's name, the back button hides even while a card is open.
    FBack->setVisible(open && !back.isEmpty());
    const int mode = FCards ? FCards->SubscribeMode() : 0;
    // Mode 1 shows only Subscribe, mode 2 only Unsubscribe, and any other value (0 without a
    // model) shows neither.
    FSubscribe->setVisible(mode == 1);
    FUnsubscribe->setVisible(mode == 2);
}
