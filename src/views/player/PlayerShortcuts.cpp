/*
 * Binds the player's keys to a window: a fixed table of keys, each mapped to a TPlayerFrame member
 * function, plus Escape. Each key gets its own QShortcut on the window. Escape first asks the
 * optional BeforeEscape hook and only then falls back to the view state. The player and state are
 * held through QPointer, so a key pressed after either is gone does nothing.
 */
#include "views/player/PlayerShortcuts.h"

#include "player/PlayerFrame.h"
#include "views/player/PlayerViewState.h"

#include <QShortcut>
#include <QWidget>

TPlayerShortcuts::TPlayerShortcuts(QWidget *window, TPlayerFrame *player, TPlayerViewState *state)
    : QObject(window), FPlayer(player), FState(state)
{
    // A text field takes its own Space (the shortcut then does not fire).
    const std::pair<QKeySequence, void (TPlayerFrame::*)()> keys[] = {
        {Qt::Key_Space, &TPlayerFrame::PressPlayPause},     {Qt::Key_MediaTogglePlayPause, &TPlayerFrame::PressPlayPause},
        {Qt::Key_MediaPlay, &TPlayerFrame::Play},           {Qt::Key_MediaPause, &TPlayerFrame::Pause},
        {Qt::Key_MediaStop, &TPlayerFrame::Stop},           {Qt::Key_MediaNext, &TPlayerFrame::Next},
        {Qt::Key_MediaPrevious, &TPlayerFrame::Previous},
    };
    // The pointer-to-member is copied into each lambda, and the lambda calls it on the player only
    // while the player still exists.
    for (const auto &[sequence, action] : keys)
        connect(new QShortcut(sequence, window), &QShortcut::activated, this, [this, action = action] {
            if (FPlayer)
                (FPlayer->*action)();
        });
    connect(new QShortcut(Qt::Key_Escape, window), &QShortcut::activated, this, [this] {
        // When the window's own hook reports that it closed something, the view state is left
        // untouched, so one press closes one thing.
        if (BeforeEscape && BeforeEscape())
            return;
        if (FState)
            FState->Escape();
    });
}
