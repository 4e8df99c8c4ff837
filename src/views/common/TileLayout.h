#pragma once

#include <QList>
#include <QRect>

// Where tiles go in the scrolling views. Pure arithmetic, shared by the widgets and their tests.

// Round half to even, as the layouts count it (143.5 gives 144, 142.5 gives 142).
int RoundEven(double value);

// "Мои артисты": rows of square tiles filled column after column, 2 pixels apart.
struct TMyArtistsGrid {
    int Rows = 4;
    int Size = 0;        // side of a tile
    int Step() const { return Size + 2; }
    // The tile's rectangle in content coordinates (before the horizontal scroll).
    QRect TileRect(int index) const;
    // Width of the whole content for that many tiles.
    int ContentWidth(int count) const;
    // First and last index whose column lies (partly) between the two content x positions.
    int FirstIndexFrom(int x) const;
    int LastIndexTo(int x, int count) const;
};
TMyArtistsGrid MyArtistsGrid(int areaHeight);

// A block of square artist (or video) tiles filled top to bottom.
struct TSquareBlock {
    int Rows = 4;
    int Side = 0;
    int Gap = 5;
    QList<QRect> Tiles;
    int Width = 0; // of the block
};
TSquareBlock ArtistBlockLayout(int scrollAreaHeight, int count);
TSquareBlock VideoBlockLayout(int scrollAreaHeight, int count);

// A block of album tiles in columns, with room for an open album player after the column of the
// tile that opened it.
struct TAlbumBlock {
    int Rows = 1;
    int TileHeight = 0;
    int TileWidth = 0;
    QList<QRect> Tiles;
    QRect Player;  // empty when no player stands in the block
    int Width = 0; // of the block
};
// The artist card's albums (rows of 180 pixels; two rows become three smaller ones).
TAlbumBlock CardAlbumLayout(int scrollAreaHeight, int count, int captionHeight, int playerAfterTile = -1,
                            int playerWidth = 0);
// The popular view's albums (rows of 160 pixels).
TAlbumBlock PopularAlbumLayout(int scrollAreaHeight, int count, int captionHeight, int playerAfterTile = -1,
                               int playerWidth = 0);

// The section tab strip: one title per block, kept over its block while the strip scrolls.
struct TStripLabel {
    int Width = 0;      // of the title
    int BlockLeft = 0;  // the block's left edge in strip coordinates (scroll applied)
    int BlockWidth = 0;
    // Results.
    int X = 0;
    bool Dark = false;  // wholly over its block: black, otherwise silver grey
};
void PlaceStripLabels(QList<TStripLabel> &labels, int stripWidth);
