#pragma once

#include <QSize>

class TDB;

// The main window's size and state as kept in the settings between runs.
struct TMainFormGeometry {
    int Width = 900;
    int Height = 700;
    int State = 0; // 0 normal, 1 minimised, 2 maximised; only 2 is applied at start
    bool Maximized() const { return State == 2; }
};

TMainFormGeometry LoadMainFormGeometry(TDB &db);
// Stores the state; the normal size only when the window is in the normal state, so a maximised or
// minimised window keeps the size it had before.
void StoreMainFormGeometry(TDB &db, int state, QSize normalSize);
