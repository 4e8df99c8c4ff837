#pragma once

#include <QString>

// What the player reads from a local media file.
struct TMediaFileInfo {
    bool Opened = false;
    QString Title;
    QString Artist;
    QString Album;
    qint64 DurationMs = 0; // of the first audio stream
    int VideoStreams = 0;
};

// Reads the tags, the audio length and the number of video streams; Opened is false when the file
// cannot be read as media.
TMediaFileInfo ReadMediaFileInfo(const QString &path);
