/*
 * Holds what one artist tile shows and emits Changed after each setter so the drawing widget
 * repaints. LoadImage1 starts one picture worker at a time. Its result arrives on the item's
 * thread, is cut to the tile's proportion and is stored with the loaded flag. ClearPicture and the
 * destructor stop that worker, so a late result never reaches the item.
 */
#include "views/common/ArtistItem.h"

TArtistItem::TArtistItem(QObject *parent) : QObject(parent)
{
}

TArtistItem::~TArtistItem()
{
    // Stops the lookup so its callback, which captures this, is dropped instead of running on a
    // destroyed item.
    if (FLookup)
        FLookup->Stop();
}

void TArtistItem::SetArtistName(const QString &name)
{
    FArtistName = name;
    // The caption is reset to the name, so a caller's own caption must be set after the name.
    Caption = name;
    emit Changed();
}

void TArtistItem::SetCaption(const QString &caption)
{
    Caption = caption;
    emit Changed();
}

void TArtistItem::SetDownload(bool value)
{
    FDownload = value;
    emit Changed();
}

void TArtistItem::SetStatus(int status)
{
    FStatus = status;
    emit Changed();
}

void TArtistItem::LoadImage1(bool fromWeb)
{
    // A second request while one runs is dropped, even with a different fromWeb.
    if (FLoadImage)
        return;
    FLoadImage = true;
    FFromWeb = fromWeb;
    // The proportion is copied now, so a change to FImageRate during the load does not affect this
    // picture.
    const TImageProportion proportion = FImageRate;
    // Replacing an earlier, finished job destroys it. The callback runs on this item's thread, so
    // the flags need no locking.
    FLookup = std::make_unique<TLookupArtistImageThread>(this, ArtistID, FArtistName, ArtistMBID, fromWeb,
                                                         [this, proportion](const TPicture &picture) {
                                                             FLoadImage = false;
                                                             FPictureLoaded = true;
                                                             FPicture = CutToProportion(picture.Image, proportion);
                                                             emit Changed();
                                                         });
}

void TArtistItem::ClearPicture()
{
    if (FLookup)
        FLookup->Stop();
    // Dropping the stopped job lets a later LoadImage1 start afresh.
    FLookup.reset();
    FLoadImage = false;
    FPictureLoaded = false;
    FPicture = QImage();
    emit Changed();
}

void TArtistItem::Click()
{
    if (OnClick)
        OnClick(this);
}
