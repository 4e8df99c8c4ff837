#pragma once

#include <QPoint>

class TPlayerFrame;

// The full-screen window's rules apart from drawing: when its header and the mouse cursor show, how
// often it looks again, and when the screen has to stay on.
class TFullScreenState {
public:
    static constexpr int ShownInterval = 3000;  // the header stays at least this long after a move
    static constexpr int HiddenInterval = 100;  // while hidden, a move shows it this quickly
    static constexpr int PowerInterval = 30000;

    struct TTick {
        bool HeaderShown = true;
        bool CursorShown = true;
        bool CloseQueue = false;
        int Interval = ShownInterval;
    };

    explicit TFullScreenState(const QPoint &mouse) : FLastMouse(mouse) {}

    // One look: the mouse moved since the last one, or rests over the header or the open queue, and
    // everything shows for another 3 seconds; otherwise the header, the queue and the cursor go and
    // the next look comes soon.
    TTick Tick(const QPoint &mouse, bool overHeader, bool overQueue);

    // A picture plays: the screen saver has to keep away.
    static bool KeepScreenOn(const TPlayerFrame &player);

private:
    QPoint FLastMouse;
};
