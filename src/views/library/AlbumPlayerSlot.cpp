/*
 * Keeps at most one album player frame for a view's album tiles. Open creates it on first use with
 * the slot's name, owner and style, and plays each new album but ignores one already shown. Close
 * closes the album first, while Free only deletes the frame. Changes are reported through changed.
 */
#include "views/library/AlbumPlayerSlot.h"

TAlbumPlayerSlot::TAlbumPlayerSlot(QObject *owner, TDB *db, TPlayerFrame *player, QString name, TAlbumPlayStyle style,
                                   std::function<void()> changed)
    : FOwner(owner), FDB(db), FPlayer(player), FName(std::move(name)), FStyle(style), FChanged(std::move(changed))
{
}

TAlbumPlayerSlot::~TAlbumPlayerSlot()
{
    delete FFrame;
}

int TAlbumPlayerSlot::Index(const QList<TAlbumItem *> &albums) const
{
    if (!FFrame || !FFrame->Visible())
        return -1;
    return int(albums.indexOf(FFrame->AlbumItem()));
}

void TAlbumPlayerSlot::Open(TAlbumItem *album)
{
    if (!FFrame) {
        FFrame = new TAlbumPlayFrame(FDB, FPlayer, FOwner);
        FFrame->setObjectName(FName);
        if (FStyle == apsVer)
            FFrame->SetStyle(apsVer);
        FFrame->OnClose = [this] { Close(); };
    }
    if (FFrame->Visible() && FFrame->AlbumItem() == album)
        return;
    FFrame->SetAlbumItem(album, album->Tag);
    FFrame->AlbumPlay();
    if (FChanged)
        FChanged();
}

void TAlbumPlayerSlot::Close()
{
    if (!FFrame)
        return;
    FFrame->AlbumClose();
    // deleteLater, not delete, because OnClose calls Close from inside the frame itself. Free
    // deletes at once instead.
    FFrame->deleteLater();
    FFrame = nullptr;
    if (FChanged)
        FChanged();
}

void TAlbumPlayerSlot::Free()
{
    delete FFrame;
    FFrame = nullptr;
    if (FChanged)
        FChanged();
}
