#pragma once

#include "support/BackgroundJob.h"

#include <QPointer>
#include <QString>
#include <memory>

class TTrackItem;

// One row of an artist radio: a random recording of the artist from MusicBrainz, searched on a worker
// and handed to the row on the user-interface thread unless stopped. A failed search is tried again
// after RetryPauseMs (through Clock()), MaxAttempts times in all.
class TLookupRandomTrack {
public:
    static constexpr int MaxAttempts = 10;
    static constexpr int RetryPauseMs = 5000;
    static constexpr const char *NotFoundText = "Not found";

    TLookupRandomTrack(TTrackItem *row, const QString &artistName);
    ~TLookupRandomTrack();
    void Stop();
    bool Finished() const;

    // The search text for an artist's recordings.
    static QString Query(const QString &artistName);

private:
    std::unique_ptr<TBackgroundJob> FJob;
};

// A random index in [0, count - 1): the last entry only when it is the only one.
int RandomIndexExceptLast(int count);
