/*
 * Holds the captions and picture of an album tile, and emits Changed after each setter so the
 * drawing widget can repaint. Title, artist, date and rank feed the two caption lines. The picture
 * comes from one lookup at a time, whose callback either sets the picture or only marks it as
 * arrived.
 */
#include "views/common/AlbumItem.h"

TAlbumItem::TAlbumItem(QObject *parent) : QObject(parent)
{
}

// The running lookup is stopped first, since its callback captures this item.
TAlbumItem::~TAlbumItem()
{
    if (FLookup)
        FLookup->Stop();
}

void TAlbumItem::SetTitle(const QString &title)
{
    FTitle = title;
    FLine1 = title;
    emit Changed();
}

void TAlbumItem::SetArtist(const QString &artist)
{
    FArtist = artist;
    FLine2 = artist;
    FLine2Hint = artist;
    emit Changed();
}

// Date and artist share the second line, so whichever setter runs last wins. For example,
// "1997-05-21" shows "1997", with the full date as the hint.
void TAlbumItem::SetDate(const QString &date)
{
    FDate = date;
    FLine2 = date.left(4);
    FLine2Hint = date;
    emit Changed();
}

void TAlbumItem::SetReleaseType(TMBReleaseType type)
{
    FReleaseType = type;
    emit Changed();
}

// The line is built from FTitle, so call this after SetTitle: rank 3 with "Help" gives "3: Help".
// lastWeekRank is only stored.
void TAlbumItem::Rank(int rank, int lastWeekRank)
{
    FLastWeekRank = lastWeekRank;
    FLine1 = QString::number(rank) + QStringLiteral(": ") + FTitle;
    emit Changed();
}

void TAlbumItem::SetDownload(bool value)
{
    FDownload = value;
    emit Changed();
}

QString TAlbumItem::TypeLabel() const
{
    switch (FReleaseType) {
    case mbrtSingle:
        return QStringLiteral("Сингл");
    case mbrtEP:
        return QStringLiteral("EP");
    case mbrtCompilation:
        return QStringLiteral("Сборник");
    default:
        return QString();
    }
}

void TAlbumItem::SetPicture(const TPicture &picture)
{
    FPictureArrived = true;
    FPicture = picture;
    emit Changed();
}

// A new lookup replaces the old one. The old one is stopped, and clearing FPictureArrived makes
// LoadingImage report true until the new callback runs.
void TAlbumItem::LoadImage(int albumId)
{
    if (FLookup)
        FLookup->Stop();
    FPictureArrived = false;
    FLookup = std::make_unique<TLookupAlbumImage>(this, albumId, [this](const TPicture &picture) {
        // A library album without a picture file shows none.
        if (!picture.IsNull())
            SetPicture(picture);
        else
            FPictureArrived = true;
    });
}

// Works like LoadImage but searches the web, and passes AlbumGroupMBID on for the Cover Art
// Archive step.
void TAlbumItem::DownloadImage(const QString &artist, const QString &title)
{
    if (FLookup)
        FLookup->Stop();
    FPictureArrived = false;
    FLookup = std::make_unique<TLookupAlbumImage>(this, artist, title, AlbumGroupMBID, [this](const TPicture &picture) {
        if (!picture.IsNull())
            SetPicture(picture);
        else
            FPictureArrived = true;
    });
}

void TAlbumItem::Click()
{
    if (OnClick)
        OnClick(this);
}
