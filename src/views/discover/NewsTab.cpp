/*
 * Fills the news tab's models from the database. Album tiles come from the NewAlbums query a page
 * at a time: ShowAlbums, More and Less decide whether to reload, trim or append, and AppendAlbums
 * runs the query from an offset. ShowConcerts rebuilds the concert tiles from NewConcerts, keeping
 * only rows inside the user's region that have not started yet. Each tile starts its own picture
 * load and repaints through Changed. The tab owns every tile and deletes them on each rebuild and
 * in its destructor.
 */
#include "views/discover/NewsTab.h"

#include "storage/DB.h"
#include "support/Clock.h"
#include "support/Geo.h"
#include "support/Log.h"
#include "views/common/ArtistPictureLookup.h"

TNewConcertItem::~TNewConcertItem()
{
    // The job's delivery lambda captures this, so the job is stopped before the item goes away.
    if (FJob)
        FJob->Stop();
}

void TNewConcertItem::LoadArtistImage()
{
    // The first lambda captures only the id, never the item itself.
    const int id = ArtistID;
    FJob = std::make_unique<TPictureJob>(
        TPictureJob::pFiles, this,
        [id](const std::function<bool()> &) {
            TPicture picture = FindArtistPicture(id, QString(), QString(), false, {}, 400);
            // The picture is cut square before it is handed back.
            picture.Image = CutToProportion(picture.Image, ip1x1);
            return picture;
        },
        [this](const TPicture &picture) {
            // The item keeps only the image and tells its tile to repaint.
            FPicture = picture.Image;
            emit Changed();
        });
}

TNewsTab::TNewsTab(TDB *db, ICardHost *host, QObject *parent) : QObject(parent), FDB(db), FHost(host)
{
}

TNewsTab::~TNewsTab()
{
    qDeleteAll(FAlbums);
    qDeleteAll(FConcerts);
}

QString TNewsTab::RegionName() const
{
    return MyLocation().Name;
}

void TNewsTab::ShowAlbums(int offset)
{
    // Offset 0 throws away every tile and loads the first page again.
    if (offset == 0) {
        qDeleteAll(FAlbums);
        FAlbums.clear();
        AppendAlbums(0);
    } else if (offset < FAlbums.size()) {
        while (FAlbums.size() > offset)
            delete FAlbums.takeLast();
        FMoreVisible = true;
    } else {
        // An offset at or past the tile count appends the next page, starting at that offset.
        AppendAlbums(offset);
    }
    emit AlbumsChanged();
}

void TNewsTab::AppendAlbums(int offset)
{
    // Counts the rows of this page only; MoreVisible is decided from it.
    int added = 0;
    try {
        TSqlQuery select = FDB->Query("NewAlbums");
        select.Bind(QStringLiteral("offset"), offset).Exec();
        const TSqlRows &rows = select.Rows();
        for (int i = 0; i < rows.Count(); ++i) {
            auto *tile = new TAlbumItem(this);
            // Names continue across pages because they use the current count: the tenth tile is
            // NewAlbumItem9.
            tile->setObjectName(QStringLiteral("NewAlbumItem") + QString::number(FAlbums.size()));
            tile->ArtistMBID = rows.Value(i, QStringLiteral("mbid")).toString();
            tile->ArtistID = rows.Value(i, QStringLiteral("id_artist")).toInt();
            tile->AlbumGroupID = rows.Value(i, QStringLiteral("album_id")).toInt();
            tile->SetTitle(rows.Value(i, QStringLiteral("title")).toString());
            tile->SetArtist(rows.Value(i, QStringLiteral("artist")).toString());
            tile->FDate = rows.Value(i, QStringLiteral("date")).toString();
            FAlbums << tile;
            // The picture load starts only after the tile is already in the list.
            tile->LoadImage(tile->AlbumGroupID);
            ++added;
        }
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("NewAlbums error: ") + QString::fromUtf8(e.what()));
    }
    // A full page means more may follow. Nine rows show "Больше", four do not. After a failure,
    // added holds only the rows appended before the throw.
    FMoreVisible = added == PageSize;
}

void TNewsTab::More()
{
    // The offset equals the number shown, so this always takes the append branch.
    ShowAlbums(int(FAlbums.size()));
    FLessVisible = true;
    // ShowAlbums has already emitted, but it did so before LessVisible changed, so views are told
    // again.
    emit AlbumsChanged();
}

void TNewsTab::Less()
{
    // With more than nine tiles this trims back to the first page. With nine or fewer it appends
    // from offset 9 instead.
    ShowAlbums(PageSize);
    FLessVisible = false;
    emit AlbumsChanged();
}

void TNewsTab::ShowConcerts()
{
    qDeleteAll(FConcerts);
    FConcerts.clear();
    // The count is reset before the query, so a failed query leaves it at 0 and hides the concert
    // block.
    FConcertRows = 0;
    const QDateTime now = Clock().Now();
    try {
        TSqlQuery select = FDB->Query("NewConcerts");
        select.Exec();
        const TSqlRows &rows = select.Rows();
        // This counts every row before the region and date filters. That is why the block can show
        // with only the "no concerts in this region" note.
        FConcertRows = rows.Count();
        for (int i = 0; i < rows.Count(); ++i) {
            if (!InMyRegion(rows.Value(i, QStringLiteral("region_lat")).toDouble(), rows.Value(i, QStringLiteral("region_lng")).toDouble()))
                continue;
            // The date must match this exact format with a literal T. Anything else gives an
            // invalid date, which the next check drops.
            const QDateTime date = QDateTime::fromString(rows.Value(i, QStringLiteral("date")).toString(),
                                                         QStringLiteral("yyyy-MM-ddThh:mm:ss"));
            // A concert whose start time is already past is skipped, as is a date that does not
            // parse.
            if (!date.isValid() || date < now)
                continue;
            auto *tile = new TNewConcertItem(this);
            tile->setObjectName(QStringLiteral("NewConcertItem") + QString::number(FConcerts.size()));
            tile->ArtistName = rows.Value(i, QStringLiteral("artist")).toString();
            tile->ArtistMBID = rows.Value(i, QStringLiteral("mbid")).toString();
            tile->ArtistID = rows.Value(i, QStringLiteral("id_artist")).toInt();
            tile->Title = rows.Value(i, QStringLiteral("title")).toString();
            tile->DateTexts = EventDateTexts(date);
            tile->TicketURL = rows.Value(i, QStringLiteral("ticket_url")).toString();
            FConcerts << tile;
            tile->LoadArtistImage();
        }
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("NewConcerts error: ") + QString::fromUtf8(e.what()));
    }
    emit ConcertsChanged();
}

void TNewsTab::OpenArtist(int artistId, const QString &mbid, const QString &name)
{
    // Without a host the click does nothing.
    if (FHost)
        FHost->ArtistOpen(TArtistRef{artistId, mbid, name, false});
}
