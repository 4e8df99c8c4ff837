#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;
class TPlayerFrame;
class TPlayerViewState;

// The player's keys in a window: Space plays or pauses, Escape leaves full screen or closes the open
// panel, and the keyboard's media keys, where the desktop hands them to the window.
class TPlayerShortcuts : public QObject {
    Q_OBJECT
public:
    TPlayerShortcuts(QWidget *window, TPlayerFrame *player, TPlayerViewState *state);

    // Asked first on Escape: true when it closed something of the window's own (a side panel).
    std::function<bool()> BeforeEscape;

private:
    QPointer<TPlayerFrame> FPlayer;
    QPointer<TPlayerViewState> FState;
};
