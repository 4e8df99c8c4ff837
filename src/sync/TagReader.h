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

enum class TTagRead {
    Read,       // the tags are in TFileTags
    NotAudio,   // not a regular file (a pipe, a device), no audio file TagLib knows, or one that takes
                // longer than the reader's time to make sense of: nothing to import
    Unreadable, // it could not be opened or read now (no access, an I/O error): worth another try
};

// How long the tag reader may work on one file: a file that is not audio (2 GB of zeros named .mp3)
// would otherwise be scanned for minutes.
inline constexpr int TagReadBudgetMs = 2000;

// Reads the tags of an audio file (TagLib: MP3, FLAC, Ogg, MP4/M4A/M4B, WMA, WAV, APE). The file is
// opened without blocking and read only when what was opened is a regular file, within budgetMs of
// work. problem (optional) says why a file gave no tags.
TTagRead ReadFileTags(const QString &path, TFileTags &tags, int budgetMs = TagReadBudgetMs, QString *problem = nullptr);
