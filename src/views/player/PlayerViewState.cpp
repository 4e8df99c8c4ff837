/*
 * A small state machine for where the player is shown. Every setter emits its signal only on a
 * real change. Full screen forces the panel closed on entry and the queue closed on exit. The
 * queue can never be open outside full screen.
 */
#include "views/player/PlayerViewState.h"

void TPlayerViewState::SetPanelOpen(bool open)
{
    if (open == FPanelOpen)
        return;
    FPanelOpen = open;
    emit PanelOpenChanged(open);
}

void TPlayerViewState::SetFullScreen(bool on)
{
    if (on == FFullScreen)
        return;
    // The panel gives way to the full screen and comes back after it.
    if (on)
        SetPanelOpen(false);
    else
        SetQueueOpen(false);
    FFullScreen = on;
    emit FullScreenChanged(on);
    if (!on)
        SetPanelOpen(true);
}

void TPlayerViewState::SetQueueOpen(bool open)
{
    // A request to open the queue outside full screen becomes a request to close it.
    open = open && FFullScreen;
    if (open == FQueueOpen)
        return;
    FQueueOpen = open;
    emit QueueOpenChanged(open);
}

void TPlayerViewState::PlaylistOpenClick()
{
    if (FFullScreen)
        SetQueueOpen(!FQueueOpen);
    else
        SetPanelOpen(!FPanelOpen);
}

bool TPlayerViewState::Escape()
{
    // Full screen is left first; only outside full screen does Escape close the panel.
    if (FFullScreen) {
        SetFullScreen(false);
        return true;
    }
    if (FPanelOpen) {
        SetPanelOpen(false);
        return true;
    }
    return false;
}
