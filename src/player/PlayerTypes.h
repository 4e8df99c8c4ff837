#pragma once

#include <QString>

// The stored and broadcast numbers of a track's state: keep them.
enum TTrackStatus : int {
    tsStop = 0,
    tsLoading = 1,   // a source is being resolved
    tsBuffering = 2, // the engine is opening the stream
    tsPlay = 3,
    tsPause = 4,
};

enum TPlayerMode : int {
    pmStandart = 0,
    pmRadioByArtist = 1,
};

// Results of the source failure dialog.
enum TTrackRetryResult : int {
    trrStop = 3,
    trrRetry = 4,
    trrNext = 5,
};

// "hh:mm:ss" with hours, else "mm:ss"; negative values count as 0.
QString FormatSeconds(int seconds, bool withHours);
// Whether a length is shown with hours.
inline bool HasWholeHours(int seconds) { return seconds >= 3600; }
// 100 * position / length rounded to the nearest integer; 0 for a length of 0 or less.
int ProgressPercent(int position, int length);
