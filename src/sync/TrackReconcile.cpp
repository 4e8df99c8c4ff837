/*
 * Moves what the user has on tracks imported by their tags onto the matching recordings of the
 * artist's identified discography, where matching is by equal folded title and nearest length.
 * ReconcileArtist does this for all of an artist's by-tags tracks, deleting each matched track and
 * then the albums left empty; RescueAlbum moves the user-held tracks of one album onto other
 * albums and deletes it when nothing of the user's is left. Both run in their own TSyncBatch
 * transaction, rolled back and rethrown on any error, and share Tracks, Discography, Match and
 * Move.
 */
#include "sync/TrackReconcile.h"

#include "storage/SqlConnection.h"
#include "storage/SqlQuery.h"
#include "support/Log.h"
#include "sync/SyncBatch.h"

#include <cstdlib>

namespace {

// The artist's tracks imported by their tags: albums without a release group, tracks without a recording.
const char *const ByTagsSql =
    "SELECT Track.id, Track.title_folded, Track.time, Track.recording_mbid\n"
    "FROM Album CROSS JOIN AlbumRelease CROSS JOIN Track\n"
    "WHERE Album.id_artist = :id AND Album.mbid_group IS NULL AND AlbumRelease.id_album = Album.id\n"
    "AND Track.id_album_release = AlbumRelease.id AND Track.recording_mbid IS NULL\n"
    "ORDER BY Track.id";

// The tracks of one album that carry a source or a playlist entry.
const char *const UserTracksSql =
    "SELECT Track.id, Track.title_folded, Track.time, Track.recording_mbid\n"
    "FROM AlbumRelease CROSS JOIN Track\n"
    "WHERE AlbumRelease.id_album = :id AND Track.id_album_release = AlbumRelease.id\n"
    "AND (EXISTS (SELECT 1 FROM TrackSources WHERE TrackSources.id_track = Track.id)\n"
    "  OR EXISTS (SELECT 1 FROM PlaylistTrack WHERE PlaylistTrack.id_track = Track.id))\n"
    "ORDER BY Track.id";

} // namespace

TTrackReconcile::TTrackReconcile(TSqlConnection &connection) : FConnection(connection)
{
}

// Runs one query bound by a single integer parameter; the SQL must return id, folded title, time
// and recording MBID in that order.
QList<TTrackReconcile::TTrack> TTrackReconcile::Tracks(const QString &name, const QString &sql, const QString &param, int value)
{
    TSqlQuery query(FConnection, name, sql);
    query.Bind(param, value).Exec();
    QList<TTrack> tracks;
    tracks.reserve(query.RowCount());
    for (const QVariantList &row : query.Rows().Data)
        tracks.append({row.at(0).toInt(), row.at(1).toString(), row.at(2).toInt(), row.at(3).toString()});
    return tracks;
}

// Only tracks with a recording on albums with a release group count; excluded albums are filtered
// here by the id_album column rather than in SQL.
QList<TTrackReconcile::TTrack> TTrackReconcile::Discography(int artistId, const QSet<int> &excludedAlbums)
{
    TSqlQuery query(FConnection, QStringLiteral("ReconcileDiscography"),
                    QStringLiteral("SELECT Track.id, Track.title_folded, Track.time, Track.recording_mbid, Album.id AS id_album\n"
                                   "FROM Album CROSS JOIN AlbumRelease CROSS JOIN Track\n"
                                   "WHERE Album.id_artist = :id AND Album.mbid_group IS NOT NULL AND AlbumRelease.id_album = Album.id\n"
                                   "AND Track.id_album_release = AlbumRelease.id AND Track.recording_mbid IS NOT NULL\n"
                                   "ORDER BY Track.id"));
    query.Bind(QStringLiteral("id"), artistId).Exec();
    QList<TTrack> tracks;
    for (const QVariantList &row : query.Rows().Data) {
        if (!excludedAlbums.contains(row.at(4).toInt()))
            tracks.append({row.at(0).toInt(), row.at(1).toString(), row.at(2).toInt(), row.at(3).toString()});
    }
    return tracks;
}

// An empty title never matches. Example: track time 200 against same-title candidates of 0, 190
// and 215: 0 is taken first, 190 is nearer (10 against 200) and replaces it, 215 (15) does not; on
// a tie the earlier candidate stays.
const TTrackReconcile::TTrack *TTrackReconcile::Match(const TTrack &track, const QList<TTrack> &discography)
{
    const TTrack *best = nullptr;
    for (const TTrack &candidate : discography) {
        if (candidate.Title != track.Title || candidate.Title.isEmpty())
            continue;
        // A length of 0 is unknown: the first of the title then.
        if (!best || (track.Time > 0 && std::abs(candidate.Time - track.Time) < std::abs(best->Time - track.Time)))
            best = &candidate;
    }
    return best;
}

void TTrackReconcile::Move(int fromTrack, const TTrack &to)
{
    // Sources are handled one by one, so a stream the target already has is deleted instead of
    // added a second time.
    TSqlQuery sources(FConnection, QStringLiteral("ReconcileSources"), QStringLiteral("SELECT id, stream FROM TrackSources WHERE id_track = :id ORDER BY id"));
    sources.Bind(QStringLiteral("id"), fromTrack).Exec();
    for (const QVariantList &row : sources.Rows().Data) {
        // The stream may already be a source of the recording (a file found twice): kept once.
        TSqlQuery there(FConnection, QStringLiteral("ReconcileSourceThere"),
                        QStringLiteral("SELECT TrackSources.id FROM TrackSources, Track\n"
                                       "WHERE TrackSources.stream = :stream AND Track.id = TrackSources.id_track\n"
                                       "AND (Track.id = :to OR Track.recording_mbid = :recording) AND TrackSources.id <> :id LIMIT 1"));
        there.Bind(QStringLiteral("stream"), row.at(1))
            .Bind(QStringLiteral("to"), to.Id)
            .Bind(QStringLiteral("recording"), to.Recording)
            .Bind(QStringLiteral("id"), row.at(0))
            .Exec();
        TSqlQuery move(FConnection, QStringLiteral("ReconcileSourceMove"),
                       there.IsEmpty() ? QStringLiteral("UPDATE TrackSources SET id_track = :to WHERE id = :id")
                                       : QStringLiteral("DELETE FROM TrackSources WHERE id = :id"));
        move.Bind(QStringLiteral("to"), to.Id).Bind(QStringLiteral("id"), row.at(0)).Exec();
    }
    // Playlist entries take both the new track id and its recording MBID.
    TSqlQuery entries(FConnection, QStringLiteral("ReconcilePlaylistMove"),
                      QStringLiteral("UPDATE PlaylistTrack SET id_track = :to, mbid_track = :recording WHERE id_track = :from"));
    entries.Bind(QStringLiteral("to"), to.Id).Bind(QStringLiteral("recording"), to.Recording).Bind(QStringLiteral("from"), fromTrack).Exec();
}

int TTrackReconcile::ReconcileArtist(int artistId)
{
    // Everything below commits together or is rolled back together.
    TSyncBatch batch(FConnection);
    batch.Begin();
    int moved = 0;
    int byTagsCount = 0;
    try {
        const QList<TTrack> byTags = Tracks(QStringLiteral("ReconcileByTags"), QString::fromLatin1(ByTagsSql), QStringLiteral("id"), artistId);
        byTagsCount = int(byTags.size());
        // The discography is loaded only when there are by-tags tracks to match.
        const QList<TTrack> discography = byTags.isEmpty() ? QList<TTrack>() : Discography(artistId, {});
        for (const TTrack &track : byTags) {
            const TTrack *match = Match(track, discography);
            if (!match)
                continue;
            Move(track.Id, *match);
            // The matched track is deleted after its sources and entries moved, so nothing still
            // points at it.
            TSqlQuery del(FConnection, QStringLiteral("ReconcileTrackDel"), QStringLiteral("DELETE FROM Track WHERE id = :id"));
            del.Bind(QStringLiteral("id"), track.Id).Exec();
            ++moved;
        }
        // Empty releases are deleted before empty albums, so an album whose last release went also
        // goes; only albums without a release group are touched.
        if (moved > 0) {
            TSqlQuery empty(FConnection, QStringLiteral("ReconcileEmptyAlbums"),
                            QStringLiteral("DELETE FROM AlbumRelease WHERE id_album IN (SELECT id FROM Album WHERE id_artist = :id AND mbid_group IS NULL)\n"
                                           "AND NOT EXISTS (SELECT 1 FROM Track WHERE Track.id_album_release = AlbumRelease.id);\n"
                                           "DELETE FROM Album WHERE id_artist = :id AND mbid_group IS NULL\n"
                                           "AND NOT EXISTS (SELECT 1 FROM AlbumRelease WHERE AlbumRelease.id_album = Album.id)"));
            empty.Bind(QStringLiteral("id"), artistId).Exec();
        }
        // Only an artist whose awaiting_mbid is 2 is reset to 0; any other value is left.
        TSqlQuery done(FConnection, QStringLiteral("ReconcileArtistDone"),
                       QStringLiteral("UPDATE Artist SET awaiting_mbid = 0 WHERE id = :id AND awaiting_mbid = 2"));
        done.Bind(QStringLiteral("id"), artistId).Exec();
        batch.Commit();
    } catch (...) {
        batch.Rollback();
        throw;
    }
    // Logged after the commit, so only a committed match is reported.
    if (moved > 0)
        WriteLog(QStringLiteral("Artist[%1] %2 of %3 tracks of its files matched to its discography").arg(artistId).arg(moved).arg(byTagsCount));
    return moved;
}

bool TTrackReconcile::HoldsUserThings(int albumId)
{
    // True when any track on any release of the album has a source or a playlist entry.
    TSqlQuery query(FConnection, QStringLiteral("ReconcileHoldsUserThings"),
                    QStringLiteral("SELECT EXISTS (SELECT 1 FROM AlbumRelease, Track, TrackSources WHERE AlbumRelease.id_album = :id\n"
                                   "  AND Track.id_album_release = AlbumRelease.id AND TrackSources.id_track = Track.id)\n"
                                   "OR EXISTS (SELECT 1 FROM AlbumRelease, Track, PlaylistTrack WHERE AlbumRelease.id_album = :id\n"
                                   "  AND Track.id_album_release = AlbumRelease.id AND PlaylistTrack.id_track = Track.id) AS holds"));
    query.Bind(QStringLiteral("id"), albumId).Exec();
    return query.Value(QStringLiteral("holds")).toBool();
}

bool TTrackReconcile::RescueAlbum(int artistId, int albumId, const QSet<int> &excludedAlbums)
{
    TSyncBatch batch(FConnection);
    batch.Begin();
    bool kept = true;
    try {
        const QList<TTrack> tracks = Tracks(QStringLiteral("ReconcileUserTracks"), QString::fromLatin1(UserTracksSql), QStringLiteral("id"), albumId);
        // The album itself is excluded, so its tracks can only be matched onto other albums.
        QSet<int> others = excludedAlbums;
        others.insert(albumId);
        const QList<TTrack> discography = tracks.isEmpty() ? QList<TTrack>() : Discography(artistId, others);
        for (const TTrack &track : tracks) {
            if (const TTrack *match = Match(track, discography))
                Move(track.Id, *match);
        }
        // Checked after the moves: tracks that found no match keep the album. True is returned
        // only when it was deleted.
        kept = HoldsUserThings(albumId);
        if (!kept) {
            TSqlQuery del(FConnection, QStringLiteral("ReconcileAlbumDel"), QStringLiteral("DELETE FROM Album WHERE id = :id"));
            del.Bind(QStringLiteral("id"), albumId).Exec();
        }
        batch.Commit();
    } catch (...) {
        batch.Rollback();
        throw;
    }
    return !kept;
}
