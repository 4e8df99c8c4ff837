#pragma once

#include <QList>
#include <QRect>
#include <QSize>

// The player panel's arithmetic apart from drawing: its width in the window, the spread of the menu
// icons, the height of the cover-or-video area, the cover's frame, the queue's rows and its own thin
// scroll bar.
class TPlayerPanelLogic {
public:
    static constexpr int MenuIconWidth = 24;
    static constexpr int RowHeight = 40;
    static constexpr int RowMargin = 30;  // rows keep this much free at either side
    static constexpr int ScrollBarWidth = 6;

    // round(window width * 38 / 100), within 370..470.
    static int PanelWidth(int windowWidth);
    // The left edges of n icons spread evenly over a bar: gap = (width - 24 n) / (n + 1), icon i at
    // gap + i (gap + 24), rounded.
    static QList<int> MenuIconLefts(int barWidth, int count);
    // The area's picture part is 16:9 of the width, rounded; the bottom bar comes below it.
    static int PictureHeight(int width);
    // The cover's frame in an area: as high as the area less 50, as wide as the picture's aspect
    // asks, centred.
    static QRect CoverFrame(const QSize &area, const QSize &picture);
    // The part of a picture shown as the area's background: the largest 16:9 piece around its centre.
    static QRect BackgroundCrop(const QSize &picture);
    // The thin scroll bar's handle for a scroll range; empty while everything fits.
    static QRect ScrollHandle(int trackHeight, int value, int maximum, int page);
    // The scroll value for a handle dragged to top (the handle's top edge in the track).
    static int ScrollValueAt(int handleTop, int trackHeight, int maximum, int page);
    // The wheel moves one row per notch (rowsDown > 0 further down the queue) and lands on a row's edge.
    static int WheelTarget(int value, int rowsDown, int maximum);
};
