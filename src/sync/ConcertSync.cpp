/*
 * Syncs each artist's concerts from BandsInTown against the stored ones. Run walks the artist list
 * and calls SyncArtist until one reports the service unreachable, then hands the FNew and FUpdated
 * marks back to refresh the news and show the tray balloon. SyncArtist looks events up by MBID,
 * falling back to the name. It adds or edits each fetched event, deletes stored ones not fetched
 * and saves the update. Only changes inside the user's region set the marks.
 */
#include "sync/ConcertSync.h"

#include "services/BandsInTown.h"
#include "services/ServiceErrors.h"
#include "services/ServiceHttp.h"
#include "storage/DB.h"
#include "support/Geo.h"
#include "support/Log.h"
#include "sync/DiscographySync.h"
#include "sync/FailureMessage.h"

#include <QSet>

TConcertSync::TConcertSync(const TSyncContext &context) : FContext(context)
{
}

void TConcertSync::Run()
{
    // Both marks are reset on each run, so they reflect only this pass.
    FNew = false;
    FUpdated = false;
    try {
        TSqlQuery artists = FContext.DB->Query("ST_BandsInTownSynch");
        artists.Exec();
        const TSqlRows &rows = artists.Rows();
        for (int i = 0; i < rows.Count(); ++i) {
            if (!SyncArtist(rows.Value(i, QStringLiteral("id")).toInt(), rows.Value(i, QStringLiteral("mbid")).toString(),
                            rows.Value(i, QStringLiteral("name")).toString(), rows.Value(i, QStringLiteral("concerts_update")))) {
                // Every artist after it would fail the same way: the pass stops until next round.
                WriteLog(QStringLiteral("BandsInTownSynch stopped: BandsInTown unreachable"));
                break;
            }
        }
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("BandsInTownSynch error: ") + FailureMessage(e));
    }
    // Copied into locals, which the hand-back lambda reads by reference.
    const bool isNew = FNew;
    const bool updated = FUpdated;
    FContext.HandBack([&] {
        if (updated && FContext.News)
            FContext.News->RefreshNewConcerts();
        if (isNew && FContext.Tray)
            FContext.Tray->ShowBalloon(QStringLiteral("Новые концерты"));
    });
}

bool TConcertSync::SyncArtist(int artistId, const QString &mbid, const QString &name, const QVariant &concertsUpdate)
{
    const QString prefix = QStringLiteral("BandsInTown ") + name + u'[' + QString::number(artistId) + u']';
    TDB &db = *FContext.DB;
    try {
        // An artist synced within the last seven days is skipped and counts as reached: with
        // stored date D, it is skipped until midnight starting D+7.
        if (RecentlySynchronised(LastEventDate(concertsUpdate.toString())))
            return true;
        TBandsInTownEvents events(QStringLiteral("Tunelark"));
        // Without an MBID there is nothing to look up by it: straight to the name.
        enum class TByName { Found, Failed, Unreachable };
        const auto byName = [&]() {
            WriteLog(prefix + QStringLiteral(" try lookup by artist name"));
            try {
                events.LookupByArtistName(name);
            } catch (const std::exception &e) {
                if (IsServiceUnreachable(e)) {
                    WriteLog(prefix + QStringLiteral(" error: ") + FailureMessage(e));
                    return TByName::Unreachable;
                }
                WriteLog(prefix + QStringLiteral(" lookup by Artist name error: ") + FailureMessage(e));
                // A failed name lookup still records the update, as a completed sync would.
                db.ST_EventLastUpdateSave(LastEventKey(concertsUpdate), 2, artistId);
                return TByName::Failed;
            }
            return TByName::Found;
        };
        if (mbid.isEmpty()) {
            const TByName found = byName();
            // Failed gives true, so the pass goes on to the next artist; Unreachable gives false,
            // which stops the pass.
            if (found != TByName::Found)
                return found != TByName::Unreachable;
        } else {
            try {
                events.LookupByMBID(mbid);
            } catch (const EHttpStatusError &e) {
                // Only a 404 falls back to the name. Other HTTP statuses end this artist, and stop
                // the pass only when they count as unreachable.
                if (e.Status() != 404) {
                    WriteLog(prefix + QStringLiteral(" HTTP protocol error: ") + e.Message());
                    return !IsServiceUnreachable(e);
                }
                // The service does not know the artist by MBID: try its name.
                WriteLog(prefix + QStringLiteral(" lookup by MBID error: ") + e.Message());
                const TByName found = byName();
                if (found != TByName::Found)
                    return found != TByName::Unreachable;
            } catch (const std::exception &e) {
                WriteLog(prefix + QStringLiteral(" error: ") + FailureMessage(e));
                return !IsServiceUnreachable(e);
            }
        }

        QSet<qint64> fetched;
        for (int i = 0; i < events.Count(); ++i) {
            const TBandsInTownEvent &event = events.GetEvent(i);
            fetched.insert(event.ID);
            const QString what = event.Title + QStringLiteral(" [") + QString::number(event.ID) + u']';
            const bool inRegion = InMyRegion(event.Venue.latitude, event.Venue.longitude);
            // A known event is edited. FUpdated is set only when the edit reports a change and the
            // venue lies in the region.
            if (db.ST_GetConcertID(artistId, event.ID) != 0) {
                if (db.ST_EditConcert(artistId, event.ID, event.Title, event.FormattedLocation, event.DateTime,
                                      event.Venue.latitude, event.Venue.longitude, event.TicketURL)) {
                    WriteLog(prefix + QStringLiteral(" edit concert: ") + what);
                    if (inRegion)
                        FUpdated = true;
                }
            } else {
                db.ST_AddConcert(artistId, event.ID, event.Title, event.FormattedLocation, event.DateTime,
                                 event.Venue.latitude, event.Venue.longitude, event.TicketURL);
                WriteLog(prefix + QStringLiteral(" add concert: ") + what);
                // A new event marks news only inside the region; outside it, the event is stored
                // silently.
                if (inRegion) {
                    FUpdated = true;
                    FNew = true;
                }
            }
        }

        TSqlQuery stored = db.Query("ST_ConcertsSelect");
        stored.Bind(QStringLiteral("id_artist"), artistId).Exec();
        const TSqlRows &rows = stored.Rows();
        for (int i = 0; i < rows.Count(); ++i) {
            const qint64 eventId = rows.Value(i, QStringLiteral("id_concert")).toLongLong();
            // Each stored concert whose event id was not fetched this time is deleted.
            if (fetched.contains(eventId))
                continue;
            WriteLog(prefix + QStringLiteral(" delete concert: ") + rows.Value(i, QStringLiteral("title")).toString()
                     + QStringLiteral(" [") + QString::number(eventId) + u']');
            const QVariant lat = rows.Value(i, QStringLiteral("region_lat"));
            const QVariant lng = rows.Value(i, QStringLiteral("region_lng"));
            // A deletion updates the news only when the stored coordinates exist and lie in the
            // region.
            if (!lat.isNull() && !lng.isNull() && InMyRegion(lat.toDouble(), lng.toDouble()))
                FUpdated = true;
            db.ST_DelConcert(rows.Value(i, QStringLiteral("id")).toInt());
        }
        // Reached only after every fetched event is stored and the stale ones are deleted.
        db.ST_EventLastUpdateSave(LastEventKey(concertsUpdate), 2, artistId);
    } catch (const std::exception &e) {
        // Any other failure, such as a database error, is logged and counts as reached, so the
        // pass goes on.
        WriteLog(prefix + QStringLiteral(" synchronization error: ") + FailureMessage(e));
    }
    return true;
}
