#pragma once

#include <QString>

// A music collection on disk as users have it: artist folders with album folders of tagged MP3 and FLAC
// files ("Artist/Year - Album/NN - Title.mp3"), about one artist in ten with a Cyrillic name, ID3v2
// tags with padding on the MP3s, Vorbis comments on the FLACs, a front cover in one album of three.
struct TCorpusShape {
    int Files = 10000;
    int TracksPerAlbum = 10;
    int AlbumsPerArtist = 2;
};

// Writes the corpus under root unless a complete one of the same shape is there already. Returns the
// number of files. The audio comes from two one-second templates made with ffmpeg.
int EnsureCorpus(const QString &root, const TCorpusShape &shape = {});
