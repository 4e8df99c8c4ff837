#pragma once

#include "sync/SyncContext.h"

#include <QString>
#include <QVariant>

// The weekly look for changed concert dates of every followed artist (BandsInTown): concerts are
// added, updated and removed; the news is refreshed and the tray tells of new concerts when they lie
// in the user's region.
class TConcertSync {
public:
    explicit TConcertSync(const TSyncContext &context);

    // The whole step over the artist list; its hand-back runs also after an error of the list.
    void Run();
    // One artist; logs its own failures.
    // False when the service could not be reached (the pass stops there).
    bool SyncArtist(int artistId, const QString &mbid, const QString &name, const QVariant &concertsUpdate);

    bool NewMark() const { return FNew; }
    bool UpdatedMark() const { return FUpdated; }

private:
    TSyncContext FContext;
    bool FNew = false;
    bool FUpdated = false;
};
