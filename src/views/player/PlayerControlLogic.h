#pragma once

#include <QRect>
#include <QString>

// The compact player control's rules apart from drawing: where its parts lie for a width, which
// volume picture shows, and what a click on one of its bars means.
class TPlayerControlLogic {
public:
    static constexpr int Height = 50;
    static constexpr int ButtonSide = 36;
    static constexpr int IconSide = 24;
    static constexpr int VolumeBarWidth = 96;
    static constexpr int VolumeBarHeight = 17;
    static constexpr int MiddleMin = 370;
    static constexpr int MiddleMax = 550;
    // Prev, play or pause, next, shuffle.
    static constexpr int ButtonsWidth = 4 * ButtonSide + 16;
    static constexpr int VolumeWidth = ButtonSide + VolumeBarWidth;

    struct TLayout {
        QRect Buttons, Middle, Volume; // the three panels
        QRect Prev, Play, Next, Shuffle;
        QRect Title, PlaylistOpen, TimePassed, Navigate, TimeRemain;
        QRect VolMute, Vol;
    };

    // The middle panel: the width less the buttons, the volume and 150 pixels, kept within 370..550.
    static int MiddleWidth(int controlWidth, int buttonsWidth = ButtonsWidth, int volumeWidth = VolumeWidth);
    // The middle panel centred, the buttons at the left, the volume centred in the space to the
    // middle's right.
    static TLayout Layout(int controlWidth);

    // 0 "vol0", 1..34 "vol1", 35..68 "vol2", 69..100 "vol3"; above 100 counts as 100.
    static QString VolumeIcon(int volume);
    // Where a bar's fill ends for a percentage (above 100 counts as 100).
    static int FillEnd(int barWidth, int percent);
    // A click on the progress bar: the second of the track under x, rounded.
    static int SeekSeconds(int x, int barWidth, int trackLength);
    // A click or drag on the volume bar: 0..100 for x, x held within the bar.
    static int VolumeAt(int x, int barWidth);
};
