// Where tiles go: the rules of the artist list, the tile blocks, the album columns and the tab strip.
#include "views/common/TileLayout.h"

#include <gtest/gtest.h>

namespace {

TEST(Layout, RoundsHalvesToEven)
{
    EXPECT_EQ(RoundEven(143.5), 144);
    EXPECT_EQ(RoundEven(142.5), 142);
    EXPECT_EQ(RoundEven(142.6), 143);
}

TEST(Layout, MyArtistsGrid)
{
    struct {
        int Height, Rows, Size;
    } cases[] = {
        {600, 4, 144},  // (600 - 20) div 132 = 4; (580 - 8 + 2) / 4 = 143.5
        {300, 4, 68},   // never fewer than four rows; 68.5 rounds to even
        {1000, 7, 138}, // 980 div 132 = 7; (980 - 14 + 2) / 7 = 138.3
    };
    for (const auto &c : cases) {
        const TMyArtistsGrid grid = MyArtistsGrid(c.Height);
        EXPECT_EQ(grid.Rows, c.Rows) << c.Height;
        EXPECT_EQ(grid.Size, c.Size) << c.Height;
    }
    // 30 artists in four rows: eight columns, filled column after column.
    const TMyArtistsGrid grid = MyArtistsGrid(600);
    EXPECT_EQ(grid.TileRect(0), QRect(10, 10, 144, 144));
    EXPECT_EQ(grid.TileRect(3), QRect(10, 10 + 3 * 146, 144, 144));
    EXPECT_EQ(grid.TileRect(4), QRect(156, 10, 144, 144));
    EXPECT_EQ(grid.TileRect(29).x(), 10 + 7 * 146);
    EXPECT_EQ(grid.ContentWidth(30), 10 + 8 * 146 - 2 + 10);
    // The tiles within a stretch of the content, as painting and the picture rule ask for them.
    EXPECT_EQ(grid.FirstIndexFrom(0), 0);
    EXPECT_EQ(grid.FirstIndexFrom(157), 4);
    EXPECT_EQ(grid.LastIndexTo(155, 30), 3);
    EXPECT_EQ(grid.LastIndexTo(100000, 30), 29);
}

TEST(Layout, ArtistAndVideoBlocks)
{
    // h = 700 - 45 = 655: 655 div 125 = 5 rows; side = round((655 - 25 + 5) / 5) = 127.
    TSquareBlock block = ArtistBlockLayout(700, 12);
    EXPECT_EQ(block.Rows, 5);
    EXPECT_EQ(block.Side, 127);
    EXPECT_EQ(block.Tiles[0], QRect(15, 25, 127, 127));
    EXPECT_EQ(block.Tiles[5], QRect(15 + 132, 25, 127, 127));
    EXPECT_EQ(block.Width, 15 + 3 * 132 - 5 + 15);
    // Fewer than five rows' room gives four rows.
    EXPECT_EQ(ArtistBlockLayout(500, 3).Rows, 4);
    // Videos: rows of 135 and 15-pixel gaps.
    block = VideoBlockLayout(700, 2);
    EXPECT_EQ(block.Rows, 4);
    EXPECT_EQ(block.Side, RoundEven((655 - 60 + 15) / 4.0));
    EXPECT_EQ(block.Tiles[1].y(), 25 + block.Side + 15);
}

TEST(Layout, CardAlbumColumns)
{
    // h = 445: two rows of 180 become three smaller ones (base 150).
    TAlbumBlock block = CardAlbumLayout(490, 7, 40);
    EXPECT_EQ(block.Rows, 3);
    const int cell = RoundEven((445 - 30 + 10) / 3.0);
    EXPECT_EQ(block.TileHeight, RoundEven((cell - 150) * 70.0 / 149 + 150));
    EXPECT_EQ(block.TileWidth, block.TileHeight - 40);
    EXPECT_EQ(block.Tiles[3].x(), 15 + block.TileWidth + 20);
    EXPECT_EQ(block.Tiles[3].y(), 25);
    EXPECT_TRUE(block.Player.isNull());
    // An open player stands after the column of the tile that opened it and pushes the next columns.
    TAlbumBlock open = CardAlbumLayout(490, 7, 40, 1, 342);
    EXPECT_EQ(open.Player.x(), 15 + open.TileWidth);
    EXPECT_EQ(open.Tiles[3].x(), open.Player.x() + 342 + 20);
    EXPECT_EQ(open.Width, block.Width + 342);
    // One row on a low area.
    EXPECT_EQ(CardAlbumLayout(250, 2, 40).Rows, 1);
}

TEST(Layout, StripTitlesFollowTheirBlocks)
{
    struct TCase {
        const char *Name;
        QList<TStripLabel> Labels; // Width, BlockLeft, BlockWidth
        int StripWidth;
        QList<int> X;
        QList<bool> Dark;
    };
    const QList<TCase> cases = {
        {"blocks at rest: each title over its block", {{80, 0, 300}, {60, 300, 400}, {70, 700, 300}}, 1000, {10, 300, 700}, {true, true, true}},
        {"the last block far right: its title waits at the strip's end",
         {{80, 0, 300}, {60, 300, 400}, {70, 1500, 300}}, 1000, {10, 300, 910}, {true, true, false}},
        {"scrolled: titles stay in the strip, grey once their block has left",
         {{80, -400, 300}, {60, -100, 400}, {70, 300, 300}}, 1000, {10, 100, 300}, {false, true, true}},
        {"a narrow strip: the next title pushes one back to end 10 pixels before it",
         {{80, 0, 300}, {60, 300, 400}, {70, 330, 300}}, 400, {10, 240, 310}, {true, false, false}},
    };
    for (TCase c : cases) {
        PlaceStripLabels(c.Labels, c.StripWidth);
        for (int i = 0; i < c.Labels.size(); ++i) {
            EXPECT_EQ(c.Labels[i].X, c.X[i]) << c.Name << " title " << i;
            EXPECT_EQ(c.Labels[i].Dark, c.Dark[i]) << c.Name << " title " << i;
        }
    }
}

} // namespace
