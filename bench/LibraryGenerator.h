#pragma once

#include <QString>
#include <QStringList>

// Shape of a generated library: every artist gets AlbumsPerArtist albums (one release each) of
// TracksPerAlbum tracks, every track one source.
struct TLibrarySize {
    int Artists = 10000;
    int AlbumsPerArtist = 2;
    int TracksPerAlbum = 5;
};

// What a benchmark needs to know about the generated rows.
struct TGeneratedLibrary {
    QStringList Streams;       // every source's stream, in insertion order
    QStringList ArtistNames;   // in id order
    QStringList ArtistMbids;   // in id order
    QStringList FirstTitles;   // title of each artist's first track, in artist id order
    int Releases = 0;          // release ids run from 1 to Releases
};

// Builds a library at path from the empty library: realistic Latin and Cyrillic names, MusicBrainz-like
// identifiers on most rows, file paths and remote ids as sources, a small download queue.
TGeneratedLibrary GenerateLibrary(const QString &blankDatabase, const QString &path, const TLibrarySize &size = {});
