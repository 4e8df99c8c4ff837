/*
 * Runs one search for the discover panel. RunSearch queries, in order, MusicBrainz artists, the
 * library's artists, albums (from recordings or from release groups) and YouTube videos. It checks
 * the stop callback between these steps and returns what it has so far once stopped. TSearchThread
 * wraps RunSearch in a TBackgroundJob that turns any exception into a failure text and hands
 * either the results or that text to its callbacks through the job token, skipping both when
 * stopped.
 */
#include "views/discover/SearchThread.h"

#include "services/MusicBrainzQuery.h"
#include "services/ServiceErrors.h"
#include "storage/DB.h"
#include "views/common/ViewServices.h"

#include <QSet>

namespace {

// Each MusicBrainz list is read only up to the first hit below this score; the loops stop there
// instead of skipping it, so the service's order decides what is kept.
constexpr int MinScore = 90;

// Only these release types become album tiles when albums come from recordings; releases of other
// types that a recording appears on are dropped.
bool IsTileType(TMBReleaseType type)
{
    return type == mbrtAlbum || type == mbrtSingle || type == mbrtEP || type == mbrtCompilation;
}

} // namespace

QString MusicBrainzSearchText(const QString &text)
{
    // "/" is escaped by the client itself.
    static const QString special = QStringLiteral("+-&|!(){}[]^\"~*?:\\");
    QString result;
    result.reserve(text.size() + 8);
    // Each special character gets one backslash before it: "AC/DC & Friends!" becomes "AC/DC \&
    // Friends\!", and "/" is left as it is.
    for (const QChar c : text) {
        if (special.contains(c))
            result += u'\\';
        result += c;
    }
    return result;
}

TSearchResults RunSearch(TDB &db, const QString &query, const std::function<bool()> &stopped)
{
    // A missing stop callback counts as never stopped.
    auto isStopped = [&] { return stopped && stopped(); };
    TSearchResults results;
    results.Query = query;
    // The query is split at the first " - ": "Queen - Bohemian Rhapsody" gives ArtistPart "Queen"
    // and TrackPart "Bohemian Rhapsody" (the +3 skips the separator). Without a separator both
    // parts stay empty and the whole query serves as the artist text.
    const qsizetype dash = query.indexOf(QLatin1String(" - "));
    if (dash >= 0) {
        results.ArtistPart = query.left(dash).trimmed();
        results.TrackPart = query.mid(dash + 3).trimmed();
    }
    const QString artistText = results.ArtistPart.isEmpty() ? query : results.ArtistPart;

    // Artists of MusicBrainz.
    TMBArtists artists;
    artists.Search(QStringLiteral("artist:") + MusicBrainzSearchText(artistText));
    // Library ids already matched through a web artist, so the library step does not list the same
    // artist a second time.
    QSet<int> libraryIds;
    for (int i = 0; i < artists.Count() && artists.GetMBArtist(i).Score >= MinScore; ++i) {
        const TMBArtist &found = artists.GetMBArtist(i);
        TSearchArtist artist;
        artist.Name = found.Name;
        artist.MBID = found.MBID;
        artist.Hint = found.Disambiguation;
        // The MBID is mapped to a library id here; 0 leaves the artist marked as not in the
        // library.
        artist.ArtistID = db.GetArtistID(found.MBID);
        artist.FromWeb = true;
        if (artist.ArtistID != 0)
            libraryIds.insert(artist.ArtistID);
        results.Artists << artist;
    }
    if (isStopped())
        return results;

    // Artists of the library.
    TSqlQuery library = db.Query("SRT_ArtistSearch");
    // Substring match: the artist text is wrapped in % on both sides for the q parameter.
    library.Bind(QStringLiteral("q"), u'%' + artistText + u'%').Exec();
    const TSqlRows &rows = library.Rows();
    for (int i = 0; i < rows.Count(); ++i) {
        const int id = rows.Value(i, QStringLiteral("id")).toInt();
        if (libraryIds.contains(id))
            continue;
        TSearchArtist artist;
        artist.Name = rows.Value(i, QStringLiteral("name")).toString();
        artist.MBID = rows.Value(i, QStringLiteral("mbid")).toString();
        artist.ArtistID = id;
        artist.FromWeb = false;
        results.Artists << artist;
    }
    if (isStopped())
        return results;

    // Albums.
    QSet<QString> groups;
    // With both an artist and a track part, albums come from the releases of matching recordings;
    // otherwise release groups are searched with the whole escaped query.
    if (!results.ArtistPart.isEmpty() && !results.TrackPart.isEmpty()) {
        TMBRecordings recordings;
        recordings.Search(QStringLiteral("recording:") + MusicBrainzQuoted(results.TrackPart) + QStringLiteral(" AND artist:")
                          + MusicBrainzQuoted(results.ArtistPart));
        for (int i = 0; i < recordings.Count() && recordings.GetRecording(i).Score >= MinScore; ++i) {
            const TMBRecording &recording = recordings.GetRecording(i);
            for (int r = 0; r < recording.Releases.Count(); ++r) {
                const TMBRelease &release = recording.Releases.GetRelease(r);
                const TMBReleaseGroup &group = release.ReleaseGroup;
                // A release group is listed once even when several recordings or releases lead to
                // it, under the title of the first release met.
                if (!IsTileType(group.ReleaseType) || groups.contains(group.MBID))
                    continue;
                groups.insert(group.MBID);
                results.Albums << TSearchAlbum{recording.Artist.MBID, group.MBID, group.ReleaseType, release.Title,
                                               recording.Artist.Name};
            }
        }
    } else {
        TMBReleaseGroups found;
        found.SearchQuery(MusicBrainzSearchText(query));
        for (int i = 0; i < found.Count() && found.GetReleaseGroup(i).Score >= MinScore; ++i) {
            const TMBReleaseGroup &group = found.GetReleaseGroup(i);
            // A release group without an artist yields an album whose artist MBID and name are
            // empty.
            const TMBArtist artist = group.Artist.value_or(TMBArtist());
            results.Albums << TSearchAlbum{artist.MBID, group.MBID, group.ReleaseType, group.Title, artist.Name};
        }
    }
    if (isStopped())
        return results;

    // Songs. A build without the YouTube key finds none; it is no failure of the search.
    try {
        // Only ENotConfigured is swallowed and leaves YouTube empty; any other exception leaves
        // RunSearch.
        results.YouTube = ViewYouTube().Search(query, 25);
    } catch (const ENotConfigured &) {
    }
    return results;
}

TSearchThread::TSearchThread(TDB &db, const QString &query, std::function<void(const TSearchResults &)> found,
                             std::function<void(const QString &)> failed)
{
    // The job captures a pointer, so db must outlive the job; the query and both callbacks are
    // copied into the lambda.
    TDB *database = &db;
    FJob = std::make_unique<TBackgroundJob>([database, query, found, failed](TJobToken &token) {
        TSearchResults results;
        QString failure;
        try {
            results = RunSearch(*database, query, [&token] { return token.Stopped(); });
        } catch (const std::exception &e) {
            failure = FailureText(e);
        }
        // A search stopped part-way returns partial results; they are dropped here, so neither
        // callback runs.
        if (token.Stopped())
            return;
        // Exactly one callback runs: found when no failure text was set, failed otherwise.
        token.Deliver([&] {
            if (failure.isEmpty())
                found(results);
            else
                failed(failure);
        });
    });
}

TSearchThread::~TSearchThread()
{
    // Stopping here means results that arrive after the owner is gone are never delivered.
    Stop();
}

void TSearchThread::Stop()
{
    FJob->Stop();
}

bool TSearchThread::Finished() const
{
    return FJob->Finished();
}
