#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

class QButtonGroup;
class TArtistCards;
class TCardNavigation;
class TIconButton;
class TMainNavigation;

// One button of the section switch: its caption, white with a blue line under it while its section is
// shown.
class TSectionButton : public QAbstractButton {
    Q_OBJECT
public:
    TSectionButton(const QString &caption, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The navigation bar "Menu" under the header: the section switch in the middle with the section's icon
// ("Источники", "Добавить радио") at the right; while an artist card is open, the card's items over the
// whole bar (home, "Исполнитель", the artist's name, the subscribe icons). It follows the navigation
// state and forwards clicks.
class TNavigationBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int BarHeight = 40;
    static constexpr int SectionButtonWidth = 124;
    static constexpr int IconSide = 36;

    TNavigationBar(TMainNavigation *navigation, TArtistCards *cards, QWidget *parent);

    TCardNavigation *CardNavigation() const { return FCardNavigation; }
    QAbstractButton *SectionButton(int section) const;
    QWidget *SectionSwitch() const { return FSwitch; }
    TIconButton *SourcesIcon() const { return FSources; }
    TIconButton *AddRadioIcon() const { return FAddRadio; }

signals:
    void SourcesClicked();
    void AddRadioClicked();
    void UnsubscribeClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Sync();
    void Arrange();

    QPointer<TMainNavigation> FNavigation;
    QWidget *FSwitch = nullptr;
    QButtonGroup *FButtons = nullptr;
    TIconButton *FSources = nullptr;
    TIconButton *FAddRadio = nullptr;
    TCardNavigation *FCardNavigation = nullptr;
};
