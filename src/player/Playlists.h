#pragma once

#include <QList>
#include <QObject>
#include <QString>

class TDB;
class TPlayerFrame;
class TTrackItem;

struct TPlaylistLine {
    int Id = 0;
    QString Name;
    bool Favourites = false;
};

// The user's playlists as the player's playlists menu lists them: line 0 is always the favourites.
class TPlaylists {
public:
    static constexpr const char *FavouritesName = "Избранные";
    static constexpr const char *DefaultNewName = "Playlist";

    explicit TPlaylists(TDB *db) : FDB(db) {}

    // Reads the playlists; raises EError on a database failure.
    void Load();
    const QList<TPlaylistLine> &Lines() const { return FLines; }
    int FavouritesID() const { return FLines.isEmpty() ? 0 : FLines.first().Id; }
    const TPlaylistLine *Find(int id) const;

    // A name that is empty after trimming creates nothing (returns 0); otherwise it is stored as typed.
    int Create(const QString &name);
    // The favourites keep their name; an unchanged name writes nothing. Returns whether it was renamed.
    bool Rename(int id, const QString &name);
    // The favourites cannot be deleted. Returns whether it was.
    bool Delete(int id);
    void Clear(int id);

    // The rows of a playlist in their order, as dark playlist rows owned by parent: tag = row id.
    QList<TTrackItem *> Rows(int id, TPlayerFrame *player, QObject *parent) const;
    void DeleteRow(int rowId);
    // Moves a row to a new place; the playlist keeps that order from then on.
    void MoveRow(int id, int rowId, int newIndex);

private:
    TDB *FDB;
    QList<TPlaylistLine> FLines;
};
