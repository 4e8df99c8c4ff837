#pragma once

#include <QString>

// Picture files for a generated library: a JPEG per artist id 1..artists (every seventh has none) and
// per album id firstAlbum..firstAlbum + albums - 1, in four colours, so the tiles decode what they show.
void WriteLibraryPictures(const QString &dataFolder, int artists, int firstAlbum = 0, int albums = 0);
