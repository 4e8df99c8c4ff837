/*
 * Places tiles top-down in columns of at least three rows, each tile close to 4:3, with 5-pixel
 * gaps.
 */
#include "radio/RadioLayout.h"

#include <cmath>

TRadioBlockLayout LayoutRadioBlock(int areaHeight, int count, int left)
{
    TRadioBlockLayout layout;
    // For areaHeight 700: (700-45)/165 = 3 rows; height = round(645/3) = 215 and width =
    // round(215*1.3333) = 287.
    layout.Rows = qMax(3, (areaHeight - 45) / 165);
    const int r = layout.Rows;
    const int height = int(std::lround(double(areaHeight - 5 * r - 40) / r));
    const int width = int(std::lround(height * 1.3333));
    int lastLeft = left + 15;
    for (int i = 0; i < count; ++i) {
        const int column = i / r;
        const int row = i % r;
        lastLeft = left + 15 + column * (width + 5);
        layout.Tiles << QRect(lastLeft, 25 + row * (height + 5), width, height);
    }
    layout.Width = count > 0 ? lastLeft - left + width + 25 : 0;
    return layout;
}
