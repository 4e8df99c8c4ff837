/*
 * Decides, one sample at a time, whether the full-screen header and cursor stay, and whether a
 * playing, visible picture must keep the screen on.
 */
#include "views/player/FullScreenState.h"

#include "player/PlayerFrame.h"

TFullScreenState::TTick TFullScreenState::Tick(const QPoint &mouse, bool overHeader, bool overQueue)
{
    TTick tick;
    const bool moved = mouse != FLastMouse;
    // Every sample is stored, so the next tick compares against this one.
    FLastMouse = mouse;
    if (moved || overHeader || overQueue)
        return tick;
    tick.HeaderShown = false;
    tick.CursorShown = false;
    tick.CloseQueue = true;
    tick.Interval = HiddenInterval;
    return tick;
}

bool TFullScreenState::KeepScreenOn(const TPlayerFrame &player)
{
    return player.CurrentTrack() && player.CurrentTrackStatus() == tsPlay && player.Display().PictureShown;
}
