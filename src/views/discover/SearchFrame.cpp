/*
 * Holds the search panel's state and results for one query at a time. Search1 stops any running
 * TSearchThread, frees the previous results and starts a new thread; its callbacks call Show or
 * Failed. Both of those reset FThread, which makes Searching() false, set the message and emit
 * Changed. Show builds artist, album and YouTube track items parented to this object, wiring their
 * clicks to the card host, the album player slot or the player queue.
 */
#include "views/discover/SearchFrame.h"

#include "player/PlayerFrame.h"
#include "player/TrackItem.h"
#include "views/common/ViewRows.h"
#include "storage/DB.h"
#include "support/HtmlText.h"

TSearchFrame::TSearchFrame(TDB *db, TPlayerFrame *player, ICardHost *host, QObject *parent)
    : QObject(parent), FDB(db), FPlayer(player), FHost(host),
      FAlbumPlayer(this, db, player, QStringLiteral("SearchAlbumPlay1"), apsVer, [this] { emit AlbumPlayChanged(); })
{
}

TSearchFrame::~TSearchFrame()
{
    // Stops the thread before the results are freed.
    if (FThread)
        FThread->Stop();
    Clear();
}

void TSearchFrame::Clear()
{
    // The album player is freed before the album items it may have been opened from.
    FAlbumPlayer.Free();
    qDeleteAll(FArtists);
    FArtists.clear();
    qDeleteAll(FAlbums);
    FAlbums.clear();
    // The player forgets the songs before they go.
    FreeRows(FPlayer, FTracks);
    FAlbumsTitle.clear();
}

void TSearchFrame::Search1(const QString &text)
{
    const QString query = text.trimmed();
    // A blank query is ignored and the current results stay.
    if (query.isEmpty())
        return;
    // The search before is dropped, not waited for: its results never show over these.
    if (FThread)
        FThread->Stop();
    FQuery = query;
    FResultsShown = false;
    FMessage.clear();
    Clear();
    // Clear has just freed the album player, so the view must drop its widget.
    emit AlbumPlayChanged();
    FThread = std::make_unique<TSearchThread>(
        *FDB, query, [this](const TSearchResults &results) { Show(results); },
        [this](const QString &message) { Failed(message); });
    // Announces the searching state: the thread is set, so Searching() is now true.
    emit Changed();
}

void TSearchFrame::Failed(const QString &message)
{
    // Ending the thread clears the searching state before the message is shown.
    FThread.reset();
    FMessage = message;
    emit Changed();
}

void TSearchFrame::Show(const TSearchResults &results)
{
    FThread.reset();
    for (int i = 0; i < results.Artists.size(); ++i) {
        const TSearchArtist &found = results.Artists[i];
        auto *tile = new TArtistItem(this);
        tile->setObjectName(QStringLiteral("SearchArtistItem") + QString::number(i));
        tile->ArtistID = found.ArtistID;
        tile->ArtistMBID = found.MBID;
        tile->SetArtistName(found.Name);
        tile->Hint = found.Hint;
        tile->OnClick = [this](TArtistItem *clicked) {
            // A missing host makes artist clicks do nothing.
            if (FHost)
                FHost->ArtistOpen(TArtistRef{clicked->ArtistID, clicked->ArtistMBID, clicked->FArtistName, false});
        };
        FArtists << tile;
        tile->LoadImage1(found.FromWeb);
    }
    for (int i = 0; i < results.Albums.size(); ++i) {
        const TSearchAlbum &found = results.Albums[i];
        auto *tile = new TAlbumItem(this);
        tile->setObjectName(QStringLiteral("SearchAlbumItem") + QString::number(i));
        tile->ArtistMBID = found.ArtistMBID;
        tile->AlbumGroupMBID = found.ReleaseGroupMBID;
        tile->SetReleaseType(found.Type);
        tile->SetTitle(found.Title);
        tile->SetArtist(found.Artist);
        // Album tags are 1-based, while the object names use 0-based indexes.
        tile->Tag = i + 1;
        tile->OnClick = [this](TAlbumItem *clicked) { OpenAlbum(clicked); };
        FAlbums << tile;
        tile->DownloadImage(found.Artist, found.Title);
    }
    // The longer title is used only when both the artist part and the song part are non-empty, and
    // it is upper-cased as a whole.
    FAlbumsTitle = !results.ArtistPart.isEmpty() && !results.TrackPart.isEmpty()
                       ? QStringLiteral("АЛЬБОМЫ %1 c песней \"%2\"").arg(results.ArtistPart, results.TrackPart).toUpper()
                       : QStringLiteral("АЛЬБОМЫ");
    // A null or missing "items" leaves the songs block empty.
    if (!results.YouTube.IsNull(QStringLiteral("items"))) {
        const TJsonArray items = results.YouTube.Arr(QStringLiteral("items"));
        for (qsizetype i = 0; i < items.Count(); ++i) {
            const TJsonObject item = items.Obj(i);
            // Titles come HTML-escaped ("&amp;").
            const QString title = HtmlToText(item.Obj(QStringLiteral("snippet")).Str(QStringLiteral("title")));
            auto *row = new TTrackItem(FPlayer, this);
            row->setObjectName(QStringLiteral("Track") + QString::number(i + 1));
            row->Tag = int(i);
            row->Number = QString::number(i + 1);
            row->SetOrigTitle(title);
            // Each song gets a single YouTube source keyed by the item's videoId, and that source
            // is selected.
            row->Sources().Add(title, stYouTube, QString(), item.Obj(QStringLiteral("id")).Str(QStringLiteral("videoId")));
            row->Sources().SetItemIndex(0);
            row->OnPlay = [this](TTrackItem *clicked) { PlayRow(clicked); };
            FTracks << row;
        }
    }
    FResultsShown = !FArtists.isEmpty() || !FAlbums.isEmpty() || !FTracks.isEmpty();
    // With no result in any block, the message quotes the trimmed query.
    FMessage = FResultsShown ? QString() : u'"' + FQuery + QStringLiteral("\" не найдено");
    emit Changed();
}

void TSearchFrame::PlayRow(TTrackItem *row)
{
    // The queue is the whole song list, starting at the clicked row. A row not in the list (index
    // -1), or a player that is gone, plays nothing.
    const int index = int(FTracks.indexOf(row));
    if (FPlayer && index >= 0)
        FPlayer->PlayRowsFrom(FTracks, index);
}
