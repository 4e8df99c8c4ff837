/*
 * Turns area heights and item counts into tile rectangles and block widths for the scrolling
 * views, and places the section titles of the tab strip. Each layout first derives a row count
 * from the height. It then picks a tile size whose rows and gaps fill that height, and fills
 * columns top to bottom. The album layouts also reserve room for an open player after one column.
 */
#include "views/common/TileLayout.h"

#include <algorithm>
#include <cmath>

int RoundEven(double value)
{
    // std::nearbyint follows the current floating-point rounding mode, which by default rounds
    // halves to even.
    return static_cast<int>(std::nearbyint(value));
}

// ---- "Мои артисты"

TMyArtistsGrid MyArtistsGrid(int areaHeight)
{
    TMyArtistsGrid grid;
    // There are at least four rows. A height of 560 gives 540/132 = 4 rows; a height of 700 gives
    // 5.
    grid.Rows = std::max(4, (areaHeight - 20) / 132);
    // The rows and their 2-pixel gaps share the height less the 10-pixel margins. A height of 560
    // with 4 rows gives (540 - 8 + 2)/4 = 133.5, which rounds to 134.
    grid.Size = std::max(1, RoundEven(double(areaHeight - 20 - 2 * grid.Rows + 2) / grid.Rows));
    return grid;
}

QRect TMyArtistsGrid::TileRect(int index) const
{
    const int column = index / Rows;
    const int row = index % Rows;
    // With 4 rows, index 5 falls in column 1, row 1.
    return QRect(10 + column * Step(), 10 + row * Step(), Size, Size);
}

int TMyArtistsGrid::ContentWidth(int count) const
{
    if (count <= 0)
        return 0;
    const int columns = (count + Rows - 1) / Rows;
    // There is a 10-pixel margin on each side; the -2 drops the gap after the last column.
    return 10 + columns * Step() - 2 + 10;
}

int TMyArtistsGrid::FirstIndexFrom(int x) const
{
    // Positions left of the first column clamp to column 0.
    const int column = std::max(0, (x - 10) / Step());
    return column * Rows;
}

int TMyArtistsGrid::LastIndexTo(int x, int count) const
{
    // Nothing lies left of the first margin, so -1 marks an empty range.
    if (x < 10)
        return -1;
    const int column = (x - 10) / Step();
    // The result is clamped to the last tile when the final column is only partly filled.
    return std::min(count - 1, (column + 1) * Rows - 1);
}

// ---- square tiles

namespace {

TSquareBlock SquareBlock(int scrollAreaHeight, int count, int rowHeight, int gap)
{
    TSquareBlock block;
    const int h = scrollAreaHeight - 45;
    int rows = h / rowHeight;
    // Fewer than five fitting rows always become four, even when fewer fit.
    if (rows < 5)
        rows = 4;
    block.Rows = rows;
    block.Gap = gap;
    // For artist tiles, a scroll height of 600 gives h = 555 and 4 rows, so the side is (555 - 20
    // + 5)/4 = 135.
    block.Side = std::max(1, RoundEven(double(h - gap * rows + gap) / rows));
    int right = 0;
    for (int i = 0; i < count; ++i) {
        const int column = i / rows;
        const int row = i % rows;
        // Tiles start 15 pixels from the left and 25 from the top, one Side plus gap apart.
        const QRect tile(15 + column * (block.Side + gap), 25 + row * (block.Side + gap), block.Side, block.Side);
        block.Tiles << tile;
        right = std::max(right, tile.x() + tile.width());
    }
    // A 15-pixel right margin follows the rightmost tile; an empty block has width 0.
    block.Width = count > 0 ? right + 15 : 0;
    return block;
}

TAlbumBlock AlbumColumns(int rows, int cell, int tileHeight, int captionHeight, int count, int playerAfterTile,
                         int playerWidth)
{
    TAlbumBlock block;
    block.Rows = rows;
    block.TileHeight = tileHeight;
    block.TileWidth = std::max(1, tileHeight - captionHeight);
    // s is half of the cell's spare height around the tile.
    const double s = (cell - tileHeight) / 2.0;
    int left = 15;
    int right = 15;
    int top = 25;
    for (int i = 0; i < count; ++i) {
        const int row = i % rows;
        // A new column starts 20 pixels after the previous column's right edge, which already
        // includes any reserved player.
        if (row == 0 && i > 0) {
            left = right + 20;
            top = 25;
        }
        block.Tiles << QRect(left, top, block.TileWidth, tileHeight);
        right = left + block.TileWidth;
        // The step down is the tile height plus the cell's spare space, a share of it per row, and
        // 10 pixels.
        top += RoundEven(tileHeight + 2 * s + s / rows + 10);
        const bool columnEnds = row == rows - 1 || i == count - 1;
        // playerAfterTile / rows is the column of the opening tile. The player is placed when that
        // column ends, even when it is a short last column.
        if (columnEnds && playerAfterTile >= 0 && playerAfterTile / rows == i / rows) {
            // The player stands right after the column of the tile that opened it.
            block.Player = QRect(right, 25, playerWidth, 0);
            right += playerWidth;
        }
    }
    block.Width = count > 0 ? right + 15 : 0;
    return block;
}

} // namespace

TSquareBlock ArtistBlockLayout(int scrollAreaHeight, int count)
{
    return SquareBlock(scrollAreaHeight, count, 125, 5);
}

TSquareBlock VideoBlockLayout(int scrollAreaHeight, int count)
{
    return SquareBlock(scrollAreaHeight, count, 135, 15);
}

TAlbumBlock CardAlbumLayout(int scrollAreaHeight, int count, int captionHeight, int playerAfterTile, int playerWidth)
{
    const int h = scrollAreaHeight - 45;
    int rows = std::max(1, h / 180);
    int base = 170;
    // A fit of two rows is turned into three rows measured from a smaller base of 150.
    if (rows == 2) {
        rows = 3;
        base = 150;
    }
    const int cell = RoundEven(double(h - 10 * rows + 10) / rows);
    // The cell is mapped onto a tile height around the base. For h = 555: rows = 3, cell =
    // (555-30+10)/3 = 178.3 → 178, and t = (178-170)*50/169+170 = 172.4 → 172.
    const int t = RoundEven(double(cell - base) * (220 - base) / (base - 1) + base);
    return AlbumColumns(rows, cell, t, captionHeight, count, playerAfterTile, playerWidth);
}

TAlbumBlock PopularAlbumLayout(int scrollAreaHeight, int count, int captionHeight, int playerAfterTile, int playerWidth)
{
    const int h = scrollAreaHeight - 45;
    const int rows = std::max(1, h / 160);
    const int cell = RoundEven(double(h - 10 * rows + 10) / rows);
    // This is the same mapping with a fixed base of 150, stretching a 299-pixel cell to 200.
    const int t = RoundEven(double(cell - 150) * 50 / 149 + 150);
    return AlbumColumns(rows, cell, t, captionHeight, count, playerAfterTile, playerWidth);
}

// ---- the section tab strip

void PlaceStripLabels(QList<TStripLabel> &labels, int stripWidth)
{
    // The first pass lays the titles left to right, 10 pixels apart, starting at 10.
    int x = 10;
    for (TStripLabel &label : labels) {
        label.X = x;
        x += label.Width + 10;
    }
    // Going right to left lets each title be pushed by the title already placed after it. Index 0
    // keeps its first-pass place.
    for (qsizetype i = labels.size() - 1; i >= 1; --i) {
        TStripLabel &label = labels[i];
        const bool last = i == labels.size() - 1;
        const int rightEnd = last ? stripWidth : labels[i + 1].X;
        const int margin = last ? 20 : 10;
        // If the room from the block's left edge to the next title (or to the strip end, with a
        // 20-pixel margin) is too small, the title is pushed left against that limit. Otherwise it
        // is pulled right to its block's left edge when it lags behind it.
        if (rightEnd - label.BlockLeft < label.Width + margin)
            label.X = rightEnd - margin - label.Width;
        else if (label.X < label.BlockLeft)
            label.X = label.BlockLeft;
    }
    for (TStripLabel &label : labels)
        label.Dark = label.X >= label.BlockLeft && label.X + label.Width <= label.BlockLeft + label.BlockWidth;
}
