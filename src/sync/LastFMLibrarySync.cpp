/*
 * Walks the signed-in Last.fm user's library artists page by page and adds each artist not yet
 * stored as a followed artist, identified through a MusicBrainz recording search on one of its
 * tracks. Step takes the account's user name and runs one instance inside RunSourceStep. Run pages
 * through the artists and hands each name to Artist. Artist skips names already stored, fetches
 * some of the user's tracks by that artist and tries them in Identify until one gives an exact
 * match, then adds the artist or gives the MBID to a same-named one through TTrackImport. A stop
 * request is checked between pages and between artists.
 */
#include "sync/LastFMLibrarySync.h"

#include "services/AccountTokens.h"
#include "services/MusicBrainz.h"
#include "services/MusicBrainzQuery.h"
#include "storage/DB.h"
#include "storage/ExecSQLWaitIfLocked.h"
#include "support/Errors.h"
#include "support/Log.h"
#include "sync/SourceStep.h"
#include "sync/SourceSynchState.h"
#include "sync/TrackImport.h"

namespace {

// Reads a key that may hold either an array of objects or a single object, so callers handle one
// item and many alike; a null key, or a value of any other type, gives an empty list and the
// caller's loop does not run.
QList<TJsonObject> OneOrMany(const TJsonObject &parent, const QString &key)
{
    QList<TJsonObject> items;
    if (parent.IsNull(key))
        return items;
    const QJsonValue value = parent.Raw().value(key);
    if (value.isArray()) {
        const TJsonArray array = parent.Arr(key);
        for (qsizetype i = 0; i < array.Count(); ++i)
            items << array.Obj(i);
    } else if (value.isObject()) {
        items << parent.Obj(key);
    }
    return items;
}

} // namespace

TLastFMLibrarySync::TLastFMLibrarySync(const TSyncContext &context, TSourceSynchState &state, TStatusReporter &status)
    : FContext(context), FState(state), FStatus(status)
{
}

bool TLastFMLibrarySync::Step(const TSyncContext &context, TSourceSynchState &state, bool forced)
{
    // This source always counts as complete (no artist's download holds it back).
    return RunSourceStep(state, forced, [&](TStatusReporter &status) {
        // A missing token store and a token with no user both give an empty user, and the step
        // throws before any request is made.
        const QString user = context.Tokens ? context.Tokens->Token(TAccount::LastFM).User : QString();
        if (user.isEmpty())
            throw EError(QStringLiteral("Not signed in"));
        TLastFMLibrarySync(context, state, status).Run(user);
        return false;
    });
}

void TLastFMLibrarySync::Run(const QString &user)
{
    TLastFM lastFM = FContext.NewLastFM();
    // Starts at 1 so that page 1 is always fetched; the real count is read from page 1's @attr
    // only. With totalPages 3 the loop asks for pages 1, 2 and 3, unless a stop is requested
    // first.
    int totalPages = 1;
    for (int page = 1; page <= totalPages && !FState.StopRequested(); ++page) {
        const int code = lastFM.Lib.GetArtists(user, 100, page);
        // A failing page throws and ends the whole run; artists already handled on earlier pages
        // stay added.
        if (code != 0)
            throw EError(QStringLiteral("get artists error - ") + QString::number(code));
        const TJsonObject artists = lastFM.Lib.Artists.Obj(QStringLiteral("artists"));
        if (page == 1)
            totalPages = artists.Obj(QStringLiteral("@attr")).Int(QStringLiteral("totalPages"));
        for (const TJsonObject &artist : OneOrMany(artists, QStringLiteral("artist"))) {
            // Checked per artist as well, since each artist costs several web requests.
            if (FState.StopRequested())
                return;
            Artist(user, artist.Str(QStringLiteral("name")));
        }
    }
}

void TLastFMLibrarySync::Artist(const QString &user, const QString &name)
{
    TDB &db = *FContext.DB;
    {
        // An artist already stored under this exact name is skipped without any web request; the
        // query lives only in this block.
        TSqlQuery byName = db.Query("ST_ArtistGetByName");
        byName.Bind(QStringLiteral("name"), name).Exec();
        if (!byName.IsEmpty())
            return;
    }
    FStatus.Show(QStringLiteral("Обработка: ") + name);
    TLastFM lastFM = FContext.NewLastFM();
    // The candidate tracks come from one request. The first track Identify accepts ends the
    // search; if none is accepted, the artist is left out and gets no record, so a later run tries
    // it again.
    const int code = lastFM.User.GetArtistTracks(user, name, 5, 1);
    if (code != 0)
        throw EError(QStringLiteral("get artist tracks error - ") + QString::number(code));
    const TJsonObject artistTracks = lastFM.User.ArtistTracks.Obj(QStringLiteral("artisttracks"));
    QString mbid;
    QString mbName;
    bool found = false;
    for (const TJsonObject &track : OneOrMany(artistTracks, QStringLiteral("track"))) {
        // A null mbid is passed as an empty string, which sends Identify straight to the text
        // search.
        const QString trackMBID = track.IsNull(QStringLiteral("mbid")) ? QString() : track.Str(QStringLiteral("mbid"));
        if (Identify(name, track.Str(QStringLiteral("name")), trackMBID, mbid, mbName)) {
            found = true;
            break;
        }
    }
    if (!found)
        return;
    // The name lookup missed, but the MusicBrainz artist may already be stored under another
    // spelling; its MBID decides.
    TSqlQuery byMBID = db.Query("ST_ArtistGetByMBID");
    byMBID.Bind(QStringLiteral("mbid"), mbid).Exec();
    if (!byMBID.IsEmpty())
        return;
    TTrackImport import(FContext);
    // Looks up the MusicBrainz spelling with no MBID. A result of 0 means no such artist, and a
    // new one is added with both values; otherwise the existing artist is given the MBID.
    const int existing = import.FindArtist(QString(), mbName);
    if (existing == 0) {
        import.FindOrAddArtist(mbid, mbName);
        return;
    }
    import.Identify(existing, mbid);
    import.Flush();
}

// Searches by the track's recording MBID first, and falls back to a quoted recording-and-artist
// search when there is no MBID or it finds nothing. Only a top result scoring exactly 100 counts,
// and its artist fills mbid and mbName. A perfect hit whose artist has no MBID still returns
// false, with both outputs already overwritten.
bool TLastFMLibrarySync::Identify(const QString &artist, const QString &track, const QString &trackMBID, QString &mbid,
                                  QString &mbName)
{
    TMusicBrainz mb;
    if (!trackMBID.isEmpty())
        mb.Recordings.Search(QStringLiteral("rid:") + trackMBID);
    if (mb.Recordings.Count() == 0)
        mb.Recordings.Search(QStringLiteral("recording:") + MusicBrainzQuoted(track) + QStringLiteral(" AND artist:")
                             + MusicBrainzQuoted(artist));
    if (mb.Recordings.Count() == 0 || mb.Recordings.GetRecording(0).Score != 100)
        return false;
    mbid = mb.Recordings.GetRecording(0).Artist.MBID;
    mbName = mb.Recordings.GetRecording(0).Artist.Name;
    return !mbid.isEmpty();
}
