/*
 * Pure layout and scroll arithmetic for the player panel, kept apart from any widget so it can be
 * computed and tested on plain numbers. Each function takes sizes or scroll values and returns a
 * width, a list of positions or a rectangle, with no shared state. ScrollHandle and ScrollValueAt
 * are inverses of each other and together drive the thin scroll bar. WheelTarget snaps wheel
 * scrolling to RowHeight steps.
 */
#include "views/player/PlayerPanelLogic.h"

#include <cmath>

int TPlayerPanelLogic::PanelWidth(int windowWidth)
{
    // Example: a window 1000 wide gives 380, one 800 wide gives 304 and is raised to 370, and one
    // 1400 wide gives 532 and is cut to 470.
    return qBound(370, int(std::lround(windowWidth * 38.0 / 100.0)), 470);
}

QList<int> TPlayerPanelLogic::MenuIconLefts(int barWidth, int count)
{
    QList<int> lefts;
    // No icons gives an empty list, which also keeps the division below away from count + 1 = 1
    // with nothing to place.
    if (count <= 0)
        return lefts;
    // Example: a bar 200 wide with 3 icons gives gap = (200 - 72) / 4 = 32, so the lefts are 32,
    // 88 and 144, leaving 32 free after the last icon.
    const double gap = double(barWidth - MenuIconWidth * count) / (count + 1);
    for (int i = 0; i < count; ++i)
        lefts << int(std::lround(gap + i * (gap + MenuIconWidth)));
    return lefts;
}

int TPlayerPanelLogic::PictureHeight(int width)
{
    // 0.5625 is 9/16, so a width of 400 gives 225.
    return int(std::lround(width * 0.5625));
}

QRect TPlayerPanelLogic::CoverFrame(const QSize &area, const QSize &picture)
{
    const int height = qMax(0, area.height() - 50);
    // An empty picture also has no height to divide by below, and an area 50 high or less leaves
    // no room, so both give an empty rectangle.
    if (picture.isEmpty() || height == 0)
        return {};
    // Example: an area of 400x300 and a square picture give height 250 and width 250, so the frame
    // is (75, 25, 250, 250).
    const int width = int(std::lround(double(height) * picture.width() / picture.height()));
    return QRect((area.width() - width) / 2, (area.height() - height) / 2, width, height);
}

QRect TPlayerPanelLogic::BackgroundCrop(const QSize &picture)
{
    if (picture.isEmpty())
        return {};
    int width = picture.width();
    // Example: 1920x1200 fits a full-width 16:9 strip of 1080, giving (0, 60, 1920, 1080);
    // 1000x500 would need 563 rows, so the height becomes 500, the width 889 and the crop (55, 0,
    // 889, 500).
    int height = int(std::lround(width * 9.0 / 16.0));
    if (height > picture.height()) {
        height = picture.height();
        width = int(std::lround(height * 16.0 / 9.0));
    }
    return QRect((picture.width() - width) / 2, (picture.height() - height) / 2, width, height);
}

QRect TPlayerPanelLogic::ScrollHandle(int trackHeight, int value, int maximum, int page)
{
    // Nothing to scroll, no track or no page gives an empty handle, which the thin bar then paints
    // as nothing.
    if (maximum <= 0 || trackHeight <= 0 || page <= 0)
        return {};
    const int total = maximum + page;
    // The handle takes the share of the track that the page takes of the whole content, but never
    // less than 20 pixels. Example: track 200, maximum 300, page 100 gives total 400 and a handle
    // of 50.
    const int handle = qMax(20, int(std::lround(double(trackHeight) * page / total)));
    const int room = qMax(0, trackHeight - handle);
    // The value is clamped to 0..maximum and maps linearly onto the free room. In the example
    // above, room is 150 and value 150 gives top 75.
    const int top = int(std::lround(double(room) * qBound(0, value, maximum) / maximum));
    return QRect(0, top, ScrollBarWidth, qMin(handle, trackHeight));
}

int TPlayerPanelLogic::ScrollValueAt(int handleTop, int trackHeight, int maximum, int page)
{
    // The handle's height does not depend on the value, so it is measured at value 0 and then the
    // top is mapped back linearly. Example: top 75 with room 150 and maximum 300 gives 150, which
    // inverts ScrollHandle.
    const QRect handle = ScrollHandle(trackHeight, 0, maximum, page);
    const int room = trackHeight - handle.height();
    // An empty handle or a handle filling the whole track leaves no position to map, so the value
    // is 0.
    if (handle.isEmpty() || room <= 0)
        return 0;
    return qBound(0, int(std::lround(double(maximum) * handleTop / room)), maximum);
}

int TPlayerPanelLogic::WheelTarget(int value, int rowsDown, int maximum)
{
    // From the row edge behind the movement: a row part way in view counts as the first step.
    const int edge = rowsDown >= 0 ? value / RowHeight : (value + RowHeight - 1) / RowHeight;
    // Example: value 100 with rowsDown 1 takes edge 2 and lands on 120; with rowsDown -1 it takes
    // edge 3 and lands on 80. The result is clamped to 0..maximum, with a negative maximum treated
    // as 0.
    return qBound(0, (edge + rowsDown) * RowHeight, qMax(0, maximum));
}
