#pragma once

#include <QString>

// The six values the import takes from a local file.
struct TFileTags {
    QString Artist;
    QString Title;
    QString Album;
    QString TrackPosition; // the track number as text, "" when none
    QString RecordedDate;  // the recording date as written in the file ("1999", "1999-05-01")
    qint64 DurationMs = 0;
};

// Reads the tags of an audio file (TagLib: MP3, FLAC, Ogg, MP4/M4A/M4B, WMA, WAV, APE).
// False when the file cannot be opened or is no audio file TagLib knows.
bool ReadFileTags(const QString &path, TFileTags &tags);
