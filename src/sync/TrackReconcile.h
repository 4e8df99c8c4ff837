#pragma once

#include <QList>
#include <QSet>
#include <QString>

class TSqlConnection;

// Moves what the user has on tracks outside an artist's discography (its files imported by their tags,
// the tracks of an album that left the discography) to the matching tracks of that discography: same
// artist, same folded title, and where several match the nearest length. Every source of the track
// (files, cloud files, pinned sources) and every playlist and favourites entry move together; a track
// that matches nothing keeps them. Each call is one transaction (under ImportLock), so a kill at any
// moment leaves every file on exactly one place.
class TTrackReconcile {
public:
    explicit TTrackReconcile(TSqlConnection &connection);

    // The artist's tracks imported by their tags go to its discography; by-tags albums left empty are
    // removed, and the artist's wait for its discography ends. Returns the tracks moved.
    int ReconcileArtist(int artistId);

    // An album the discography no longer lists, about to be deleted: true when it holds something of
    // the user's (a source, a playlist or favourites entry).
    bool HoldsUserThings(int albumId);
    // Moves the user's tracks of such an album to the matching tracks of the artist's other albums
    // (leaving out excludedAlbums, the ones that are going too) and deletes the album when nothing of
    // the user's is left on it. False when the album is kept, with what did not match.
    bool RescueAlbum(int artistId, int albumId, const QSet<int> &excludedAlbums);

private:
    struct TTrack {
        int Id = 0;
        QString Title; // folded
        int Time = 0;
        QString Recording;
    };
    // The tracks of the artist's release-group albums, except excludedAlbums.
    QList<TTrack> Discography(int artistId, const QSet<int> &excludedAlbums);
    // The best of the discography's tracks for one track; null when none has its title.
    static const TTrack *Match(const TTrack &track, const QList<TTrack> &discography);
    // Moves the sources and playlist entries of one track to another.
    void Move(int fromTrack, const TTrack &to);
    QList<TTrack> Tracks(const QString &name, const QString &sql, const QString &param, int value);

    TSqlConnection &FConnection;
};
