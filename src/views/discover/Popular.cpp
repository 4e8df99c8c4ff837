/*
 * Holds the popular view's models: paged album and artist tiles, an unpaged list of track rows,
 * and a text for each block that stands in for its content while waiting, while loading or after a
 * failure. ChooseChart frees a block and starts a forced load. The loader then calls ChartLoaded
 * or ChartFailed, which rebuild the block or set its text, and SetText signals BlockChanged. A
 * click on an artist tile runs a MusicBrainz search in a TBackgroundJob and hands the result back
 * to open the card or emit ConfirmChoices. Track rows are freed through FreeRows, so the player
 * lets go of them first.
 */
#include "views/discover/Popular.h"

#include "player/PlayerFrame.h"
#include "player/TrackItem.h"
#include "views/common/ViewRows.h"
#include "services/MusicBrainzQuery.h"
#include "views/discover/SearchThread.h"
#include "views/common/ViewServices.h"

// The album player slot reports its changes as AlbumPlayChanged.
TPopular::TPopular(TDB *db, TPlayerFrame *player, ICardHost *host, QObject *parent)
    : QObject(parent), FDB(db), FPlayer(player), FHost(host),
      FAlbumPlayer(this, db, player, QStringLiteral("BillboardAlbumPlay1"), apsHor, [this] { emit AlbumPlayChanged(); })
{
    // All three blocks start with the waiting text until their first load.
    for (QString &text : FText)
        text = QStringLiteral("Ожидание...");
}

TPopular::~TPopular()
{
    // The confirmation job's delivery captures this, so the job is stopped before the lists are
    // freed.
    if (FConfirm)
        FConfirm->Stop();
    // FreeAlbums releases the album player before it deletes the tiles.
    FreeAlbums();
    FreeTracks();
    qDeleteAll(FArtists);
}

QStringList TPopular::MenuCaptions(TChartKind kind) const
{
    QStringList captions;
    for (const TChartItem &item : TPopularCharts::Items(kind))
        captions << item.Caption;
    return captions;
}

int TPopular::Chosen(TChartKind kind) const
{
    // Without charts every kind reports item 0.
    return FCharts ? FCharts->Chosen(kind) : 0;
}

QString TPopular::ButtonCaption(TChartKind kind) const
{
    // An out-of-range index gives a default item, and therefore an empty caption.
    QString caption = TPopularCharts::Items(kind).value(Chosen(kind)).Caption;
    return caption.remove(u'&');
}

void TPopular::SetText(TChartKind kind, const QString &text, int width)
{
    FText[int(kind)] = text;
    FWidth[int(kind)] = width;
    emit BlockChanged(int(kind));
}

void TPopular::ChooseChart(TChartKind kind, int index)
{
    if (!FCharts)
        return;
    // The choice is recorded before the forced load, so that load uses it.
    FCharts->Choose(kind, index);
    if (kind == TChartKind::Albums) {
        FreeAlbums();
        FAlbumsPages = 0;
    } else if (kind == TChartKind::Artists) {
        qDeleteAll(FArtists);
        FArtists.clear();
        FArtistsPages = 0;
    } else {
        // Any kind other than albums or artists is tracks.
        FreeTracks();
    }
    // The loading text, 200 pixels wide, shows until ChartLoaded or ChartFailed replaces it.
    SetText(kind, QStringLiteral("Загрузка..."), 200);
    FCharts->StartForcedLoad(kind);
}

void TPopular::ChartLoaded(TChartKind kind)
{
    switch (kind) {
    case TChartKind::Albums:
        PopularAlbumsShow(1);
        break;
    case TChartKind::Tracks:
        PopularTracksShow();
        break;
    case TChartKind::Artists:
        PopularArtistsShow(1);
        break;
    }
}

void TPopular::ChartFailed(TChartKind kind, const QString &message)
{
    switch (kind) {
    case TChartKind::Albums:
        // The album tiles stay and only the block text changes.
        SetText(kind, message, 200);
        break;
    case TChartKind::Tracks:
        // A list on show stays.
        if (FTracks.isEmpty())
            SetText(kind, message, 200);
        break;
    case TChartKind::Artists:
        // On failure the artist tiles and their page count are cleared before the message shows.
        qDeleteAll(FArtists);
        FArtists.clear();
        FArtistsPages = 0;
        SetText(kind, message, 200);
        break;
    }
}

void TPopular::FreeAlbums()
{
    // The album player is freed before the tiles are deleted.
    FAlbumPlayer.Free();
    qDeleteAll(FAlbums);
    FAlbums.clear();
}

void TPopular::FreeTracks()
{
    FreeRows(FPlayer, FTracks);
}

void TPopular::PopularAlbumsShow(int page)
{
    FreeAlbums();
    FAlbumsPage = page;
    const QList<TChartEntry> entries = FCharts ? FCharts->Entries(TChartKind::Albums) : QList<TChartEntry>();
    // The page count covers every entry, but only the slice for this page gets tiles.
    FAlbumsPages = TPopularCharts::PageCount(int(entries.size()));
    const QList<TChartEntry> shown = TPopularCharts::Page(entries, page);
    for (int i = 0; i < shown.size(); ++i) {
        const TChartEntry &entry = shown[i];
        auto *tile = new TAlbumItem(this);
        tile->setObjectName(QStringLiteral("BillboardAlbum") + QString::number(i));
        // Album tags start at 1, while track and artist tags start at 0.
        tile->Tag = i + 1;
        tile->SetTitle(entry.Title);
        tile->SetArtist(entry.Artist);
        tile->Rank(entry.Rank, entry.LastRank);
        // A click opens the album in the player slot.
        tile->OnClick = [this](TAlbumItem *clicked) { OpenAlbum(clicked); };
        FAlbums << tile;
        tile->DownloadImage(entry.Artist, entry.Title);
    }
    // An empty page shows "Нет альбомов" at width 200; otherwise the text is empty and width 0
    // lets the tiles decide.
    SetText(TChartKind::Albums, FAlbums.isEmpty() ? QStringLiteral("Нет альбомов") : QString(), FAlbums.isEmpty() ? 200 : 0);
}

void TPopular::PopularTracksShow()
{
    FreeTracks();
    const QList<TChartEntry> entries = FCharts ? FCharts->Entries(TChartKind::Tracks) : QList<TChartEntry>();
    // Tracks are not paged: every entry gets a row.
    for (int i = 0; i < entries.size(); ++i) {
        auto *row = new TTrackItem(FPlayer, this);
        row->setObjectName(QStringLiteral("Track") + QString::number(i + 1));
        row->Tag = i;
        // The number shown is 1-based while the tag is 0-based, so entry 0 shows "1".
        row->Number = QString::number(i + 1);
        row->SetPartOfCollection(true);
        row->SetOrigTitle(entries[i].Title);
        row->SetOrigArtist(entries[i].Artist);
        row->ArtistMBID = entries[i].ArtistMBID;
        row->OnPlay = [this](TTrackItem *clicked) { PlayRow(clicked); };
        FTracks << row;
    }
    // The text is empty but the block width is 350 pixels.
    SetText(TChartKind::Tracks, QString(), 350);
}

void TPopular::PlayRow(TTrackItem *row)
{
    // A row no longer in the list gets -1 and is ignored. Otherwise the whole list plays, starting
    // at that row.
    const int index = int(FTracks.indexOf(row));
    if (FPlayer && index >= 0)
        FPlayer->PlayRowsFrom(FTracks, index);
}

void TPopular::PopularArtistsShow(int page)
{
    qDeleteAll(FArtists);
    FArtists.clear();
    FArtistsPage = page;
    const QList<TChartEntry> entries = FCharts ? FCharts->Entries(TChartKind::Artists) : QList<TChartEntry>();
    FArtistsPages = TPopularCharts::PageCount(int(entries.size()));
    // An empty FeedPath on the chosen artist chart marks a Last.fm chart. Its captions are built
    // as "rank: artist", for example "3: Name"; other charts use the entry's own caption.
    const bool lastfm = TPopularCharts::Items(TChartKind::Artists).value(Chosen(TChartKind::Artists)).FeedPath.isEmpty();
    const QList<TChartEntry> shown = TPopularCharts::Page(entries, page);
    for (int i = 0; i < shown.size(); ++i) {
        const TChartEntry &entry = shown[i];
        auto *tile = new TArtistItem(this);
        tile->setObjectName(QStringLiteral("ArtistItem") + QString::number(i));
        tile->Tag = i;
        tile->SetArtistName(entry.Artist);
        tile->SetCaption(lastfm ? QStringLiteral("%1: %2").arg(entry.Rank).arg(entry.Artist) : entry.Caption);
        tile->OnClick = [this](TArtistItem *clicked) { ConfirmArtist(clicked); };
        FArtists << tile;
        tile->LoadImage1(true);
    }
    SetText(TChartKind::Artists, QString(), 0);
}

void TPopular::NextPage(TChartKind kind)
{
    // Pages count from 1, so on page 3 of 3 nothing happens.
    if (Page(kind) >= Pages(kind))
        return;
    // Any kind other than albums pages the artists.
    if (kind == TChartKind::Albums)
        PopularAlbumsShow(FAlbumsPage + 1);
    else
        PopularArtistsShow(FArtistsPage + 1);
}

void TPopular::PrevPage(TChartKind kind)
{
    // Going back stops at page 1.
    if (Page(kind) <= 1)
        return;
    if (kind == TChartKind::Albums)
        PopularAlbumsShow(FAlbumsPage - 1);
    else
        PopularArtistsShow(FArtistsPage - 1);
}

QString TPopular::ConfirmCaption(const TMBArtist &artist)
{
    // Name "X" with disambiguation "band" gives "X (band)"; an empty disambiguation gives just
    // "X".
    return artist.Disambiguation.isEmpty() ? artist.Name : artist.Name + QStringLiteral(" (") + artist.Disambiguation + u')';
}

void TPopular::ConfirmArtist(TArtistItem *tile)
{
    if (!tile)
        return;
    // The tile may be deleted while the search runs, for example by a page change, so only a
    // QPointer to it is kept.
    QPointer<TArtistItem> target = tile;
    // The name is copied so that the search never reads the tile.
    const QString name = tile->FArtistName;
    // On a worker: the window does not wait for the service.
    FConfirm = std::make_unique<TBackgroundJob>([this, target, name](TJobToken &token) {
        QList<TMBArtist> found;
        QString failure;
        try {
            TMBArtists artists;
            artists.Search(QStringLiteral("artist:") + MusicBrainzSearchText(name));
            // The loop stops at the first result scoring under 80. Scores 100, 90, 70, 85
            // therefore keep only two.
            for (int i = 0; i < artists.Count() && artists.GetMBArtist(i).Score >= 80; ++i)
                found << artists.GetMBArtist(i);
        } catch (const std::exception &e) {
            // A failure is kept as text; whatever was found before the throw is ignored.
            failure = FailureText(e);
        }
        token.Deliver([&] {
            // If the tile is gone by delivery time, the result is dropped.
            if (!target)
                return;
            // The checks run in order: a failure first, then no match, one match, several.
            if (!failure.isEmpty()) {
                if (FHost)
                    FHost->ShowMessage(failure);
            } else if (found.isEmpty()) {
                if (FHost)
                    FHost->ShowMessage(QStringLiteral("Артист не найден"));
            } else if (found.size() == 1) {
                OpenConfirmed(target, found.first().MBID);
            } else {
                emit ConfirmChoices(target, found);
            }
        });
    });
}

void TPopular::OpenConfirmed(TArtistItem *tile, const QString &mbid)
{
    if (!tile)
        return;
    // The tile keeps the chosen MBID before the card opens.
    tile->ArtistMBID = mbid;
    if (FHost)
        FHost->ArtistOpen(TArtistRef{tile->ArtistID, mbid, tile->FArtistName, false});
}
