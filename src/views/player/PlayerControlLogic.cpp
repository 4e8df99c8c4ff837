/*
 * Computes the compact control's geometry and the pure mappings behind its bars and volume icon.
 * Layout places three panels for a given width: fixed buttons at the left, a middle panel clamped
 * to 370..550 and centred, and the volume centred in the space to the middle's right. The bar
 * helpers turn pixels into seconds or a volume, and a percentage into a fill end.
 */
#include "views/player/PlayerControlLogic.h"

#include <cmath>

int TPlayerControlLogic::MiddleWidth(int controlWidth, int buttonsWidth, int volumeWidth)
{
    // Example: 1000 pixels less 160 + 132 + 150 gives 558, which is clamped down to 550.
    return qBound(MiddleMin, controlWidth - (buttonsWidth + volumeWidth + 150), MiddleMax);
}

TPlayerControlLogic::TLayout TPlayerControlLogic::Layout(int controlWidth)
{
    // For a width of 1000: middle 550 at x 225, title x 253 and 494 wide, progress bar x 279 and
    // 442 wide, free space 225, volume at x 821.
    TLayout l;
    const int middle = MiddleWidth(controlWidth);
    // Buttons are centred vertically: (50 - 36) / 2 = 7.
    const int top = (Height - ButtonSide) / 2;
    l.Buttons = QRect(8, 0, ButtonsWidth - 8, Height);
    l.Prev = QRect(l.Buttons.left(), top, ButtonSide, ButtonSide);
    l.Play = l.Prev.translated(ButtonSide, 0);
    l.Next = l.Play.translated(ButtonSide, 0);
    l.Shuffle = l.Next.translated(ButtonSide, 0);

    // Centred, but never over the buttons.
    l.Middle = QRect(qMax(ButtonsWidth, (controlWidth - middle) / 2), 0, middle, Height);
    // The queue button sits in the middle panel's top right corner; the title keeps 28 pixels
    // clear on each side.
    l.PlaylistOpen = QRect(l.Middle.right() + 1 - 28, 2, 28, 24);
    l.Title = QRect(l.Middle.left() + 28, 4, middle - 56, 20);
    l.TimePassed = QRect(l.Middle.left(), 28, 50, 16);
    l.TimeRemain = QRect(l.Middle.right() + 1 - 50, 28, 50, 16);
    l.Navigate = QRect(l.TimePassed.right() + 1 + 4, 29, middle - 2 * 50 - 8, 14);

    // When the middle reaches the right edge the space is zero and the volume starts just after
    // the middle.
    const int space = qMax(0, controlWidth - (l.Middle.right() + 1));
    const int left = l.Middle.right() + 1 + qMax(0, (space - VolumeWidth) / 2);
    l.Volume = QRect(left, 0, VolumeWidth, Height);
    l.VolMute = QRect(left, top, ButtonSide, ButtonSide);
    l.Vol = QRect(l.VolMute.right() + 1, (Height - VolumeBarHeight) / 2, VolumeBarWidth, VolumeBarHeight);
    return l;
}

QString TPlayerControlLogic::VolumeIcon(int volume)
{
    const int v = qBound(0, volume, 100);
    if (v == 0)
        return QStringLiteral("vol0");
    if (v <= 34)
        return QStringLiteral("vol1");
    if (v <= 68)
        return QStringLiteral("vol2");
    return QStringLiteral("vol3");
}

int TPlayerControlLogic::FillEnd(int barWidth, int percent)
{
    // Integer division rounds down: a 300-pixel bar at 50% fills to 150, and at 33% to 99.
    return barWidth * qBound(0, percent, 100) / 100;
}

int TPlayerControlLogic::SeekSeconds(int x, int barWidth, int trackLength)
{
    // A bar of zero width, for example before its first layout, seeks to 0 instead of dividing by
    // zero.
    if (barWidth <= 0)
        return 0;
    // Example: x 100 on a 400-pixel bar of a 240-second track gives 60.
    return int(std::lround(double(trackLength) * x / barWidth));
}

int TPlayerControlLogic::VolumeAt(int x, int barWidth)
{
    if (barWidth <= 0)
        return 0;
    // x is held within the bar, so dragging past either end gives 0 or 100; x 48 on the 96-pixel
    // bar gives 50.
    return int(std::lround(100.0 * qBound(0, x, barWidth) / barWidth));
}
