// The arithmetic of the player's widgets.
#include "player/PlayerTestSupport.h"
#include "views/player/FullScreenState.h"
#include "views/player/PlayerControlLogic.h"
#include "views/player/PlayerPanelLogic.h"

#include <gtest/gtest.h>

namespace {

using L = TPlayerControlLogic;

TEST(PlayerControlLogic, TheMiddleKeepsWithinItsBoundsAndIsCentred)
{
    // fixed is the part of the width taken by the buttons and the volume. In these cases the
    // middle is the width less fixed less 150, held between 370 and 550: fixed + 600 gives 450,
    // and 1920 is capped at 550.
    const int fixed = L::ButtonsWidth + L::VolumeWidth;
    struct {
        int Width;
        int Middle;
    } cases[] = {
        {fixed + 519, 370}, // narrower than the buttons and the volume plus 520
        {fixed + 520, 370},
        {fixed + 600, 450},
        {fixed + 700, 550},
        {1920, 550},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(L::MiddleWidth(c.Width), c.Middle) << c.Width;
        const L::TLayout layout = L::Layout(c.Width);
        EXPECT_EQ(layout.Middle.width(), c.Middle);
        // QRect::right() is left + width - 1, so the space right of the middle is Width - right()
        // - 1. A difference of 1 is allowed for an odd leftover.
        EXPECT_LE(std::abs(layout.Middle.left() - (c.Width - layout.Middle.right() - 1)), 1) << "centred at " << c.Width;
        // Even at the narrowest width, the middle never overlaps the buttons.
        EXPECT_GE(layout.Middle.left(), layout.Buttons.right()) << "over the buttons at " << c.Width;
        // The volume sits in the middle of what is right of the middle panel.
        const int before = layout.Volume.left() - layout.Middle.right() - 1;
        const int after = c.Width - layout.Volume.right() - 1;
        EXPECT_LE(std::abs(before - after), 1) << c.Width;
        // The volume bar keeps 96 x 17 at every width.
        EXPECT_EQ(layout.Vol.size(), QSize(96, 17));
    }
}

TEST(PlayerControlLogic, VolumePictures)
{
    // 0 is vol0, 1 to 34 is vol1, 35 to 68 is vol2, and 69 and up is vol3, including values past
    // 100.
    const std::pair<int, const char *> cases[] = {{0, "vol0"},  {1, "vol1"},  {34, "vol1"}, {35, "vol2"},
                                                  {68, "vol2"}, {69, "vol3"}, {100, "vol3"}, {250, "vol3"}};
    for (const auto &[volume, picture] : cases)
        EXPECT_EQ(L::VolumeIcon(volume), picture) << volume;
}

TEST(PlayerControlLogic, ClicksOnTheBars)
{
    // 50 of 200 pixels of a 181-second track is 181 * 50 / 200 = 45.25, truncated to 45. A
    // zero-width bar gives 0 instead of dividing by zero.
    EXPECT_EQ(L::SeekSeconds(50, 200, 181), 45);  // 45.25
    EXPECT_EQ(L::SeekSeconds(0, 200, 181), 0);
    EXPECT_EQ(L::SeekSeconds(10, 0, 181), 0);
    // 48 of 96 pixels is 50 per cent; positions outside the bar clamp to 0 and 100. FillEnd is the
    // reverse: 50 per cent of 96 is 48, and 130 per cent is capped at 96.
    EXPECT_EQ(L::VolumeAt(48, 96), 50);
    EXPECT_EQ(L::VolumeAt(-20, 96), 0) << "a drag past the left end";
    EXPECT_EQ(L::VolumeAt(500, 96), 100) << "a drag past the right end";
    EXPECT_EQ(L::FillEnd(96, 50), 48);
    EXPECT_EQ(L::FillEnd(96, 130), 96);
}

TEST(PlayerPanelLogic, WidthInTheWindow)
{
    // At 1000 and 1100 the panel is 38 per cent of the width (380, 418). At 970 it is held at 370,
    // and at 1300 at 470.
    EXPECT_EQ(TPlayerPanelLogic::PanelWidth(970), 370);
    EXPECT_EQ(TPlayerPanelLogic::PanelWidth(1000), 380);
    EXPECT_EQ(TPlayerPanelLogic::PanelWidth(1100), 418);
    EXPECT_EQ(TPlayerPanelLogic::PanelWidth(1300), 470);
}

TEST(PlayerPanelLogic, MenuIconsAreSpreadEvenly)
{
    // gap = (400 - 120) / 6 = 46.67
    EXPECT_EQ(TPlayerPanelLogic::MenuIconLefts(400, 5), QList<int>({47, 117, 188, 259, 329}));
    // Each left is the gap times (i + 1) plus 24 times i, rounded; the fourth is 186.67 + 72 =
    // 258.67, so 259. A single icon in 370 gets the gap (370 - 24) / 2 = 173. No icons gives an
    // empty list.
    EXPECT_EQ(TPlayerPanelLogic::MenuIconLefts(370, 1), QList<int>({173}));
    EXPECT_TRUE(TPlayerPanelLogic::MenuIconLefts(370, 0).isEmpty());
}

TEST(PlayerPanelLogic, CoverAndBackground)
{
    // The height is 9/16 of the width, truncated: 400 gives 225.
    EXPECT_EQ(TPlayerPanelLogic::PictureHeight(400), 225);
    EXPECT_EQ(TPlayerPanelLogic::PictureHeight(370), 208); // 208.125
    // A square cover in a 400 x 250 area: 200 high, centred.
    EXPECT_EQ(TPlayerPanelLogic::CoverFrame(QSize(400, 250), QSize(600, 600)), QRect(100, 25, 200, 200));
    // A cover wider than the area's shape fills the width and is centred vertically: (250 - 200) /
    // 2 = 25. The square one is scaled to 200 high and centred across: (400 - 200) / 2 = 100.
    EXPECT_EQ(TPlayerPanelLogic::CoverFrame(QSize(400, 250), QSize(400, 200)), QRect(0, 25, 400, 200));
    // The background's 16:9 piece around the centre.
    EXPECT_EQ(TPlayerPanelLogic::BackgroundCrop(QSize(160, 160)), QRect(0, 35, 160, 90));
    // The crop is the largest 16:9 piece that fits. From 160 x 160 that is 160 x 90 at (160 - 90)
    // / 2 = 35; from 320 x 90 it is 160 x 90 at x 80.
    EXPECT_EQ(TPlayerPanelLogic::BackgroundCrop(QSize(320, 90)), QRect(80, 0, 160, 90));
}

TEST(PlayerPanelLogic, TheQueuesWheelLandsOnRowEdges)
{
    // Rows are 40 pixels. From an edge one step moves a whole row; from 50, mid-row, it goes to
    // the next edge, 80 down or 40 up. Results clamp to 0 and to the maximum, 1000.
    EXPECT_EQ(TPlayerPanelLogic::WheelTarget(0, 1, 1000), 40);
    EXPECT_EQ(TPlayerPanelLogic::WheelTarget(50, 1, 1000), 80);
    EXPECT_EQ(TPlayerPanelLogic::WheelTarget(50, -1, 1000), 40);
    EXPECT_EQ(TPlayerPanelLogic::WheelTarget(80, -3, 1000), 0);
    EXPECT_EQ(TPlayerPanelLogic::WheelTarget(990, 2, 1000), 1000);
}

TEST(PlayerPanelLogic, TheThinScrollBarsHandle)
{
    // With 900 pixels of rows, the handle is 300 * 300 / 900 = 100 high and 6 wide. At the maximum
    // value of 600 its top is at 300 - 100 = 200.
    EXPECT_TRUE(TPlayerPanelLogic::ScrollHandle(300, 0, 0, 300).isEmpty()) << "everything fits";
    // 900 pixels of rows in a 300-pixel view.
    EXPECT_EQ(TPlayerPanelLogic::ScrollHandle(300, 0, 600, 300), QRect(0, 0, 6, 100));
    EXPECT_EQ(TPlayerPanelLogic::ScrollHandle(300, 600, 600, 300), QRect(0, 200, 6, 100));
    // The handle's top at 100 of its 200-pixel travel maps to half of 600. Positions beyond either
    // end clamp to 0 and 600.
    EXPECT_EQ(TPlayerPanelLogic::ScrollValueAt(100, 300, 600, 300), 300);
    EXPECT_EQ(TPlayerPanelLogic::ScrollValueAt(-50, 300, 600, 300), 0);
    EXPECT_EQ(TPlayerPanelLogic::ScrollValueAt(900, 300, 600, 300), 600);
}

TEST(FullScreenState, TheHeaderAndTheCursorFollowTheMouse)
{
    // The state starts with the mouse at (500, 500), so the first still tick counts as no
    // movement.
    TFullScreenState state(QPoint(500, 500));
    struct {
        QPoint Mouse;
        bool OverHeader, OverQueue;
        bool Shown;
        int Interval;
    } steps[] = {
        {{500, 500}, false, false, false, 100}, // still, away from both: everything goes
        {{500, 500}, false, false, false, 100},
        {{510, 500}, false, false, true, 3000}, // moved: shown for another three seconds
        {{510, 500}, false, false, false, 100},
        {{510, 20}, true, false, true, 3000},
        {{510, 20}, true, false, true, 3000},   // resting over the header keeps it
        {{1800, 400}, false, true, true, 3000},
        {{1800, 400}, false, true, true, 3000}, // and over the open queue
    };
    for (const auto &s : steps) {
        // Header and cursor always agree, and the queue is told to close exactly when they are
        // hidden.
        const TFullScreenState::TTick tick = state.Tick(s.Mouse, s.OverHeader, s.OverQueue);
        EXPECT_EQ(tick.HeaderShown, s.Shown);
        EXPECT_EQ(tick.CursorShown, s.Shown);
        EXPECT_EQ(tick.CloseQueue, !s.Shown);
        EXPECT_EQ(tick.Interval, s.Interval);
    }
}

} // namespace
