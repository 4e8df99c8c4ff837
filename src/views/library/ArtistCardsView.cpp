/*
 * Two views over the artist card stack. TArtistCardsView keeps one card widget per card as a page
 * of a stacked widget: the widget is created on CardCreated, destroyed on CardFreed, and the top
 * card's page is brought forward on every Changed, with the sections page shown when there is no
 * card. TCardNavigation is the bar for the top card: a back label with a press-and-hold history
 * menu, a home button, the caption and the subscribe buttons, refreshed on every Changed. Both
 * hold the model through a QPointer and check it before use.
 */
#include "views/library/ArtistCardsView.h"

#include "views/library/ArtistCardWidget.h"
#include "views/common/IconButton.h"
#include "views/common/PlayerIcons.h"

#include <QLabel>
#include <algorithm>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>

TArtistCardsView::TArtistCardsView(TArtistCards *cards, QWidget *sections, QWidget *parent)
    : QStackedWidget(parent), FCards(cards), FSections(sections)
{
    // The sections page is added first, so it is there before any card widget exists.
    addWidget(sections);
    connect(cards, &TArtistCards::CardCreated, this, [this](TArtistCardFrame *card) {
        auto *widget = new TArtistCardWidget(card, this);
        connect(widget, &TArtistCardWidget::ChangeRegion, this, &TArtistCardsView::ChangeRegion);
        FWidgets.insert(card, widget);
        addWidget(widget);
    });
    connect(cards, &TArtistCards::CardFreed, this, [this](TArtistCardFrame *card) {
        // take() removes the map entry as well, so no entry is left for the freed card. The widget
        // leaves the stack before it is deleted.
        if (TArtistCardWidget *widget = FWidgets.take(card)) {
            removeWidget(widget);
            delete widget;
        }
    });
    connect(cards, &TArtistCards::Changed, this, &TArtistCardsView::Sync);
    // Shows the right page for the stack's state at construction time.
    Sync();
}

TArtistCardWidget *TArtistCardsView::TopWidget() const
{
    // Returns null when the model is gone, when no card is open, or when the top card has no
    // widget in the map.
    return FCards && FCards->Top() ? FWidgets.value(FCards->Top()) : nullptr;
}

void TArtistCardsView::Sync()
{
    if (TArtistCardWidget *top = TopWidget()) {
        setCurrentWidget(top);
        // Focus goes to the card's scroll area, so keyboard scrolling acts on the card now shown.
        top->ScrollArea()->setFocus();
    } else {
        setCurrentWidget(FSections);
    }
}

TCardNavigation::TCardNavigation(TArtistCards *cards, QWidget *parent) : QWidget(parent), FCards(cards)
{
    setObjectName(QStringLiteral("CardNavigation"));
    FBack = new QToolButton(this);
    FBack->setObjectName(QStringLiteral("ArtistBack"));
    FBack->setToolTip(QStringLiteral("Вернутся к этому артисту. Удерживайте, чтобы посмотреть историю"));
    FBack->setAccessibleName(QStringLiteral("Исполнитель"));
    FBack->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FBack->setIcon(QIcon(TPlayerIcons::Get(QStringLiteral("back"), 18, devicePixelRatioF())));
    FBack->setIconSize(QSize(18, 18));
    FBack->setCursor(Qt::PointingHandCursor);
    FBack->setFocusPolicy(Qt::NoFocus);
    FBack->setStyleSheet(QStringLiteral("QToolButton { color: #bdbdbd; background: transparent; border: none; border-radius: 4px;"
                                        " padding: 0 8px 0 2px; font-size: 13px; }"
                                        "QToolButton:hover { color: white; background: rgba(255, 255, 255, 18); }"));
    FHome = new TIconButton(QStringLiteral("home"), QStringLiteral("Домой"), 24, this);
    FHome->setObjectName(QStringLiteral("HomeButton"));
    FCaption = new QLabel(this);
    FCaption->setObjectName(QStringLiteral("ArtistCaption"));
    FCaption->setAlignment(Qt::AlignCenter);
    QFont bold = FCaption->font();
    bold.setBold(true);
    bold.setPixelSize(15);
    bold.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    FCaption->setFont(bold);
    QPalette light = FCaption->palette();
    light.setColor(QPalette::WindowText, QColor(0xF0, 0xF0, 0xF0));
    FCaption->setPalette(light);
    FSubscribe = new TIconButton(QStringLiteral("subscribe"), QStringLiteral("Подписаться"), 24, this);
    FSubscribe->setObjectName(QStringLiteral("SubscribeButton"));
    FUnsubscribe = new TIconButton(QStringLiteral("unsubscribe"), QStringLiteral("Отписаться"), 24, this);
    FUnsubscribe->setObjectName(QStringLiteral("UnsubscribeButton"));

    // Pressing starts the timer. If it fires before release, the history menu opens and FHeld
    // makes the release skip Back. A click shorter than HoldMs stops the timer on release and goes
    // back.
    FHold.setSingleShot(true);
    FHold.setInterval(HoldMs);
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
        if (!FHeld && FCards)
            FCards->Back();
        FHeld = false;
    });
    // The stack is cleared before HomeClicked goes out.
    connect(FHome, &TIconButton::clicked, this, [this] {
        if (FCards)
            FCards->Home();
        emit HomeClicked();
    });
    connect(FSubscribe, &TIconButton::clicked, this, [this] {
        if (FCards)
            FCards->Subscribe();
    });
    // Only forwards the click; the stack is not changed here.
    connect(FUnsubscribe, &TIconButton::clicked, this, &TCardNavigation::UnsubscribeClicked);
    connect(cards, &TArtistCards::Changed, this, &TCardNavigation::Sync);
    Sync();
}

// One menu entry per history name. Each action captures its own index for ChooseHistory. An empty
// history shows no menu.
void TCardNavigation::ShowHistory()
{
    if (!FCards)
        return;
    QMenu menu(this);
    menu.setStyleSheet(QStringLiteral("QMenu { background: #2b2b2b; color: #e6e6e6; border: 1px solid #3c3c3c; padding: 4px 0; }"
                                      "QMenu::item { padding: 7px 28px 7px 16px; }"
                                      "QMenu::item:selected { background: #0080d7; color: white; }"));
    const QStringList history = FCards->History();
    for (int i = 0; i < history.size(); ++i) {
        QAction *action = menu.addAction(history[i]);
        connect(action, &QAction::triggered, this, [this, i] {
            if (FCards)
                FCards->ChooseHistory(i);
        });
    }
    if (!menu.isEmpty())
        menu.exec(FBack->mapToGlobal(QPoint(0, FBack->height())));
}

// The whole bar is hidden while no card is open. The back label is hidden when there is no back
// name, and mode 0 hides both subscribe buttons. The full back text is kept for Arrange to
// shorten.
void TCardNavigation::Sync()
{
    const bool open = FCards && FCards->Top();
    setVisible(open);
    FHome->setVisible(open);
    FCaption->setText(FCards ? FCards->Caption() : QString());
    const QString back = FCards ? FCards->BackName() : QString();
    FBackText = QStringLiteral("Исполнитель ") + back;
    FBack->setVisible(open && !back.isEmpty());
    const int mode = FCards ? FCards->SubscribeMode() : 0;
    FSubscribe->setVisible(mode == 1);
    FUnsubscribe->setVisible(mode == 2);
    Arrange();
}

void TCardNavigation::resizeEvent(QResizeEvent *)
{
    Arrange();
}

// For the default size of 600 by 40, the icons sit at top = 2, home at x 8 and the subscribe
// buttons at x 556. The caption is at most 600 − 2 × 52 = 496 wide. A caption with a text advance
// of 200 becomes 208 wide, starting at 196. That leaves the back label 196 − 12 − 48 = 136 px of
// room.
void TCardNavigation::Arrange()
{
    const int w = width();
    const int top = (height() - IconSide) / 2;
    FHome->setGeometry(Margin, top, IconSide, IconSide);
    FSubscribe->setGeometry(w - Margin - IconSide, top, IconSide, IconSide);
    FUnsubscribe->setGeometry(FSubscribe->geometry());
    // The name keeps the middle; the back label takes what is left of it, its name cut if need be.
    const QString caption = FCards ? FCards->Caption() : QString();
    const int side = Margin + IconSide + 8;
    const int captionWidth = std::max(0, std::min(FCaption->fontMetrics().horizontalAdvance(caption) + 8, w - 2 * side));
    const int captionLeft = (w - captionWidth) / 2;
    FCaption->setGeometry(captionLeft, 0, captionWidth, height());
    FCaption->setText(FCaption->fontMetrics().elidedText(caption, Qt::ElideRight, captionWidth));
    const int backLeft = Margin + IconSide + 4;
    const int room = std::max(0, captionLeft - 12 - backLeft);
    FBack->setText(FBackText);
    int backWidth = FBack->sizeHint().width();
    if (backWidth > room) {
        // The text loses as many pixels as the button's size hint exceeds the room. A hint of 180
        // with 136 px of room cuts 44 px from the text's advance.
        const int textRoom = std::max(0, FBack->fontMetrics().horizontalAdvance(FBackText) - (backWidth - room));
        FBack->setText(FBack->fontMetrics().elidedText(FBackText, Qt::ElideRight, textRoom));
        backWidth = room;
    }
    FBack->setGeometry(backLeft, top, backWidth, IconSide);
}
