#pragma once

#include "services/MusicBrainz.h"
#include "views/common/AlbumPictureLookup.h"
#include "views/common/Pictures.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// An album tile: a square picture over two caption lines (title; artist or year) with the type label.
// The widget draws it; this holds what it shows and loads its picture on a worker.
class TAlbumItem : public QObject {
    Q_OBJECT
public:
    explicit TAlbumItem(QObject *parent = nullptr);
    ~TAlbumItem() override;

    QString FTitle;
    QString FArtist;
    QString FDate;
    TMBReleaseType FReleaseType = mbrtNone;
    int ArtistID = 0;
    QString ArtistMBID;
    int AlbumGroupID = 0; // library album id; 0 when not in the library or still queued
    QString AlbumGroupMBID;
    int AlbumReleaseActiveID = 0;
    int Tag = 0;
    std::function<void(TAlbumItem *)> OnClick;

    void SetTitle(const QString &title);
    void SetArtist(const QString &artist);
    // Shows the first four characters (the year) on the second line, the whole date as its tool tip.
    void SetDate(const QString &date);
    void SetReleaseType(TMBReleaseType type);
    // The first line becomes the rank, ": " and the title.
    void Rank(int rank, int lastWeekRank);
    bool Download() const { return FDownload; }
    void SetDownload(bool value);

    // What the tile shows.
    QString Line1() const { return FLine1; }
    QString Line1Hint() const { return FTitle; }
    QString Line2() const { return FLine2; }
    QString Line2Hint() const { return FLine2Hint; }
    // "Сингл", "EP", "Сборник" or nothing.
    QString TypeLabel() const;

    // The library's picture of the album (no web lookup).
    void LoadImage(int albumId);
    // The picture looked up on the web for the artist and title (and the release group).
    void DownloadImage(const QString &artist, const QString &title);
    const TPicture &Picture() const { return FPicture; }
    bool LoadingImage() const { return bool(FLookup) && !FPictureArrived; }
    void SetPicture(const TPicture &picture);

    void Click();

signals:
    void Changed();

private:
    QString FLine1;
    QString FLine2;
    QString FLine2Hint;
    int FLastWeekRank = 0;
    bool FDownload = false;
    TPicture FPicture;
    bool FPictureArrived = false;
    std::unique_ptr<TLookupAlbumImage> FLookup;
};
