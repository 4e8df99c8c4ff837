#pragma once

#include <QList>
#include <QRect>

// Where a block of radio tiles puts them: top-down in columns that fill the scrolling area's height.
struct TRadioBlockLayout {
    int Rows = 0;         // tiles per column
    QList<QRect> Tiles;   // in the block's order
    int Width = 0;        // 0 for an empty block
};

// areaHeight: the height of the area that holds the blocks; left: where the block starts.
TRadioBlockLayout LayoutRadioBlock(int areaHeight, int count, int left);
