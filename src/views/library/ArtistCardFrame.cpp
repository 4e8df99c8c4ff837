/*
 * Fills the five blocks of an artist card and handles subscribing. Each Load method first sets a
 * loading text. It then either reads the library through TDB queries or starts a TBackgroundJob in
 * FJobs for its block, whose result comes back through the job token and is turned into tiles.
 * Every change ends in BlockChanged so the widget redraws that block. Failures become retry texts
 * that BlockTextClicked answers by loading again. The album player opened from the album tiles is
 * kept in FAlbumPlayFrame and announced through AlbumPlayChanged.
 */
#include "views/library/ArtistCardFrame.h"

#include "player/PlayerFrame.h"
#include "player/TrackItem.h"
#include "services/ArtistInfoLookup.h"
#include "services/BandsInTown.h"
#include "services/MusicBrainz.h"
#include "services/ServiceErrors.h"
#include "storage/DB.h"
#include "support/ServiceKeys.h"
#include "support/Endpoints.h"
#include "support/Geo.h"
#include "support/HtmlText.h"
#include "support/Log.h"
#include "support/Paths.h"
#include "views/common/ViewServices.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QFile>
#include <QRegularExpression>

namespace {

// Removes every file in folder named after id, with any extension: for id 42 the filter "42.*"
// matches "42.jpg" but not "142.jpg". The folder is joined to the file name as is, so it must end
// with a separator.
void DeletePictureFiles(const QString &folder, int id)
{
    const QStringList files = QDir(folder).entryList({QString::number(id) + QStringLiteral(".*")}, QDir::Files);
    for (const QString &file : files)
        QFile::remove(folder + file);
}

} // namespace

// The heading of each block; cbCount and any other value give an empty string.
QString TArtistCardFrame::BlockTitle(TBlock block)
{
    switch (block) {
    case cbBio:
        return QStringLiteral("БИОГРАФИЯ");
    case cbAlbums:
        return QStringLiteral("АЛЬБОМЫ");
    case cbConcerts:
        return QStringLiteral("КОНЦЕРТЫ");
    case cbVideos:
        return QStringLiteral("ВИДЕО");
    case cbSimilar:
        return QStringLiteral("ПОХОЖИЕ");
    default:
        return QString();
    }
}

TArtistCardFrame::TArtistCardFrame(TDB *db, TPlayerFrame *player, ICardHost *host, QObject *parent)
    : QObject(parent), FDB(db), FPlayer(player), FHost(host)
{
}

TArtistCardFrame::~TArtistCardFrame()
{
    // Workers are stopped first, before the members their results fill are freed.
    for (auto &job : FJobs)
        if (job)
            job->Stop();
    delete FAlbumPlayFrame;
    FAlbumPlayFrame = nullptr;
    FreeAlbums();
    FreeConcerts();
    FreeVideos();
    FreeSimilar();
}

void TArtistCardFrame::SetText(TBlock block, const QString &text, bool retry, int width)
{
    FText[block] = TCardBlockText{text, retry, width};
}

// A failed block shows the message followed by the retry line, with the retry mark that
// BlockTextClicked checks before loading the block again.
void TArtistCardFrame::Failure(TBlock block, const QString &message)
{
    SetText(block, message + RetryText(), true, 150);
    emit BlockChanged(block);
}

void TArtistCardFrame::LoadArtist()
{
    // A row from ConcertDownloaded for this artist's MBID sets FDownloadConcerts, which sends
    // LoadConcerts to the web instead of the library, so it must be read before the blocks load. A
    // failed query counts as nothing pending.
    try {
        TSqlQuery pending = FDB->Query("ConcertDownloaded");
        pending.Bind(QStringLiteral("artist_mbid"), FMBIDArtist).Exec();
        FDownloadConcerts = !pending.IsEmpty();
    } catch (const std::exception &) {
        FDownloadConcerts = false;
    }
    LoadBio();
    LoadDiscography();
    LoadConcerts();
    LoadVideos();
    LoadSimilar();
}

// Only blocks in a retry state reload. The biography has no case here, and its own failures are
// set without the retry mark.
void TArtistCardFrame::BlockTextClicked(TBlock block)
{
    if (!FText[block].Retry)
        return;
    switch (block) {
    case cbAlbums:
        LoadDiscography();
        break;
    case cbConcerts:
        LoadConcerts();
        break;
    case cbVideos:
        LoadVideos();
        break;
    case cbSimilar:
        LoadSimilar();
        break;
    default:
        break;
    }
}

// ---- biography

void TArtistCardFrame::LoadBio()
{
    // The old biography and its source line are dropped first, so a reload never shows the
    // previous text.
    FBio.clear();
    FBioSource.clear();
    FBioSourceUrl.clear();
    SetText(cbBio, QStringLiteral("Загрузка..."), false, 110);
    // An artist in the library is looked up there first; a stored row is shown and no worker
    // starts. A database error is only logged and falls through to the web.
    if (ArtistID > 0) {
        try {
            TSqlQuery bio = FDB->Query("BioGet");
            bio.Bind(QStringLiteral("id_artist"), ArtistID).Exec();
            if (!bio.IsEmpty()) {
                ShowBio(bio.Value(QStringLiteral("bio")).toString(), bio.Value(QStringLiteral("source")).toString(),
                        bio.Value(QStringLiteral("lang")).toString(), bio.Value(QStringLiteral("url")).toString());
                return;
            }
        } catch (const std::exception &e) {
            WriteLog(QStringLiteral("DB.BioGet error: ") + QString::fromUtf8(e.what()));
        }
    }
    emit BlockChanged(cbBio);
    // Name and MBID are copied now, so the worker reads these copies and not the card's fields.
    const QString name = FArtistName;
    const QString mbid = FMBIDArtist;
    FJobs[cbBio] = std::make_unique<TBackgroundJob>([this, name, mbid](TJobToken &token) {
        QString failure;
        TArtistBio found;
        try {
            // Last.fm when configured, else Wikipedia through the artist's Wikidata item; kept in the
            // library, so each artist is asked once.
            found = LookupArtistBio(name, mbid);
        } catch (const std::exception &e) {
            failure = FailureText(e);
        }
        token.Deliver([&] {
            if (!failure.isEmpty()) {
                SetText(cbBio, failure, false, 150);
                emit BlockChanged(cbBio);
                return;
            }
            // Only a non-empty biography of a library artist is stored, so the next LoadBio finds
            // it. Last.fm texts are stored with the language "eng" whatever the lookup reported.
            if (!found.Text.isEmpty() && ArtistID != 0) {
                try {
                    FDB->Query("BioAdd")
                        .Bind(QStringLiteral("id_artist"), ArtistID)
                        .Bind(QStringLiteral("bio"), found.Text)
                        .Bind(QStringLiteral("lang"), found.Source == u"Last.fm" ? QStringLiteral("eng") : found.Lang)
                        .Bind(QStringLiteral("source"), found.Source)
                        .Bind(QStringLiteral("url"), found.Url)
                        .Exec();
                } catch (const std::exception &e) {
                    WriteLog(QStringLiteral("DB.BioAdd error: ") + QString::fromUtf8(e.what()));
                }
            }
            // Shown even when empty, which ShowBio turns into the no-biography text.
            ShowBio(found.Text, found.Source, found.Lang, found.Url);
        });
    });
}

void TArtistCardFrame::ShowBio(const QString &bio, const QString &source, const QString &lang, const QString &url)
{
    // Last.fm's biographies are HTML.
    // Wikipedia's summaries are plain text already; a blank line between their paragraphs reads better.
    QString text = BioIsHtml(source) ? HtmlToText(bio) : bio.trimmed();
    // Runs of newlines in plain text become exactly one blank line: "a\nb" and "a\n\n\nb" both
    // become "a\n\nb".
    if (!BioIsHtml(source))
        text.replace(QRegularExpression(QStringLiteral("\\n+")), QStringLiteral("\n\n"));
    // An empty result keeps FBio empty and shows a text instead. A non-empty one clears the block
    // text so the biography itself shows, at width 280.
    if (text.isEmpty()) {
        SetText(cbBio, QStringLiteral("Нет биографии"), false, 110);
    } else {
        FBio = text;
        FBioSource = BioSourceLine(source, lang);
        FBioSourceUrl = url;
        SetText(cbBio, QString(), false, 280);
    }
    emit BlockChanged(cbBio);
}

// ---- albums

void TArtistCardFrame::FreeAlbums()
{
    // The list is copied and cleared first, so the card already holds no pointer to the tiles when
    // they are scheduled for deletion with deleteLater.
    const QList<TAlbumItem *> albums = FAlbums;
    FAlbums.clear();
    for (TAlbumItem *album : albums)
        album->deleteLater();
}

// Each tile is parented to the card and numbered by its position: the first gets the object name
// "AlbumItem0" and Tag 1, which OpenAlbum passes on to the album player.
void TArtistCardFrame::AddAlbumTile(TAlbumItem *item)
{
    item->setParent(this);
    item->setObjectName(QStringLiteral("AlbumItem") + QString::number(FAlbums.size()));
    item->Tag = int(FAlbums.size()) + 1;
    item->OnClick = [this](TAlbumItem *album) { OpenAlbum(album); };
    FAlbums << item;
}

void TArtistCardFrame::LoadDiscography()
{
    // The album player may point at a tile about to be freed, so it is deleted at once and the
    // layout told.
    if (FAlbumPlayFrame) {
        delete FAlbumPlayFrame;
        FAlbumPlayFrame = nullptr;
        emit AlbumPlayChanged();
    }
    FreeAlbums();
    SetText(cbAlbums, QStringLiteral("Загрузка..."), false, 110);
    // Artists outside the library, or marked Download, take their discography from the
    // release-group search by MBID. FDiscographyLoad stays set until the result is delivered, and
    // Subscribe refuses meanwhile.
    if (ArtistID <= 0 || Download) {
        FDiscographyLoad = true;
        emit BlockChanged(cbAlbums);
        const QString mbid = FMBIDArtist;
        FJobs[cbAlbums] = std::make_unique<TBackgroundJob>([this, mbid](TJobToken &token) {
            TMBReleaseGroups groups;
            QString failure;
            try {
                groups.SearchByArtistID(mbid);
                groups.SortByDate();
            } catch (const std::exception &e) {
                failure = FailureText(e);
            }
            token.Deliver([&] {
                FDiscographyLoad = false;
                if (!failure.isEmpty()) {
                    Failure(cbAlbums, failure);
                    return;
                }
                ShowDiscography(groups);
            });
        });
        return;
    }
    try {
        TSqlQuery select = FDB->Query("AlbumSelect");
        select.Bind(QStringLiteral("id_artist"), ArtistID).Exec();
        const TSqlRows &rows = select.Rows();
        for (int i = 0; i < rows.Count(); ++i) {
            auto *item = new TAlbumItem;
            // A non-null, non-zero d marks an album still queued for download. Such a tile gets
            // AlbumGroupID 0, while its cover is still loaded by the row id.
            const bool queued = !rows.Value(i, QStringLiteral("d")).isNull() && rows.Value(i, QStringLiteral("d")).toInt() != 0;
            const int albumId = rows.Value(i, QStringLiteral("id")).toInt();
            item->ArtistID = rows.Value(i, QStringLiteral("id_artist")).toInt();
            item->ArtistMBID = FMBIDArtist;
            item->SetDownload(queued);
            item->AlbumGroupID = queued ? 0 : albumId;
            item->SetArtist(FArtistName);
            item->AlbumReleaseActiveID = rows.Value(i, QStringLiteral("id_album_release_active")).toInt();
            item->AlbumGroupMBID = rows.Value(i, QStringLiteral("mbid_group")).toString();
            item->SetDate(rows.Value(i, QStringLiteral("date")).toString());
            item->SetReleaseType(TMBReleaseType(rows.Value(i, QStringLiteral("id_type")).toInt()));
            item->SetTitle(rows.Value(i, QStringLiteral("title")).toString());
            AddAlbumTile(item);
            item->LoadImage(albumId);
        }
    } catch (const std::exception &e) {
        Failure(cbAlbums, FailureText(e));
        return;
    }
    // An empty list shows the no-albums text; otherwise the text is cleared so the tiles show.
    SetText(cbAlbums, FAlbums.isEmpty() ? QStringLiteral("Нет альбомов") : QString(), false, 110);
    emit BlockChanged(cbAlbums);
}

void TArtistCardFrame::ShowDiscography(const TMBReleaseGroups &groups)
{
    auto addGroup = [this](const TMBReleaseGroup &group) {
        auto *item = new TAlbumItem;
        item->ArtistID = ArtistID;
        item->ArtistMBID = FMBIDArtist;
        item->SetArtist(FArtistName);
        item->AlbumGroupMBID = group.MBID;
        item->SetDate(group.Date);
        item->SetReleaseType(group.ReleaseType);
        item->SetTitle(group.Title);
        AddAlbumTile(item);
        item->DownloadImage(FArtistName, group.Title);
    };
    // Tiles are made in the order DiscographyOrder gives, each with the card's current ArtistID
    // and a cover fetched by artist name and album title.
    for (int i : groups.DiscographyOrder())
        addGroup(groups.GetReleaseGroup(i));
    SetText(cbAlbums, FAlbums.isEmpty() ? QStringLiteral("Нет альбомов") : QString(), false, 110);
    emit BlockChanged(cbAlbums);
}

// -1 when there is no album player or it is hidden, and also when its album is not among the
// tiles.
int TArtistCardFrame::AlbumPlayIndex() const
{
    if (!FAlbumPlayFrame || !FAlbumPlayFrame->Visible())
        return -1;
    return int(FAlbums.indexOf(FAlbumPlayFrame->AlbumItem()));
}

void TArtistCardFrame::OpenAlbum(TAlbumItem *album)
{
    // The player is made on first use. Its close picture calls CloseAlbum, and an album deleted
    // from it loses its tile here, after which the block text is recomputed.
    if (!FAlbumPlayFrame) {
        FAlbumPlayFrame = new TAlbumPlayFrame(FDB, FPlayer, this);
        FAlbumPlayFrame->setObjectName(QStringLiteral("AlbumPlay1"));
        FAlbumPlayFrame->OnClose = [this] { CloseAlbum(); };
        FAlbumPlayFrame->OnAlbumDeleted = [this](TAlbumItem *deleted) {
            const qsizetype index = FAlbums.indexOf(deleted);
            if (index >= 0) {
                FAlbums.removeAt(index);
                deleted->deleteLater();
            }
            SetText(cbAlbums, FAlbums.isEmpty() ? QStringLiteral("Нет альбомов") : QString(), false, 110);
            emit BlockChanged(cbAlbums);
        };
    }
    // FAlbumOpening drops clicks that arrive while an album is being switched, and a click on the
    // album already shown does nothing.
    if (FAlbumOpening || (FAlbumPlayFrame->Visible() && FAlbumPlayFrame->AlbumItem() == album))
        return;
    FAlbumOpening = true;
    // A visible player first closes its current album, then takes the new tile with its Tag and
    // plays it.
    if (FAlbumPlayFrame->Visible())
        FAlbumPlayFrame->AlbumClose();
    FAlbumPlayFrame->SetAlbumItem(album, album->Tag);
    FAlbumPlayFrame->AlbumPlay();
    FAlbumOpening = false;
    emit AlbumPlayChanged();
}

void TArtistCardFrame::CloseAlbum()
{
    if (!FAlbumPlayFrame)
        return;
    FAlbumPlayFrame->AlbumClose();
    // deleteLater, not delete, because OnClose calls this from inside the player. The pointer is
    // cleared at once so the card stops using it.
    FAlbumPlayFrame->deleteLater();
    FAlbumPlayFrame = nullptr;
    emit AlbumPlayChanged();
}

void TArtistCardFrame::AlbumArrived(int albumId, const QString &releaseGroupMBID)
{
    for (TAlbumItem *album : FAlbums) {
        // Tiles without a release-group MBID never match, and neither does an empty given MBID.
        // Every tile with the MBID takes the new id and cover and loses the download mark, and an
        // open player on that tile plays it again.
        if (releaseGroupMBID.isEmpty() || album->AlbumGroupMBID != releaseGroupMBID)
            continue;
        album->AlbumGroupID = albumId;
        album->LoadImage(albumId);
        album->SetDownload(false);
        if (FAlbumPlayFrame && FAlbumPlayFrame->Visible() && FAlbumPlayFrame->AlbumItem() == album)
            FAlbumPlayFrame->AlbumPlay();
    }
}

// ---- concerts

void TArtistCardFrame::FreeConcerts()
{
    const QList<TConcertItem *> concerts = FConcerts;
    FConcerts.clear();
    for (TConcertItem *concert : concerts)
        concert->deleteLater();
}

void TArtistCardFrame::LoadConcerts()
{
    SetText(cbConcerts, QStringLiteral("Загрузка..."), false, 110);
    // The library is used only for a library artist with no pending row found by LoadArtist;
    // otherwise the concert service is asked on a worker.
    if (ArtistID > 0 && !FDownloadConcerts) {
        FConcertRows.clear();
        try {
            TSqlQuery select = FDB->Query("ConcertsSelect");
            select.Bind(QStringLiteral("id_artist"), ArtistID).Exec();
            const TSqlRows &rows = select.Rows();
            for (int i = 0; i < rows.Count(); ++i) {
                TCardConcert concert;
                concert.Location = rows.Value(i, QStringLiteral("location")).toString();
                // Dates are stored as text in the form "yyyy-MM-ddThh:mm:ss"; a value in any other
                // form gives an invalid QDateTime.
                concert.DateTime = QDateTime::fromString(rows.Value(i, QStringLiteral("date")).toString(),
                                                         QStringLiteral("yyyy-MM-ddThh:mm:ss"));
                concert.Title = rows.Value(i, QStringLiteral("title")).toString();
                concert.TicketURL = rows.Value(i, QStringLiteral("ticket_url")).toString();
                concert.Lat = rows.Value(i, QStringLiteral("region_lat")).toDouble();
                concert.Lng = rows.Value(i, QStringLiteral("region_lng")).toDouble();
                FConcertRows << concert;
            }
        } catch (const std::exception &e) {
            Failure(cbConcerts, FailureText(e));
            return;
        }
        ShowConcerts();
        return;
    }
    emit BlockChanged(cbConcerts);
    const QString mbid = FMBIDArtist;
    const QString name = FArtistName;
    FJobs[cbConcerts] = std::make_unique<TBackgroundJob>([this, mbid, name](TJobToken &token) {
        QString failure;
        QList<TCardConcert> concerts;
        try {
            TBandsInTown bandsInTown(ServiceKey(QStringLiteral("bandsintown-app-id")));
            // The lookup is by MBID first, and a 404 falls back to the artist's name. A second 404
            // becomes the not-found error. Any other HTTP status is rethrown to the outer catch
            // and shown as a failure.
            try {
                bandsInTown.Events.LookupByMBID(mbid);
            } catch (const EHttpStatusError &e) {
                if (e.Status() != 404)
                    throw;
                try {
                    bandsInTown.Events.LookupByArtistName(name);
                } catch (const EHttpStatusError &again) {
                    if (again.Status() != 404)
                        throw;
                    throw EError(QStringLiteral("Не найдено"));
                }
            }
            for (int i = 0; i < bandsInTown.Events.Count(); ++i) {
                const TBandsInTownEvent &event = bandsInTown.Events.GetEvent(i);
                TCardConcert concert;
                concert.Location = event.FormattedLocation;
                concert.DateTime = event.DateTime;
                concert.Title = event.Title;
                concert.TicketURL = event.TicketURL;
                concert.Lat = event.Venue.latitude;
                concert.Lng = event.Venue.longitude;
                concerts << concert;
            }
        } catch (const std::exception &e) {
            failure = FailureText(e);
        }
        token.Deliver([&] {
            if (!failure.isEmpty()) {
                Failure(cbConcerts, failure);
                return;
            }
            // The rows replace the old ones and ShowConcerts builds the tiles, so the region
            // filter can later rebuild them without a new request.
            FConcertRows = concerts;
            ShowConcerts();
        });
    });
}

// Switching the filter only rebuilds the tiles from FConcertRows.
void TArtistCardFrame::SetRegionFilter(bool inRegion)
{
    FRegionFilter = inRegion;
    ShowConcerts();
}

void TArtistCardFrame::ShowConcerts()
{
    FreeConcerts();
    // With the filter on, rows outside the user's region are skipped. Tiles are named from
    // "ConcertItem1" upward.
    for (const TCardConcert &row : FConcertRows) {
        if (FRegionFilter && !InMyRegion(row.Lat, row.Lng))
            continue;
        auto *item = new TConcertItem(this);
        item->setObjectName(QStringLiteral("ConcertItem") + QString::number(FConcerts.size() + 1));
        item->Location = row.Location;
        item->Title = row.Title;
        item->SetEventDateTime(row.DateTime);
        item->SetTicketURL(row.TicketURL);
        item->LoadMap(row.Lng, row.Lat);
        FConcerts << item;
    }
    // The region bar shows whenever any concert exists, even if the filter hides all of them.
    // Three rows with none in the region give the bar plus the in-this-region text at width 200.
    FRegionBarVisible = !FConcertRows.isEmpty();
    if (FConcertRows.isEmpty())
        SetText(cbConcerts, QStringLiteral("Нет концертов"), false, 110);
    else if (FConcerts.isEmpty())
        SetText(cbConcerts, QStringLiteral("Нет концертов в этом регионе"), false, 200);
    else
        SetText(cbConcerts, QString(), false, 340);
    emit BlockChanged(cbConcerts);
}

// ---- videos

void TArtistCardFrame::FreeVideos()
{
    const QList<TVideoItem *> videos = FVideos;
    FVideos.clear();
    for (TVideoItem *video : videos)
        video->deleteLater();
}

void TArtistCardFrame::LoadVideos()
{
    FreeVideos();
    SetText(cbVideos, QStringLiteral("Загрузка..."), false, 110);
    emit BlockChanged(cbVideos);
    const QString name = FArtistName;
    FJobs[cbVideos] = std::make_unique<TBackgroundJob>([this, name](TJobToken &token) {
        QString failure;
        TJsonObject result;
        try {
            result = ViewYouTube().Search(name, MaxVideos);
        } catch (const ENotConfigured &) {
            result = TJsonObject(QJsonObject{{QStringLiteral("items"), QJsonArray()}});
        } catch (const std::exception &e) {
            failure = FailureText(e);
        }
        token.Deliver([&] {
            if (!failure.isEmpty()) {
                Failure(cbVideos, failure);
                return;
            }
            try {
                const TJsonArray items = result.Arr(QStringLiteral("items"));
                const QString watch = Endpoint(QStringLiteral("youtube-web")) + QStringLiteral("/watch?v=");
                // Each item becomes a tile whose Tag and object name follow its position. The
                // watch link is the web endpoint plus the video id.
                for (qsizetype i = 0; i < items.Count(); ++i) {
                    const TJsonObject item = items.Obj(i);
                    const TJsonObject snippet = item.Obj(QStringLiteral("snippet"));
                    auto *video = new TVideoItem(this);
                    video->setObjectName(QStringLiteral("VideoItem") + QString::number(i));
                    video->Tag = int(i);
                    // The service sends titles HTML-escaped ("World&#39;s").
                    video->Title = HtmlToText(snippet.Str(QStringLiteral("title")));
                    video->Stream = video->VideoURL = watch + item.Obj(QStringLiteral("id")).Str(QStringLiteral("videoId"));
                    video->ArtistID = ArtistID;
                    video->ArtistMBID = FMBIDArtist;
                    // A click sends every video of the card to the player as one playlist,
                    // starting at the clicked one. FPlayer is a QPointer, so once the player is
                    // gone the click does nothing.
                    video->OnClick = [this](TVideoItem *clicked) {
                        if (!FPlayer)
                            return;
                        QList<TVideoEntry> entries;
                        for (const TVideoItem *v : std::as_const(FVideos))
                            entries << TVideoEntry{v->Title, 0, v->ArtistID, v->ArtistMBID, v->Stream, v->VideoURL};
                        FPlayer->SendPlaylistVideo(entries, int(FVideos.indexOf(clicked)));
                        if (FHost)
                            FHost->ShowPlayerList();
                    };
                    FVideos << video;
                    video->LoadThumbnail(snippet.Obj(QStringLiteral("thumbnails")).Obj(QStringLiteral("default")).Str(QStringLiteral("url")));
                }
            } catch (const std::exception &e) {
                FreeVideos();
                Failure(cbVideos, FailureText(e));
                return;
            }
            SetText(cbVideos, FVideos.isEmpty() ? QStringLiteral("Нет видео") : QString(), false, 110);
            emit BlockChanged(cbVideos);
        });
    });
}

// ---- similar artists

void TArtistCardFrame::FreeSimilar()
{
    const QList<TArtistItem *> similar = FSimilar;
    FSimilar.clear();
    for (TArtistItem *item : similar)
        item->deleteLater();
}

void TArtistCardFrame::LoadSimilar()
{
    FreeSimilar();
    SetText(cbSimilar, QStringLiteral("Загрузка..."), false, 110);
    emit BlockChanged(cbSimilar);
    const QString name = FArtistName;
    const QString mbid = FMBIDArtist;
    FJobs[cbSimilar] = std::make_unique<TBackgroundJob>([this, name, mbid](TJobToken &token) {
        QString failure;
        TJsonObject similar;
        try {
            TLastFM lastfm = ViewLastFM();
            // A non-zero code from last.fm becomes a failure that shows the code. ENotConfigured
            // is not treated as a failure.
            const int code = lastfm.Artist.GetSimilar(name, mbid, QStringLiteral("1"));
            if (code != 0)
                failure = QStringLiteral("last.fm error ") + QString::number(code);
            else
                similar = lastfm.Artist.Similar;
        } catch (const ENotConfigured &) {
        } catch (const std::exception &e) {
            failure = FailureText(e);
        }
        // Checked only in this block: a job stopped meanwhile skips the delivery entirely.
        if (token.Stopped())
            return;
        token.Deliver([&] {
            if (!failure.isEmpty()) {
                Failure(cbSimilar, failure);
                return;
            }
            try {
                // Both the list and its "artist" array may be missing from the reply; without them
                // no tiles are made.
                if (!similar.IsNull(QStringLiteral("similarartists"))) {
                    const TJsonObject list = similar.Obj(QStringLiteral("similarartists"));
                    if (list.Raw().value(QStringLiteral("artist")).isArray()) {
                        const TJsonArray artists = list.Arr(QStringLiteral("artist"));
                        // MaxSimilar counts tiles made, not entries read: entries with no MBID are
                        // skipped and do not use up the 20.
                        for (qsizetype i = 0; i < artists.Count() && FSimilar.size() < MaxSimilar; ++i) {
                            const TJsonObject entry = artists.Obj(i);
                            const QString entryMbid = entry.IsNull(QStringLiteral("mbid")) ? QString() : entry.Str(QStringLiteral("mbid"));
                            if (entryMbid.isEmpty())
                                continue;
                            auto *tile = new TArtistItem(this);
                            tile->setObjectName(QStringLiteral("ArtistsSimilarItem") + QString::number(FSimilar.size()));
                            tile->ArtistID = 0;
                            tile->ArtistMBID = entryMbid;
                            tile->SetArtistName(entry.Str(QStringLiteral("name")));
                            // A similar artist opens as one outside the library, with id 0 and no
                            // download mark.
                            tile->OnClick = [this](TArtistItem *clicked) {
                                if (FHost)
                                    FHost->ArtistOpen(TArtistRef{clicked->ArtistID, clicked->ArtistMBID, clicked->FArtistName, false});
                            };
                            FSimilar << tile;
                            tile->LoadImage1(true);
                        }
                    }
                }
            } catch (const std::exception &e) {
                FreeSimilar();
                Failure(cbSimilar, FailureText(e));
                return;
            }
            SetText(cbSimilar, FSimilar.isEmpty() ? QStringLiteral("Нет артистов") : QString(), false, 110);
            emit BlockChanged(cbSimilar);
        });
    });
}

// ---- subscription

bool TArtistCardFrame::Subscribe()
{
    // Refused while the web discography is still loading, since the album loop below works on the
    // tiles.
    if (FDiscographyLoad) {
        if (FHost)
            FHost->ShowMessage(QStringLiteral("Дождись загрузки альбомов"));
        return false;
    }
    // added tells the catch whether the artist row exists and must be removed again through
    // Unsubscribe.
    bool added = false;
    try {
        // ArtistID takes the new library id. The host adds the artist to its list, sorts the list
        // and queues the artist's picture.
        ArtistID = FDB->AddArtist(FArtistName, FMBIDArtist);
        added = true;
        if (FHost) {
            FHost->MyArtistsAdd(ArtistID, FMBIDArtist, false, FArtistName);
            FHost->MyArtistsSort();
            FHost->QueueDownload(dtArtistImage, QString::number(ArtistID));
        }
        for (TAlbumItem *album : std::as_const(FAlbums)) {
            // Tiles without a release-group MBID are not added. Every other one becomes a library
            // album, is queued for download and is marked as such.
            if (album->AlbumGroupMBID.isEmpty())
                continue;
            const int albumId = FDB->AddAlbum2(ArtistID, album->FTitle, album->FDate, int(album->FReleaseType),
                                               album->AlbumGroupMBID, false);
            album->ArtistID = ArtistID;
            if (FHost)
                FHost->QueueDownload(dtAlbum, QString::number(albumId));
            album->SetDownload(true);
            // The picture on show saves the download of its cover; a failure to save is no failure.
            if (!album->Picture().IsNull())
                SavePictureFile(Paths().AlbumImageFolder + QString::number(albumId), album->Picture());
        }
        if (FHost) {
            FHost->QueueDownload(dtConcerts, FMBIDArtist);
            FHost->StartDownloads();
        }
        return true;
    } catch (const std::exception &e) {
        if (FHost)
            FHost->ShowMessage(QStringLiteral("Ошибка при добавлении артиста: ") + FailureText(e));
        if (added)
            Unsubscribe();
        return false;
    }
}

void TArtistCardFrame::Unsubscribe()
{
    // When the player holds an album release of this artist, its disc id is taken from the
    // library. Every track then loses its artist, track and group ids and its source menu before
    // the rows are deleted.
    if (FPlayer && FPlayer->AlbumReleaseID() != 0) {
        TSqlQuery exists = FDB->Query("AlbumReleaseExists");
        exists.Bind(QStringLiteral("artist_id"), ArtistID).Bind(QStringLiteral("album_release_id"), FPlayer->AlbumReleaseID()).Exec();
        if (!exists.IsEmpty()) {
            FPlayer->SetDiscID(exists.Value(QStringLiteral("discid")).toString());
            for (int i = 0; i < FPlayer->Count(); ++i) {
                TTrackItem *entry = FPlayer->Track(i);
                entry->ArtistID = 0;
                entry->TrackID = 0;
                entry->AlbumGroupID = 0;
                entry->SourcesMenu()->Clear();
            }
        }
    }
    // The id is kept before ArtistID is zeroed, for the host and the artist picture files.
    const int artistId = ArtistID;
    FDB->DelArtist(artistId);
    if (FHost)
        FHost->MyArtistsDel(artistId);
    DeletePictureFiles(Paths().ArtistImageFolder, artistId);
    ArtistID = 0;
    // Every tile goes back to a web album: covers stored under its library id are deleted, its ids
    // are cleared and the download mark removed. An open player then plays its album again.
    for (TAlbumItem *album : std::as_const(FAlbums)) {
        if (album->AlbumGroupID > 0)
            DeletePictureFiles(Paths().AlbumImageFolder, album->AlbumGroupID);
        album->AlbumGroupID = 0;
        album->ArtistID = 0;
        album->SetDownload(false);
    }
    if (FAlbumPlayFrame && FAlbumPlayFrame->Visible())
        FAlbumPlayFrame->AlbumPlay();
}
