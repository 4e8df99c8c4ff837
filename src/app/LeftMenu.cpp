/*
 * Builds the sliding left menu: a title row with a close button, and a stacked widget holding the
 * entry list and the about page. The widget keeps no menu logic of its own. Clicks go to
 * TLeftMenuState, and that object's OpenChanged and AboutChanged signals drive Slide and the page
 * switch. A TDimOverlay on the parent catches presses outside the menu and closes it. TSlideMotion
 * animates the widget's x between -MenuWidth and 0. When a close animation ends, the menu hides
 * and resets to the entry list.
 */
#include "app/LeftMenu.h"

#include "app/ProgramIcon.h"

#include "views/common/DimOverlay.h"
#include "views/common/IconButton.h"
#include "views/common/PlayerIcons.h"
#include "views/common/SlideMotion.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Colours for the menu body, the darker title strip and the one-pixel right edge drawn in
// paintEvent.
const QColor MenuBackground(0x23, 0x23, 0x23);
const QColor TitleBackground(0x1D, 0x1D, 0x1D);
const QColor Separator(0x33, 0x33, 0x33);
const QColor EntryText(0xE6, 0xE6, 0xE6);

// One entry of the menu: its picture and caption, lighter under the mouse.
class TMenuEntry : public QAbstractButton {
public:
    TMenuEntry(const QString &icon, const QString &caption, QWidget *parent) : QAbstractButton(parent), FIcon(icon)
    {
        setText(caption);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setFixedHeight(TTLMenu::EntryHeight);
        // Hover events make the entry repaint when the mouse enters or leaves, so the underMouse
        // highlight appears and disappears.
        setAttribute(Qt::WA_Hover);
    }

protected:
    // The hover and press fills stack, so a pressed entry under the mouse gets both translucent
    // layers.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (underMouse())
            painter.fillRect(rect(), QColor(255, 255, 255, 16));
        if (isDown())
            painter.fillRect(rect(), QColor(255, 255, 255, 10));
        // The 22-pixel icon sits 20 pixels from the left and is centred vertically. In a 44-pixel
        // entry its top is (44 - 22) / 2 = 11. The caption's rectangle starts at x 58, to the
        // right of the icon.
        painter.drawPixmap(20, (height() - 22) / 2, TPlayerIcons::Get(FIcon, 22, devicePixelRatioF()));
        QFont font = painter.font();
        font.setPixelSize(14);
        painter.setFont(font);
        painter.setPen(EntryText);
        painter.drawText(rect().adjusted(58, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    QString FIcon;
};

// Maps each entry to its icon name. meSettings, and any value without its own case, falls to the
// default "settings".
QString EntryIcon(TLeftMenuState::TEntry entry)
{
    switch (entry) {
    case TLeftMenuState::meRemoteControl:
        return QStringLiteral("remote");
    case TLeftMenuState::meSources:
        return QStringLiteral("sources");
    case TLeftMenuState::meAbout:
        return QStringLiteral("about");
    case TLeftMenuState::meUpdates:
        return QStringLiteral("update");
    default:
        return QStringLiteral("settings");
    }
}

// Builds a label with a pixel-sized font and sets its colour through the palette's WindowText
// role, not a style sheet.
QLabel *Text(const QString &text, int pixelSize, const QColor &colour, QWidget *parent, bool bold = false)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// The address opens in the browser; it reads without its scheme, which the panel has no room for.
QLabel *Link(const QString &address, QWidget *parent)
{
    QLabel *label = Text(QString(), 13, EntryText, parent);
    QString shown = address;
    // Removes a leading lowercase scheme with its "://", then one trailing slash, from the shown
    // text only. The href keeps the full address.
    shown.remove(QRegularExpression(QStringLiteral("^[a-z]+://")));
    if (shown.endsWith(u'/'))
        shown.chop(1);
    // Both the target and the shown text are HTML-escaped before they go into the anchor markup.
    label->setText(QStringLiteral("<a style=\"color:#3d9fe8; text-decoration:none\" href=\"%1\">%2</a>")
                       .arg(address.toHtmlEscaped(), shown.toHtmlEscaped()));
    label->setTextFormat(Qt::RichText);
    label->setOpenExternalLinks(true);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    label->setWordWrap(true);
    // An empty address hides the label instead of showing an empty link.
    label->setVisible(!address.isEmpty());
    return label;
}

} // namespace

TTLMenu::TTLMenu(TLeftMenuState *state, const TAboutInfo &about, QWidget *parent) : QWidget(parent), FState(state)
{
    setObjectName(QStringLiteral("TLMenu"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The dim overlay is a child of the parent, not of the menu, so it can cover the whole client
    // area behind the menu.
    FDim = new TDimOverlay(parent);
    FDim->setObjectName(QStringLiteral("MenuDim"));
    connect(FDim, &TDimOverlay::Pressed, state, &TLeftMenuState::Close);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *title = new QWidget(this);
    title->setFixedHeight(TitleHeight);
    auto *titleLayout = new QHBoxLayout(title);
    titleLayout->setContentsMargins(20, 0, 7, 0);
    titleLayout->addWidget(Text(QStringLiteral("Tunelark"), 17, Qt::white, title, true), 1);
    FClose = new TIconButton(QStringLiteral("close"), QStringLiteral("Закрыть"), 20, title);
    FClose->setObjectName(QStringLiteral("MenuClose"));
    FClose->setFixedSize(36, 36);
    titleLayout->addWidget(FClose);
    layout->addWidget(title);
    FPages = new QStackedWidget(this);
    FEntriesPage = CreateEntries();
    FAboutPage = CreateAbout(about);
    FPages->addWidget(FEntriesPage);
    FPages->addWidget(FAboutPage);
    layout->addWidget(FPages, 1);

    FSlide = new TSlideMotion(this);
    // Each animation step moves only the left edge; the menu's top stays at 0.
    connect(FSlide, &TSlideMotion::Moved, this, [this](int x) { move(x, 0); });
    // If the state was opened again before the slide-out ended, the menu stays as it is. Otherwise
    // it hides and goes back to the entry list for its next opening.
    connect(FSlide, &TSlideMotion::Finished, this, [this] {
        if (FState && FState->Open())
            return;
        hide();
        FPages->setCurrentWidget(FEntriesPage);
    });
    connect(FClose, &TIconButton::clicked, state, &TLeftMenuState::Close);
    connect(state, &TLeftMenuState::OpenChanged, this, &TTLMenu::Slide);
    // Close clears FOpen before it clears the about flag. So when AboutChanged(false) arrives
    // during a close, Open() is already false and the about page stays in view through the
    // slide-out. The Finished handler then restores the entry list.
    connect(state, &TLeftMenuState::AboutChanged, this, [this](bool shown) {
        // A closing menu keeps its page until it is out of sight.
        if (shown || (FState && FState->Open()))
            FPages->setCurrentWidget(shown ? FAboutPage : FEntriesPage);
    });
    // The menu starts hidden; if the state is already open, it slides in at once.
    hide();
    if (state->Open())
        Slide(true);
}

QWidget *TTLMenu::CreateEntries()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(0);
    // One button per enum value below meCount, in enum order, so FEntries indexes match TEntry
    // values, which EntryButton relies on.
    for (int i = 0; i < TLeftMenuState::meCount; ++i) {
        const auto entry = TLeftMenuState::TEntry(i);
        auto *button = new TMenuEntry(EntryIcon(entry), TLeftMenuState::Caption(entry), page);
        button->setObjectName(QStringLiteral("MenuEntry%1").arg(i));
        // FState is a QPointer, so clicks after the state object is gone do nothing.
        connect(button, &QAbstractButton::clicked, this, [this, entry] {
            if (FState)
                FState->Choose(entry);
        });
        FEntries << button;
        layout->addWidget(button);
    }
    layout->addStretch(1);
    return page;
}

// Builds the about page from TAboutInfo: back button and caption, logo, name, version, two links
// and the e-mail field. Empty links and an empty e-mail are hidden.
QWidget *TTLMenu::CreateAbout(const TAboutInfo &about)
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(7, 4, 20, 4);
    FAboutBack = new TIconButton(QStringLiteral("back"), QStringLiteral("Назад"), 22, page);
    FAboutBack->setObjectName(QStringLiteral("AboutBack"));
    FAboutBack->setFixedSize(36, 36);
    connect(FAboutBack, &TIconButton::clicked, this, [this] {
        if (FState)
            FState->BackFromAbout();
    });
    top->addWidget(FAboutBack);
    top->addWidget(Text(TLeftMenuState::Caption(TLeftMenuState::meAbout), 15, Qt::white, page, true), 1);
    layout->addLayout(top);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(22, 18, 20, 20);
    body->setSpacing(10);
    auto *logo = new QLabel(page);
    logo->setPixmap(ProgramIcon().pixmap(64, 64));
    body->addWidget(logo);
    body->addWidget(Text(QStringLiteral("Tunelark"), 20, Qt::white, page, true));
    FVersion = Text(about.VersionText(), 13, QColor(0xB0, 0xB0, 0xB0), page);
    FVersion->setObjectName(QStringLiteral("AboutVersion"));
    body->addWidget(FVersion);
    body->addSpacing(8);
    FSite = Link(about.Site, page);
    FSite->setObjectName(QStringLiteral("AboutSite"));
    body->addWidget(FSite);
    FSocial = Link(about.Social, page);
    FSocial->setObjectName(QStringLiteral("AboutSocial"));
    body->addWidget(FSocial);
    // A read-only line edit, rather than a label, lets the user select and copy the address.
    FEmail = new QLineEdit(about.Email, page);
    FEmail->setObjectName(QStringLiteral("AboutEmail"));
    FEmail->setReadOnly(true);
    FEmail->setVisible(!about.Email.isEmpty());
    FEmail->setStyleSheet(QStringLiteral("QLineEdit { background: #2c2c2c; color: #e6e6e6; border: 1px solid #3a3a3a; border-radius: 4px;"
                                         " padding: 4px 6px; selection-background-color: #0080d7; font-size: 13px; }"));
    body->addWidget(FEmail);
    body->addStretch(1);
    layout->addLayout(body, 1);
    return page;
}

// Sliding in picks the page from the state, covers the parent with the dim, then raises, focuses
// and animates the menu from its current x to 0. Sliding out removes the dim at once and animates
// to -MenuWidth; the menu hides only when Finished arrives.
void TTLMenu::Slide(bool in)
{
    QWidget *host = parentWidget();
    if (in) {
        FPages->setCurrentWidget(FState && FState->AboutShown() ? FAboutPage : FEntriesPage);
        // A hidden menu starts just off the left edge, at x -250. A menu still sliding out is only
        // resized, so the reversal starts from its current x.
        if (isHidden())
            setGeometry(-MenuWidth, 0, MenuWidth, host->height());
        else
            resize(MenuWidth, host->height());
        FDim->ShowOver(host->rect(), nullptr);
        show();
        raise();
        setFocus();
        FSlide->Start(x(), 0);
        return;
    }
    FDim->hide();
    FSlide->Start(x(), -MenuWidth);
}

void TTLMenu::FinishSlide()
{
    FSlide->Finish();
}

void TTLMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The widget is marked opaque, so all of it is painted here: the body, a 50-pixel title strip
    // and a one-pixel separator at the right edge.
    painter.fillRect(rect(), MenuBackground);
    painter.fillRect(QRect(0, 0, width(), TitleHeight), TitleBackground);
    painter.fillRect(QRect(width() - 1, 0, 1, height()), Separator);
}
