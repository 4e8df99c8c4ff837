#pragma once

#include "services/MusicBrainz.h"
#include "support/BackgroundJob.h"
#include "sync/PopularCharts.h"
#include "views/common/AlbumItem.h"
#include "views/library/AlbumPlayFrame.h"
#include "views/library/AlbumPlayerSlot.h"
#include "views/library/ArtistCardFrame.h"
#include "views/common/ArtistItem.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

class TDB;
class TPlayerFrame;
class TTrackItem;

// The popular view: album tiles, song rows and artist tiles of the charts that TPopularCharts loads, a
// chart menu per block, pages of 20, the album player, and the confirmation of which MusicBrainz artist a
// chart artist is before its card opens.
class TPopular : public QObject {
    Q_OBJECT
public:
    TPopular(TDB *db, TPlayerFrame *player, ICardHost *host, QObject *parent = nullptr);
    ~TPopular() override;

    // The charts of the synchronisation (created after the window).
    void SetCharts(TPopularCharts *charts) { FCharts = charts; }
    TPopularCharts *Charts() const { return FCharts; }

    // The block's text in place of its content ("Ожидание...", "Загрузка...", "Нет альбомов", a
    // failure), its width while it shows one (0: the content decides).
    QString BlockText(TChartKind kind) const { return FText[int(kind)]; }
    int BlockWidth(TChartKind kind) const { return FWidth[int(kind)]; }
    // The chart button's caption: the chosen menu item's without "&".
    QString ButtonCaption(TChartKind kind) const;
    QStringList MenuCaptions(TChartKind kind) const;
    int Chosen(TChartKind kind) const;
    // A chart picked in the kind's menu: a forced load on the kind's worker.
    void ChooseChart(TChartKind kind, int index);

    // The loader's hand-backs.
    void ChartLoaded(TChartKind kind);
    void ChartFailed(TChartKind kind, const QString &message);

    void PopularAlbumsShow(int page);
    void PopularTracksShow();
    void PopularArtistsShow(int page);
    int Page(TChartKind kind) const { return kind == TChartKind::Albums ? FAlbumsPage : FArtistsPage; }
    int Pages(TChartKind kind) const { return kind == TChartKind::Albums ? FAlbumsPages : FArtistsPages; }
    void NextPage(TChartKind kind);
    void PrevPage(TChartKind kind);

    const QList<TAlbumItem *> &Albums() const { return FAlbums; }
    const QList<TTrackItem *> &Tracks() const { return FTracks; }
    const QList<TArtistItem *> &Artists() const { return FArtists; }
    TAlbumPlayFrame *AlbumPlay() const { return FAlbumPlayer.Frame(); }
    int AlbumPlayIndex() const { return FAlbumPlayer.Index(FAlbums); }
    void OpenAlbum(TAlbumItem *album) { FAlbumPlayer.Open(album); }
    void CloseAlbum() { FAlbumPlayer.Close(); }

    // A click on an artist tile: MusicBrainz is asked on a worker which artist it is (score 80 or more);
    // none: "Артист не найден"; one: its card opens; several: ConfirmChoices asks the user.
    void ConfirmArtist(TArtistItem *tile);
    bool Confirming() const { return bool(FConfirm) && !FConfirm->Finished(); }
    // The user's choice among several.
    void OpenConfirmed(TArtistItem *tile, const QString &mbid);
    static QString ConfirmCaption(const TMBArtist &artist);

signals:
    void BlockChanged(int kind);
    void AlbumPlayChanged();
    void ConfirmChoices(TArtistItem *tile, const QList<TMBArtist> &artists);

private:
    void SetText(TChartKind kind, const QString &text, int width);
    void FreeAlbums();
    void FreeTracks();
    void PlayRow(TTrackItem *row);

    TDB *FDB;
    QPointer<TPlayerFrame> FPlayer;
    ICardHost *FHost;
    TPopularCharts *FCharts = nullptr;
    QString FText[3];
    int FWidth[3] = {200, 200, 200};
    QList<TAlbumItem *> FAlbums;
    QList<TTrackItem *> FTracks;
    QList<TArtistItem *> FArtists;
    int FAlbumsPage = 1, FAlbumsPages = 0, FArtistsPage = 1, FArtistsPages = 0;
    TAlbumPlayerSlot FAlbumPlayer;
    std::unique_ptr<TBackgroundJob> FConfirm;
};
