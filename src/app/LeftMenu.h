#pragma once

#include "app/AboutInfo.h"
#include "app/LeftMenuState.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QStackedWidget;
class TDimOverlay;
class TIconButton;
class TSlideMotion;

// The left menu: 250 pixels wide and as high as the window, it slides in from the left edge over the
// dimmed window. Its title row ("Tunelark", the close icon), the entries, and the about panel that
// takes their place. It shows its state and forwards clicks; a press on the dimmed window closes it.
class TTLMenu : public QWidget {
    Q_OBJECT
public:
    static constexpr int MenuWidth = 250;
    static constexpr int TitleHeight = 50;
    static constexpr int EntryHeight = 44;

    // parent: the window's client area, which the menu covers from its left edge.
    TTLMenu(TLeftMenuState *state, const TAboutInfo &about, QWidget *parent);

    QAbstractButton *EntryButton(TLeftMenuState::TEntry entry) const { return FEntries.value(entry); }
    TIconButton *CloseButton() const { return FClose; }
    TIconButton *AboutBackButton() const { return FAboutBack; }
    QWidget *AboutPage() const { return FAboutPage; }
    QLabel *VersionLabel() const { return FVersion; }
    QLabel *SiteLink() const { return FSite; }
    QLabel *SocialLink() const { return FSocial; }
    QLineEdit *EmailField() const { return FEmail; }
    TDimOverlay *Dim() const { return FDim; }
    // Ends a running slide at its target at once (tests).
    void FinishSlide();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void Slide(bool in);
    QWidget *CreateEntries();
    QWidget *CreateAbout(const TAboutInfo &about);

    QPointer<TLeftMenuState> FState;
    TDimOverlay *FDim = nullptr;
    TSlideMotion *FSlide = nullptr;
    TIconButton *FClose = nullptr;
    QStackedWidget *FPages = nullptr;
    QWidget *FEntriesPage = nullptr;
    QList<QAbstractButton *> FEntries;
    QWidget *FAboutPage = nullptr;
    TIconButton *FAboutBack = nullptr;
    QLabel *FVersion = nullptr;
    QLabel *FSite = nullptr;
    QLabel *FSocial = nullptr;
    QLineEdit *FEmail = nullptr;
};
