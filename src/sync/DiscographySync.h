#pragma once

#include "sync/SyncContext.h"

#include <QDate>
#include <QString>
#include <QVariant>

class TMBReleaseGroups;

// The weekly look for new releases of every followed artist (MusicBrainz): new albums, EPs,
// compilations and recent singles are stored and queued for download, changed ones updated, vanished
// ones deleted; the news and the tray are told.
class TDiscographySync {
public:
    explicit TDiscographySync(const TSyncContext &context);

    // The whole step over the artist list, with its hand-back.
    void Run();
    // One artist; raises on failure (the step logs it).
    void SyncArtist(int artistId, const QString &mbid, const QString &name, const QVariant &albumsUpdate);

    bool NewMark() const { return FNew; }
    bool UpdatedMark() const { return FUpdated; }

private:
    void StoreGroup(int artistId, const QString &prefix, const QString &groupMBID, const QString &title,
                    const QString &date, int type, bool single);
    void DeleteVanished(int artistId, const QString &prefix, const TMBReleaseGroups &groups);

    TSyncContext FContext;
    bool FNew = false;
    bool FUpdated = false;
};

// A stored "yyyy-MM-dd" day of LastEvent: invalid for no value or one that cannot be read.
QDate LastEventDate(const QString &text);
// The artist's last run of a kind was less than 7 days ago.
bool RecentlySynchronised(const QDate &last);
// The date to hand to ST_EventLastUpdateSave: it updates the artist's row when one exists (the stored
// value is not NULL, even when it cannot be read) and inserts one otherwise.
QDate LastEventKey(const QVariant &stored);
