/*
 * Binds window-wide keyboard shortcuts to actions on the player or the view state. Space and the
 * media play/pause key both toggle playback, the other media keys play, pause, stop or step
 * through tracks, and Escape goes to the view state. Each action does nothing while its target
 * pointer is null.
 */
#include "views/PlayerShortcuts.h"

#include "player/PlayerFrame.h"
#include "views/PlayerViewState.h"

#include <QShortcut>
#include <QWidget>

TPlayerShortcuts::TPlayerShortcuts(QWidget *window, TPlayerFrame *player, TPlayerViewState *state)
    : QObject(window), FPlayer(player), FState(state)
{
    // Each shortcut is created on the window, which owns it and scopes it to that window.
    // Connecting with this as the context drops the action once this object is destroyed.
    const auto key = [&](QKeySequence sequence, std::function<void()> action) {
        auto *shortcut = new QShortcut(sequence, window);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    // A text field takes its own Space (the shortcut then does not fire).
    key(Qt::Key_Space, [this] {
        if (FPlayer)
            FPlayer->PressPlayPause();
    });
    key(Qt::Key_Escape, [this] {
        if (FState)
            FState->Escape();
    });
    key(Qt::Key_MediaTogglePlayPause, [this] {
        if (FPlayer)
            FPlayer->PressPlayPause();
    });
    key(Qt::Key_MediaPlay, [this] {
        if (FPlayer)
            FPlayer->Play();
    });
    key(Qt::Key_MediaPause, [this] {
        if (FPlayer)
            FPlayer->Pause();
    });
    key(Qt::Key_MediaStop, [this] {
        if (FPlayer)
            FPlayer->Stop();
    });
    key(Qt::Key_MediaNext, [this] {
        if (FPlayer)
            FPlayer->Next();
    });
    key(Qt::Key_MediaPrevious, [this] {
        if (FPlayer)
            FPlayer->Previous();
    });
}
