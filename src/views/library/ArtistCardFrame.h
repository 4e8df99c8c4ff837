#pragma once

#include "support/BackgroundJob.h"
#include "sync/DownloadQueue.h"
#include "views/common/AlbumItem.h"
#include "views/library/AlbumPlayFrame.h"
#include "views/common/ArtistItem.h"
#include "views/common/ConcertItem.h"
#include "views/common/VideoItem.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

class TDB;
class TPlayerFrame;
struct TBandsInTownEvent;

// An artist as a tile hands it to whoever opens its card.
struct TArtistRef {
    int Id = 0;
    QString MBID;
    QString Name;
    bool Download = false;
};

// What an artist card asks of the main window.
class ICardHost {
public:
    virtual ~ICardHost() = default;
    virtual void ArtistOpen(const TArtistRef &artist) = 0;
    virtual void MyArtistsAdd(int id, const QString &mbid, bool download, const QString &name) = 0;
    virtual void MyArtistsSort() = 0;
    // Removes the tile of the artist from "Мои артисты".
    virtual void MyArtistsDel(int artistId) = 0;
    virtual void QueueDownload(TDownloadQueueType type, const QString &value) = 0;
    virtual void StartDownloads() = 0;
    virtual void ShowMessage(const QString &text) = 0;
    // The player's list panel (a video was chosen).
    virtual void ShowPlayerList() = 0;
};

// One concert as the card lists it, from the library or the concert service.
struct TCardConcert {
    QString Location;
    QDateTime DateTime;
    QString Title;
    QString TicketURL;
    double Lat = 0;
    double Lng = 0;
};

// The state of one block of the card: its text while it loads, when it is empty or failed (a click on
// a failure retries it), and its width then.
struct TCardBlockText {
    QString Text;
    bool Retry = false;
    int Width = 110;
    bool Shown() const { return !Text.isEmpty(); }
};

// The artist card: five blocks (biography, albums, concerts, videos, similar artists), each filled from
// the library when the artist is in it and its data is complete, otherwise from the web services on a
// worker of its own; subscribing and unsubscribing. The widget observes it and forwards clicks. A
// worker whose card is gone hands back nothing.
class TArtistCardFrame : public QObject {
    Q_OBJECT
public:
    enum TBlock { cbBio, cbAlbums, cbConcerts, cbVideos, cbSimilar, cbCount };
    static QString BlockTitle(TBlock block);
    static QString RetryText() { return QStringLiteral("\rКликни чтобы повторить"); }
    static constexpr int MaxSimilar = 20;
    static constexpr int MaxVideos = 25;

    TArtistCardFrame(TDB *db, TPlayerFrame *player, ICardHost *host, QObject *parent = nullptr);
    ~TArtistCardFrame() override;

    QString FMBIDArtist;
    QString FArtistName;
    int ArtistID = 0;
    bool Download = false;
    bool DiscographyLoad() const { return FDiscographyLoad; }
    bool DownloadConcerts() const { return FDownloadConcerts; }

    void LoadArtist();
    void LoadBio();
    void LoadDiscography();
    void LoadConcerts();
    void LoadVideos();
    void LoadSimilar();
    // A click on a block's text: a failure retries the block.
    void BlockTextClicked(TBlock block);

    bool Subscribe();
    void Unsubscribe();

    // What the blocks show.
    const TCardBlockText &BlockText(TBlock block) const { return FText[block]; }
    QString Bio() const { return FBio; }
    // The line under the biography naming where it comes from ("Источник: Википедия"), and its page.
    QString BioSource() const { return FBioSource; }
    QString BioSourceUrl() const { return FBioSourceUrl; }
    const QList<TAlbumItem *> &Albums() const { return FAlbums; }
    const QList<TConcertItem *> &Concerts() const { return FConcerts; }
    bool RegionBarVisible() const { return FRegionBarVisible; }
    // The region filter "Концерты в" (true) or "Все концерты".
    bool RegionFilter() const { return FRegionFilter; }
    void SetRegionFilter(bool inRegion);
    const QList<TVideoItem *> &Videos() const { return FVideos; }
    const QList<TArtistItem *> &ArtistsSimilar() const { return FSimilar; }
    TAlbumPlayFrame *AlbumPlay() const { return FAlbumPlayFrame; }
    int AlbumPlayIndex() const;

    // A click on an album tile: the album player opens for it (created on first use).
    void OpenAlbum(TAlbumItem *album);
    // The album player's close picture.
    void CloseAlbum();
    // The album was fetched into the library: its tile takes the id, its cover, loses the mark; an
    // open album player showing it shows it again from the library.
    void AlbumArrived(int albumId, const QString &releaseGroupMBID);

signals:
    void BlockChanged(int block);
    // The album player was created, closed, or changed size: the albums are laid out again.
    void AlbumPlayChanged();

private:
    void SetText(TBlock block, const QString &text, bool retry, int width);
    void Failure(TBlock block, const QString &message);
    void ShowBio(const QString &bio, const QString &source, const QString &lang, const QString &url);
    void ShowDiscography(const TMBReleaseGroups &groups);
    void AddAlbumTile(TAlbumItem *item);
    void ShowConcerts();
    void FreeAlbums();
    void FreeConcerts();
    void FreeVideos();
    void FreeSimilar();

    TDB *FDB;
    QPointer<TPlayerFrame> FPlayer;
    ICardHost *FHost;
    bool FDiscographyLoad = false;
    bool FDownloadConcerts = false;
    bool FAlbumOpening = false;
    bool FRegionFilter = true;
    bool FRegionBarVisible = false;
    TCardBlockText FText[cbCount];
    QString FBio;
    QString FBioSource;
    QString FBioSourceUrl;
    QList<TAlbumItem *> FAlbums;
    QList<TCardConcert> FConcertRows;
    QList<TConcertItem *> FConcerts;
    QList<TVideoItem *> FVideos;
    QList<TArtistItem *> FSimilar;
    TAlbumPlayFrame *FAlbumPlayFrame = nullptr;
    std::unique_ptr<TBackgroundJob> FJobs[cbCount];
};
