/*
 * Draws the dark navigation bar and keeps it in step with the navigation state. Clicking one of
 * the exclusive section buttons passes its index to TMainNavigation::SetSection. The navigation's
 * Changed signal runs Sync, which checks the matching button and shows the switch and the icons
 * the state asks for. Arrange, run on each resize, centres the switch, puts both icons in one
 * square at the right and lays the card navigation over the whole bar.
 */
#include "app/NavigationBar.h"

#include "app/MainNavigation.h"
#include "views/library/ArtistCardsView.h"
#include "views/common/IconButton.h"

#include <QButtonGroup>
#include <QPainter>

namespace {

const QColor BarBackground(0x26, 0x26, 0x26);
const QColor BarLine(0x14, 0x14, 0x14);
const QColor Accent(0x00, 0x80, 0xD7);

} // namespace

TSectionButton::TSectionButton(const QString &caption, QWidget *parent) : QAbstractButton(parent)
{
    setText(caption);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void TSectionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // WA_Hover, set in the constructor, repaints the button on hover, so an unchecked caption
    // lightens while the mouse is over it.
    const bool lit = isChecked() || underMouse();
    QFont font = painter.font();
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(isChecked() ? QColor(Qt::white) : lit ? QColor(0xDC, 0xDC, 0xDC) : QColor(0x9A, 0x9A, 0x9A));
    painter.drawText(rect().adjusted(0, 0, 0, -2), Qt::AlignCenter, text());
    if (isChecked())
        painter.fillRect(QRect(18, height() - 3, width() - 36, 3), Accent);
}

TNavigationBar::TNavigationBar(TMainNavigation *navigation, TArtistCards *cards, QWidget *parent)
    : QWidget(parent), FNavigation(navigation)
{
    setObjectName(QStringLiteral("Menu"));
    setFixedHeight(BarHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    FSwitch = new QWidget(this);
    FSwitch->setObjectName(QStringLiteral("SectionSwitch"));
    FButtons = new QButtonGroup(this);
    FButtons->setExclusive(true);
    const QStringList captions = TMainNavigation::SectionCaptions();
    for (int i = 0; i < captions.size(); ++i) {
        auto *button = new TSectionButton(captions[i], FSwitch);
        button->setObjectName(QStringLiteral("Section%1").arg(i));
        // Buttons sit side by side without gaps: at 124 px each, the button with index 2 starts at
        // x 248.
        button->setGeometry(i * SectionButtonWidth, 0, SectionButtonWidth, BarHeight);
        FButtons->addButton(button, i);
    }
    FSwitch->resize(captions.size() * SectionButtonWidth, BarHeight);
    // Each button's id in the group is its caption's index, so the clicked id is the section
    // passed on.
    connect(FButtons, &QButtonGroup::idClicked, navigation, &TMainNavigation::SetSection);

    FSources = new TIconButton(QStringLiteral("sources"), QStringLiteral("Источники"), 24, this);
    FSources->setObjectName(QStringLiteral("SourcesIcon"));
    FAddRadio = new TIconButton(QStringLiteral("add_radio"), QStringLiteral("Добавить радио"), 24, this);
    FAddRadio->setObjectName(QStringLiteral("AddRadioItem"));
    connect(FSources, &TIconButton::clicked, this, &TNavigationBar::SourcesClicked);
    connect(FAddRadio, &TIconButton::clicked, this, &TNavigationBar::AddRadioClicked);

    FCardNavigation = new TCardNavigation(cards, this);
    connect(FCardNavigation, &TCardNavigation::UnsubscribeClicked, this, &TNavigationBar::UnsubscribeClicked);
    connect(navigation, &TMainNavigation::Changed, this, &TNavigationBar::Sync);
    // Run once here so the bar matches the state before any change is signalled.
    Sync();
}

QAbstractButton *TNavigationBar::SectionButton(int section) const
{
    return FButtons->button(section);
}

void TNavigationBar::Sync()
{
    // The navigation is held through a QPointer, so once it is destroyed the bar stays as it was.
    if (!FNavigation)
        return;
    // For a section without a button nothing is checked anew, and the exclusive group keeps the
    // earlier button checked.
    if (QAbstractButton *button = FButtons->button(FNavigation->Section()))
        button->setChecked(true);
    FSwitch->setVisible(FNavigation->SectionSwitchShown());
    FSources->setVisible(FNavigation->SourcesIconShown());
    FAddRadio->setVisible(FNavigation->AddRadioIconShown());
}

void TNavigationBar::resizeEvent(QResizeEvent *)
{
    Arrange();
}

void TNavigationBar::Arrange()
{
    // The switch keeps the middle of the bar; the section's icon stands at the right end.
    FSwitch->move((width() - FSwitch->width()) / 2, 0);
    // Both icons share this square, which sits 2 px below the top of the 40 px bar because (40 -
    // 36) / 2 is 2.
    const QRect icon(width() - TCardNavigation::Margin - IconSide, (BarHeight - IconSide) / 2, IconSide, IconSide);
    FSources->setGeometry(icon);
    FAddRadio->setGeometry(icon);
    FCardNavigation->setGeometry(rect());
}

void TNavigationBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), BarBackground);
    painter.fillRect(QRect(0, height() - 1, width(), 1), BarLine);
}
