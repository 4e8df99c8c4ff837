#pragma once

#include "views/common/AlbumItem.h"
#include "views/library/ArtistCardFrame.h"
#include "views/common/ConcertItem.h"
#include "views/common/PictureJob.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <memory>

class TDB;

// A new concert of a library artist near the region, with the artist's picture from the library.
class TNewConcertItem : public QObject {
    Q_OBJECT
public:
    explicit TNewConcertItem(QObject *parent = nullptr) : QObject(parent) {}
    ~TNewConcertItem() override;
    QString ArtistName;
    QString ArtistMBID;
    int ArtistID = 0;
    QString Title;
    TEventDateTexts DateTexts;
    QString TicketURL;
    // TLoadArtistImageFromDB: the artist's picture file, cut square.
    void LoadArtistImage();
    const QImage &Picture() const { return FPicture; }

signals:
    void Changed();

private:
    QImage FPicture;
    std::unique_ptr<TPictureJob> FJob;
};

// The news tab: new albums of the library's artists, newest first, nine at a time, and their upcoming
// concerts near the user's region.
class TNewsTab : public QObject {
    Q_OBJECT
public:
    static constexpr int PageSize = 9;

    TNewsTab(TDB *db, ICardHost *host, QObject *parent = nullptr);
    ~TNewsTab() override;

    // 0: the first nine again; less than shown: trimmed to that many; else the next nine from offset.
    void ShowAlbums(int offset);
    void ShowConcerts();
    // "Больше" and "Меньше".
    void More();
    void Less();
    bool LessVisible() const { return FLessVisible; }
    // "Больше" is worth showing: the last page was full.
    bool MoreVisible() const { return FMoreVisible; }

    const QList<TAlbumItem *> &NewAlbumsItems() const { return FAlbums; }
    const QList<TNewConcertItem *> &NewConcertsItems() const { return FConcerts; }
    bool AlbumsShown() const { return !FAlbums.isEmpty(); }
    // The concert block is on show when the library has any new concert row at all.
    bool ConcertsShown() const { return FConcertRows > 0; }
    // "Нет концертов в этом регионе" (200 pixels wide), and "Нет новостей" when neither block shows.
    bool NoConcertsInRegion() const { return FConcertRows > 0 && FConcerts.isEmpty(); }
    bool NoNews() const { return !AlbumsShown() && !ConcertsShown(); }
    QString RegionName() const;
    // A click on an artist's name.
    void OpenArtist(int artistId, const QString &mbid, const QString &name);

signals:
    void AlbumsChanged();
    void ConcertsChanged();

private:
    void AppendAlbums(int offset);

    TDB *FDB;
    ICardHost *FHost;
    QList<TAlbumItem *> FAlbums;
    QList<TNewConcertItem *> FConcerts;
    int FConcertRows = 0;
    bool FLessVisible = false;
    bool FMoreVisible = false;
};
