/*
 * Runs rounds that walk the artists still waiting for an MBID in id order, with one MusicBrainz
 * search each. A round runs on a worker started by Start, or on the caller's thread through
 * RunRound. FRunning, FStop, FLastId and the two progress counters are atomics shared by that
 * worker and the user-interface thread, and Report hands the signals back to the interface. Each
 * round first reconciles artists whose discography has arrived. A round that ends with MusicBrainz
 * reachable is run again when artists past the last one it took are waiting.
 */
#include "sync/ArtistIdentification.h"

#include "services/MusicBrainz.h"
#include "services/MusicBrainzGate.h"
#include "services/MusicBrainzQuery.h"
#include "services/ServiceHttp.h"
#include "storage/DB.h"
#include "storage/ExecSQLWaitIfLocked.h"
#include "support/Errors.h"
#include "support/Log.h"
#include "sync/TrackImport.h"
#include "sync/TrackReconcile.h"
#include "sync/FailureMessage.h"

TArtistIdentification::TArtistIdentification(const TSyncContext &context, QObject *parent)
    : QObject(parent), FContext(context), FWorkers(context.Ui)
{
}

TArtistIdentification::~TArtistIdentification()
{
    FStop = true;
    FWorkers.WaitIdle(-1);
}

QString TArtistIdentification::ProgressText(int identified, int total)
{
    // Empty text hides the progress, as for 0 of 0 or for 500 of 500 at the end of a round.
    if (total <= 0 || identified >= total)
        return QString();
    return QStringLiteral("Определено %1 из %2 исполнителей").arg(identified).arg(total);
}

void TArtistIdentification::Start()
{
    // exchange sets the flag and returns its old value, so of two concurrent calls only the one
    // that saw false starts a worker.
    if (FStop || FRunning.exchange(true))
        return;
    FWorkers.Start([this] {
        for (;;) {
            bool reached = false;
            try {
                reached = RunRound();
            } catch (const std::exception &e) {
                WriteLog(QStringLiteral("ArtistIdentification error: ") + FailureMessage(e));
            }
            FRunning = false;
            // An artist added while this round was ending found it still running and started nobody.
            try {
                // Loops again only after a reachable round, with no stop requested, when artists
                // beyond FLastId wait and no Start has claimed FRunning in the meantime. The
                // exchange lets just one of this loop and a racing Start go on.
                if (!reached || FStop || Waiting(FLastId.load()) == 0 || FRunning.exchange(true))
                    return;
            } catch (const std::exception &) {
                return;
            }
        }
    });
}

bool TArtistIdentification::WaitIdle(int timeoutMs)
{
    return FWorkers.WaitIdle(timeoutMs);
}

int TArtistIdentification::Waiting(int afterId)
{
    TSqlQuery count = FContext.DB->Query("ST_ArtistsAwaitingCount");
    count.Bind(QStringLiteral("after"), afterId).Exec();
    return count.Value(QStringLiteral("waiting")).toInt();
}

void TArtistIdentification::Report(int artistId, const QString &mbid, bool artistDone)
{
    const int identified = FIdentified.load();
    const int total = FTotal.load();
    const auto emitAll = [&] {
        if (artistDone)
            emit ArtistIdentified(artistId, mbid);
        emit ProgressChanged(identified, total);
    };
    // When the hand-back does not run and there is no user interface, the signals are sent on this
    // thread. With an interface, a hand-back that does not run drops them.
    if (!FContext.HandBack(emitAll) && !FContext.Ui)
        emitAll(); // no user interface: whoever listens is told on this thread
}

void TArtistIdentification::ReconcileArrived()
{
    TDB &db = *FContext.DB;
    TSqlQuery waiting = db.Query("ST_ArtistsAwaitingDiscography");
    waiting.Exec();
    for (const QVariantList &row : waiting.Rows().Data) {
        const int id = row.at(0).toInt();
        // Artists for which ST_ArtistDownload returns false have their files matched to the
        // arrived discography.
        if (!db.ST_ArtistDownload(id, row.at(1).toString()))
            TTrackReconcile(db.Connection(TDbRole::Sync)).ReconcileArtist(id);
    }
}

bool TArtistIdentification::RunRound()
{
    TMusicBrainzPriorityScope priority(TMusicBrainzPriority::Identification);
    ReconcileArrived();
    TDB &db = *FContext.DB;
    int after = 0;
    FLastId = 0;
    FIdentified = 0;
    // At the start FTotal counts every waiting artist. After each artist it becomes the number
    // identified plus those still waiting past it, so artists added meanwhile raise it: 3 done and
    // 7 left give 10.
    FTotal = Waiting(0);
    Report();
    bool reached = true;
    while (!FStop) {
        TSqlQuery next = db.Query("ST_ArtistsAwaitingMBID");
        next.Bind(QStringLiteral("after"), after).Exec();
        if (next.IsEmpty())
            break;
        const int id = next.Value(QStringLiteral("id")).toInt();
        after = id;
        FLastId = id;
        QString mbid;
        const TOutcome outcome =
            IdentifyOne(id, next.Value(QStringLiteral("name")).toString(), next.Value(QStringLiteral("title")).toString(), mbid);
        if (outcome == TOutcome::Unreachable) {
            // An outage ends the round without counting this artist, which stays waiting for the
            // next pass.
            reached = false;
            break;
        }
        ++FIdentified;
        FTotal = FIdentified.load() + Waiting(after);
        Report(id, mbid, outcome == TOutcome::Done);
    }
    // Done: nothing left to show (an outage or refused artists wait for the next pass).
    FTotal = FIdentified.load();
    Report();
    return reached;
}

TArtistIdentification::TOutcome TArtistIdentification::IdentifyOne(int artistId, const QString &name, const QString &title,
                                                                    QString &artistMBID)
{
    TTrackImport import(FContext);
    const auto stayByName = [&] {
        // Clears the artist's awaiting flag under the import lock, so it leaves the round's list
        // and keeps its name.
        std::lock_guard lock(ImportLock());
        TSqlQuery done = FContext.DB->Query("ST_ArtistAwaitMBID");
        done.Bind(QStringLiteral("awaiting"), 0).Bind(QStringLiteral("id"), artistId);
        ExecSQLWaitIfLocked(done);
    };
    // An empty tag or "Various Artists" says nothing about who plays.
    if (IsAnonymousArtist(name)) {
        stayByName();
        return TOutcome::Done;
    }
    TMusicBrainz mb;
    try {
        // A tag longer than the service accepts in a query is cut for the query only.
        mb.Recordings.Search(QStringLiteral("recording:") + MusicBrainzQuoted((title.isEmpty() ? QStringLiteral("Без названия") : title).left(MaxQueryTagLength))
                             + QStringLiteral(" AND artist:") + MusicBrainzQuoted(name.left(MaxQueryTagLength)));
    } catch (const std::exception &e) {
        if (IsServiceUnreachable(e)) {
            WriteLog(QStringLiteral("MusicBrainz unreachable, identification waits for the next pass: ") + FailureMessage(e));
            return TOutcome::Unreachable;
        }
        // Refused for this artist alone: it stays waiting and is tried again on the next pass.
        WriteLog(QStringLiteral("Artist ") + name + QStringLiteral(" identification error: ") + FailureMessage(e));
        return TOutcome::Skipped;
    }
    // Only the first recording with a score of exactly 100 is taken. Anything less leaves
    // artistMBID empty.
    if (mb.Recordings.Count() > 0 && mb.Recordings.GetRecording(0).Score == 100)
        artistMBID = MBIDText(mb.Recordings.GetRecording(0).Artist.MBID);
    // The MBID is given only when FindArtist returns 0 for it and the name. Otherwise it is
    // cleared, and the artist stays by name with its awaiting flag cleared.
    if (!artistMBID.isEmpty() && import.FindArtist(artistMBID, name) == 0) {
        WriteLog(QStringLiteral("Artist ") + name + QStringLiteral(" [") + artistMBID + QStringLiteral("] identified"));
        import.Identify(artistId, artistMBID);
        import.Flush();
    } else {
        artistMBID.clear();
        stayByName();
    }
    return TOutcome::Done;
}
