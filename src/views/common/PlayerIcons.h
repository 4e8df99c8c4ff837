#pragma once

#include <QPixmap>
#include <QString>

// The pictures of the player and the window's bars by name ("play", "vol2", "home", ...), drawn once per
// size and kept.
class TPlayerIcons {
public:
    // A square picture of the given side in device-independent pixels; empty for an unknown name.
    static QPixmap Get(const QString &name, int side, qreal pixelRatio = 1.0);
    static bool Exists(const QString &name);
    // The picture shown for a cover while nothing better is known.
    static QPixmap BlankCover();
};
