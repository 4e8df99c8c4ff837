#pragma once

#include "views/library/AlbumPlayFrame.h"

#include <QList>
#include <QString>
#include <functional>

// The one album player a view opens for its album tiles: made on the first click, reused for the next
// album, a click on the album already open does nothing, its close picture closes and frees it.
// changed() follows every opening and closing.
class TAlbumPlayerSlot {
public:
    TAlbumPlayerSlot(QObject *owner, TDB *db, TPlayerFrame *player, QString name, TAlbumPlayStyle style,
                     std::function<void()> changed);
    ~TAlbumPlayerSlot();
    TAlbumPlayerSlot(const TAlbumPlayerSlot &) = delete;
    TAlbumPlayerSlot &operator=(const TAlbumPlayerSlot &) = delete;

    TAlbumPlayFrame *Frame() const { return FFrame; }
    // The place among the albums of the tile whose album is open; -1 when none is.
    int Index(const QList<TAlbumItem *> &albums) const;
    void Open(TAlbumItem *album);
    // The close picture: closed and freed.
    void Close();
    // Freed at once, without a closing (the tiles go).
    void Free();

private:
    QObject *FOwner;
    TDB *FDB;
    TPlayerFrame *FPlayer;
    QString FName;
    TAlbumPlayStyle FStyle;
    std::function<void()> FChanged;
    TAlbumPlayFrame *FFrame = nullptr;
};
