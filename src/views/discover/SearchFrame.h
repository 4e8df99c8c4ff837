#pragma once

#include "views/common/AlbumItem.h"
#include "views/library/AlbumPlayFrame.h"
#include "views/library/AlbumPlayerSlot.h"
#include "views/library/ArtistCardFrame.h"
#include "views/common/ArtistItem.h"
#include "views/discover/SearchThread.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

class TDB;
class TPlayerFrame;
class TTrackItem;

// The search panel's logic: one search at a time (a new one stops the old, whose results never
// arrive), the three blocks of results, and their actions: an artist opens its card, an album its
// player below it, a song plays with the panel's songs as the queue.
class TSearchFrame : public QObject {
    Q_OBJECT
public:
    TSearchFrame(TDB *db, TPlayerFrame *player, ICardHost *host, QObject *parent = nullptr);
    ~TSearchFrame() override;

    // Enter or the search button.
    void Search1(const QString &query);
    QString Fq1() const { return FQuery; }
    bool Searching() const { return bool(FThread); }

    const QList<TArtistItem *> &Artists() const { return FArtists; }
    const QList<TAlbumItem *> &Albums() const { return FAlbums; }
    const QList<TTrackItem *> &Tracks() const { return FTracks; }
    // "АЛЬБОМЫ", or with an artist and a song "АЛЬБОМЫ <ARTIST> C ПЕСНЕЙ "<SONG>"".
    QString AlbumsTitle() const { return FAlbumsTitle; }
    // The centred message: "Поиск" at first, the query not found, or a failure.
    QString Message() const { return FMessage; }
    bool ResultsShown() const { return FResultsShown; }
    TAlbumPlayFrame *AlbumPlay() const { return FAlbumPlayer.Frame(); }
    int AlbumPlayIndex() const { return FAlbumPlayer.Index(FAlbums); }
    void OpenAlbum(TAlbumItem *album) { FAlbumPlayer.Open(album); }
    void CloseAlbum() { FAlbumPlayer.Close(); }

signals:
    // Results, the message or the searching state changed.
    void Changed();
    void AlbumPlayChanged();

private:
    void Clear();
    void Show(const TSearchResults &results);
    void Failed(const QString &message);
    void PlayRow(TTrackItem *row);

    TDB *FDB;
    QPointer<TPlayerFrame> FPlayer;
    ICardHost *FHost;
    QString FQuery;
    std::unique_ptr<TSearchThread> FThread;
    QList<TArtistItem *> FArtists;
    QList<TAlbumItem *> FAlbums;
    QList<TTrackItem *> FTracks;
    QString FAlbumsTitle;
    QString FMessage = QStringLiteral("Поиск");
    bool FResultsShown = false;
    TAlbumPlayerSlot FAlbumPlayer;
};
