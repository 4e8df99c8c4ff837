#pragma once

#include "sync/SyncContext.h"

#include <QString>

class TSourceSynchState;
class TStatusReporter;

// The Last.fm library step: the artists the user listens to become followed artists, each identified
// through MusicBrainz by one of its tracks. No tracks are imported.
class TLastFMLibrarySync {
public:
    TLastFMLibrarySync(const TSyncContext &context, TSourceSynchState &state, TStatusReporter &status);

    static bool Step(const TSyncContext &context, TSourceSynchState &state, bool forced);
    void Run(const QString &user);

private:
    void Artist(const QString &user, const QString &name);
    // The artist's MBID and MusicBrainz name through one track; false when no search scores 100.
    bool Identify(const QString &artist, const QString &track, const QString &trackMBID, QString &mbid, QString &mbName);

    TSyncContext FContext;
    TSourceSynchState &FState;
    TStatusReporter &FStatus;
};
