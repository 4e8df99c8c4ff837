#include "sync/DownloadQueueThread.h"

#include "services/AmazonImage.h"
#include "services/ArtistInfoLookup.h"
#include "services/BandsInTown.h"
#include "services/LastFM.h"
#include "services/MusicBrainz.h"
#include "services/MusicBrainzGate.h"
#include "services/PicturePlaceholders.h"
#include "services/ServiceErrors.h"
#include "services/ServiceHttp.h"
#include "storage/DB.h"
#include "storage/DatabaseError.h"
#include "storage/ExecSQLWaitIfLocked.h"
#include "support/ServiceKeys.h"
#include "support/Clock.h"
#include "support/DiscId.h"
#include "support/Endpoints.h"
#include "support/Geo.h"
#include "support/HttpClient.h"
#include "support/Log.h"
#include "support/Paths.h"
#include "sync/DownloadQueue.h"
#include "sync/TrackReconcile.h"
#include "sync/FailureMessage.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QImage>
#include <QTimeZone>
#include <algorithm>
#include <QSet>
#include <cmath>

namespace {

constexpr qint64 RetryPauseMs = 10000;

// A picture that could not be written: the disk may have room again later.
class EFileWriteError : public EError {
public:
    using EError::EError;
};


// Through a temporary file renamed at the end: a write cut short never replaces or leaves a picture.
void WriteFile(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw EFileWriteError(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + file.errorString());
}

// The oldest item that is not waiting after a failure. Only the first row is read: the queue can hold
// thousands of album items.
TSqlQuery OldestItem(TDB &db, const QString &now)
{
    TSqlQuery query(db.Connection(TDbRole::Download), QStringLiteral("DT_DownloadSelect"),
                    QStringLiteral("SELECT * FROM Download WHERE retry_at IS NULL OR retry_at <= :now ORDER BY id LIMIT 1"));
    query.Bind(QStringLiteral("now"), now).Exec();
    return query;
}

// Times of the queue: UTC, compared as text.
QString QueueTime(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

constexpr qint64 LongestRetryPauseMs = 3600000;
// A worker waiting for a failed item looks at the queue this often (new items, a stop).
constexpr qint64 WaitSliceMs = 1000;

} // namespace

bool IsGoneFailure(const std::exception &failure)
{
    const auto *status = dynamic_cast<const EHttpStatusError *>(&failure);
    return status && status->Status() == 404;
}

TDownloadQueueThread::TDownloadQueueThread(TDownloadQueue &owner)
    : FOwner(owner), FContext(owner.Context()), FDB(*owner.Context().DB)
{
}

void TDownloadQueueThread::Run()
{
    for (;;) {
        WriteLog(QStringLiteral("DownloadQueueThread start"));
        const TLoopEnd end = Loop();
        FOwner.ClearDownloadNow();
        WriteLog(QStringLiteral("DownloadQueueThread end"));
        // An item queued while this worker was ending saw DownloadNow still set and started nobody.
        if (end != TLoopEnd::Empty || FOwner.Stopping() || !RowsRemain() || !FOwner.Claim())
            return;
    }
}

bool TDownloadQueueThread::RowsRemain()
{
    try {
        TSqlQuery any(FDB.Connection(TDbRole::Download), QStringLiteral("DT_DownloadAny"),
                      QStringLiteral("SELECT id FROM Download LIMIT 1"));
        any.Exec();
        return !any.IsEmpty();
    } catch (const std::exception &) {
        return false;
    }
}

qint64 TDownloadQueueThread::MsUntilNextRetry()
{
    TSqlQuery next(FDB.Connection(TDbRole::Download), QStringLiteral("DT_DownloadNextRetry"),
                   QStringLiteral("SELECT count(*) AS items, min(retry_at) AS retry_at FROM Download"));
    next.Exec();
    if (next.Value(QStringLiteral("items")).toInt() == 0)
        return -1;
    QDateTime at = QDateTime::fromString(next.Value(QStringLiteral("retry_at")).toString(), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    at.setTimeZone(QTimeZone::utc());
    return at.isValid() ? std::max<qint64>(0, Clock().Now().msecsTo(at)) : 0;
}

void TDownloadQueueThread::PostponeItem(int id, int failures)
{
    // 10 s after the first failure, doubling up to an hour; kept in the table across restarts.
    const qint64 pause = std::min(LongestRetryPauseMs, RetryPauseMs << std::min(failures, 20));
    TSqlQuery later(FDB.Connection(TDbRole::Download), QStringLiteral("DT_DownloadPostpone"),
                    QStringLiteral("UPDATE Download SET failures = failures + 1, retry_at = :retry_at WHERE id = :id"));
    // Whole seconds are stored: rounded up, so the item never comes back before its pause is over.
    QDateTime at = Clock().Now().addMSecs(pause);
    if (at.time().msec() != 0)
        at = at.addMSecs(1000 - at.time().msec());
    later.Bind(QStringLiteral("retry_at"), QueueTime(at)).Bind(QStringLiteral("id"), id);
    ExecSQLWaitIfLocked(later);
}

TDownloadQueueThread::TLoopEnd TDownloadQueueThread::Loop()
{
    for (;;) {
        if (FOwner.Stopping())
            return TLoopEnd::Stopped;
        int id = 0;
        int type = 0;
        int failures = 0;
        QString value;
        bool watched = false;
        try {
            TSqlQuery item = WatchedItem(QueueTime(Clock().Now()));
            watched = !item.IsEmpty();
            if (!watched)
                item = OldestItem(FDB, QueueTime(Clock().Now()));
            if (item.IsEmpty()) {
                // Only items waiting after a failure, or none at all.
                const qint64 wait = MsUntilNextRetry();
                if (wait < 0)
                    return TLoopEnd::Empty;
                Clock().Sleep(std::clamp<qint64>(wait, 1, WaitSliceMs));
                continue;
            }
            id = item.Value(QStringLiteral("id")).toInt();
            type = item.Value(QStringLiteral("id_type")).toInt();
            value = item.Value(QStringLiteral("value")).toString();
            failures = item.Value(QStringLiteral("failures")).toInt();
        } catch (const std::exception &e) {
            WriteLog(QStringLiteral("DownloadQueueThread DT_DownloadSelect error ") + FailureMessage(e));
            Clock().Sleep(RetryPauseMs);
            continue;
        }
        if (id == 0)
            return TLoopEnd::IdZero;
        FJobArtistID = 0;
        TJobOutcome outcome;
        {
            // What the user looks at goes first at the MusicBrainz gate too.
            TMusicBrainzPriorityScope priority(watched ? TMusicBrainzPriority::User : TMusicBrainzPriority::Background);
            outcome = RunJob(type, value);
        }
        if (outcome == TJobOutcome::Retry) {
            // The items behind it go on meanwhile.
            try {
                PostponeItem(id, failures);
            } catch (const std::exception &e) {
                WriteLog(QStringLiteral("DownloadQueueThread error ") + FailureMessage(e));
                return TLoopEnd::Error;
            }
            continue;
        }
        // Before the item leaves the queue: a worker killed in between does the item, and the
        // matching, again.
        if ((type == dtAlbum || type == dtArtistAlbums) && FJobArtistID != 0)
            ReconcileIfArrived(FJobArtistID, id);
        try {
            TSqlQuery del = FDB.Query("DT_DownloadDel");
            del.Bind(QStringLiteral("id"), id);
            ExecSQLWaitIfLocked(del);
        } catch (const std::exception &e) {
            WriteLog(QStringLiteral("DownloadQueueThread error ") + FailureMessage(e));
            return TLoopEnd::Error;
        }
    }
}

TSqlQuery TDownloadQueueThread::WatchedItem(const QString &now)
{
    for (const int artistId : FOwner.WatchedArtists()) {
        TSqlQuery item = FDB.Query("DT_DownloadSelectArtist");
        item.Bind(QStringLiteral("now"), now)
            .Bind(QStringLiteral("id_artist"), artistId)
            .Bind(QStringLiteral("mbid_artist"), FDB.DT_GetArtistMBID(artistId))
            .Exec();
        if (!item.IsEmpty())
            return item;
    }
    return TSqlQuery(FDB.Connection(TDbRole::Download), QStringLiteral("DT_None"));
}

void TDownloadQueueThread::ReconcileIfArrived(int artistId, int doneItemId)
{
    // The artist's files imported by their tags are matched to its discography as soon as the last of
    // its albums is in; a failure leaves them for the identification's next pass.
    try {
        TSqlQuery downloading = FDB.Query("DT_ArtistDownloadGet");
        downloading.Bind(QStringLiteral("id_artist"), artistId)
            .Bind(QStringLiteral("mbid_artist"), FDB.DT_GetArtistMBID(artistId))
            .Bind(QStringLiteral("except_id"), doneItemId)
            .Exec();
        if (!downloading.Value(QStringLiteral("downloading")).toBool())
            TTrackReconcile(FDB.Connection(TDbRole::Download)).ReconcileArtist(artistId);
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("DownloadQueueThread artist[") + QString::number(artistId) + QStringLiteral("] reconcile error ") + FailureMessage(e));
    }
}

TDownloadQueueThread::TJobOutcome TDownloadQueueThread::RunJob(int type, const QString &value)
{
    QString what;
    QString success;
    QString failure;
    switch (type) {
    case dtArtistImage:
        what = QStringLiteral("DownloadQueueThread artist[") + value + QStringLiteral("] ");
        success = what + QStringLiteral("image success");
        failure = what + QStringLiteral("image fail ");
        break;
    case dtAlbum:
        what = QStringLiteral("DownloadQueueThread artist album[") + value + QStringLiteral("] ");
        success = what + QStringLiteral("success");
        failure = what + QStringLiteral("fail ");
        break;
    case dtConcerts:
        what = QStringLiteral("DownloadQueueThread artist[") + value + QStringLiteral("] ");
        success = what + QStringLiteral("сoncerts success"); // the "с" is Cyrillic, as the log has always read
        failure = what + QStringLiteral("concerts fail ");
        break;
    case dtArtistAlbums:
        what = QStringLiteral("DownloadQueueThread artist[") + value + QStringLiteral("] ");
        success = what + QStringLiteral("albums success");
        failure = what + QStringLiteral("albums fail ");
        break;
    default:
        return TJobOutcome::Done; // unknown codes leave the queue without work
    }
    try {
        switch (type) {
        case dtArtistImage:
            if (!ArtistImageDownload(value)) {
                WriteLog(what + QStringLiteral("image not found"));
                return TJobOutcome::Done;
            }
            break;
        case dtAlbum:
            AlbumDownload(value);
            break;
        case dtConcerts:
            ConcertsDownload(value);
            break;
        case dtArtistAlbums:
            ArtistAlbumsDownload(value);
            break;
        }
        WriteLog(success);
        return TJobOutcome::Done;
    } catch (const EHttpStatusError &e) {
        if (type == dtConcerts && e.Status() == 404) {
            WriteLog(what + QStringLiteral("concerts not available: ") + e.Message());
            return TJobOutcome::Done;
        }
        WriteLog(failure + e.Message());
        // Only a reply that says the thing does not exist drops the item.
        return IsGoneFailure(e) ? TJobOutcome::Done : TJobOutcome::Retry;
    } catch (const std::exception &e) {
        WriteLog(failure + FailureMessage(e));
        return TJobOutcome::Retry;
    }
}

// ---- artist picture

bool TDownloadQueueThread::ArtistImageDownload(const QString &value)
{
    bool ok = false;
    const int id = value.toInt(&ok);
    if (!ok || id == 0)
        return false;
    FArtistID = id;
    TSqlQuery artist = FDB.Query("DT_ArtistGetName");
    artist.Bind(QStringLiteral("id_artist"), id).Exec();
    if (artist.IsEmpty())
        return false; // unsubscribed meanwhile
    const QString name = artist.Value(QStringLiteral("name")).toString();
    const QString mbid = FDB.DT_GetArtistMBID(id);

    // Last.fm when configured, else the open services; a placeholder is no picture. A service that cannot
    // be reached fails the item, which is tried again later.
    const TArtistPicture picture = LookupArtistPicture(name, mbid, [this] { return FOwner.Stopping(); },
                                                       [this] { return FContext.NewLastFM(); });
    if (picture.IsNull()) {
        if (FOwner.Stopping())
            throw EError(QStringLiteral("stopped")); // asked again at the next start
        return false;
    }
    const QString base = Paths().ArtistImageFolder + QString::number(id);
    WriteFile(base + picture.Extension, picture.Bytes);
    // A picture of another kind stored before would be found first.
    for (const char *ext : {".jpg", ".png", ".gif"}) {
        if (picture.Extension != QLatin1String(ext))
            QFile::remove(base + QLatin1String(ext));
    }
    if (FContext.Artists)
        FContext.HandBack([this] { FContext.Artists->ArtistImageChanged(FArtistID); });
    return true;
}

// ---- the artist's albums

void TDownloadQueueThread::QueueAlbum(int albumId)
{
    TSqlQuery add = FDB.Query("DT_DownloadAdd");
    add.Bind(QStringLiteral("id_type"), static_cast<int>(dtAlbum)).Bind(QStringLiteral("value"), QString::number(albumId));
    ExecSQLWaitIfLocked(add);
}

void TDownloadQueueThread::ArtistAlbumsDownload(const QString &artistMBID)
{
    FArtistAlbumsDownload_ArtistMBID = artistMBID;
    FArtistAlbumsDownload_ArtistID = FDB.DT_GetArtistID(artistMBID);
    if (FArtistAlbumsDownload_ArtistID == 0)
        return;
    const int artistId = FArtistAlbumsDownload_ArtistID;
    FJobArtistID = artistId;

    TMBReleaseGroups groups;
    groups.SearchByArtistID(artistMBID);
    groups.SortByDate();
    auto add = [&](const TMBReleaseGroup &group) {
        if (FDB.DT_GetAlbumID(artistId, group.MBID) != 0)
            return;
        // No sync date: the first discography of an artist is no news.
        const int albumId = FDB.DT_AddAlbum(artistId, group.Title, group.Date, group.ReleaseType, group.MBID, false);
        QueueAlbum(albumId);
    };
    for (int i : groups.DiscographyOrder())
        add(groups.GetReleaseGroup(i));
    if (FContext.Artists)
        FContext.HandBack([this] {
            FContext.Artists->ArtistAlbumsArrived(FArtistAlbumsDownload_ArtistMBID, FArtistAlbumsDownload_ArtistID);
        });
}

// ---- one album: cover, releases, tracks

void TDownloadQueueThread::AlbumCover(int albumId, const QString &artistName, const QString &title,
                                      const QString &groupMBID)
{
    const QString base = Paths().AlbumImageFolder + QString::number(albumId);
    for (const char *ext : {".jpg", ".png", ".gif"}) {
        if (QFile::exists(base + QLatin1String(ext)))
            return;
    }

    // Last.fm: any failure here only means no picture from there.
    try {
        TLastFM lastfm = FContext.NewLastFM();
        if (lastfm.Album.GetInfo(artistName, title, false)) {
            const QString url = lastfm.Album.ImageURL(lfisExtralarge);
            // Last.fm's grey star is no cover.
            const QString ext = IsPlaceholderPictureUrl(url) ? QString() : UrlExtension(url);
            const char *decoder = ext == u".png" ? "PNG" : ext == u".gif" ? "GIF" : (ext == u".jpg" || ext == u".jpeg") ? "JPEG" : nullptr;
            const char *format = ext == u".png" ? "png" : ext == u".gif" ? "gif" : "jpg";
            if (decoder) {
                const QByteArray data = ServicePictureGet(url).Body;
                QImage image;
                if (!data.isEmpty() && image.loadFromData(data, decoder)) {
                    // The bytes as served: decoding only proves they are a picture.
                    WriteFile(base + u'.' + QLatin1String(format), data);
                    return;
                }
            }
        }
    } catch (const EFileWriteError &) {
        throw;
    } catch (const std::exception &) {
    }

    // Amazon: a missing key means no result, asked of nobody; a failure passes on to the archive.
    TAmazonImage amazon;
    try {
        amazon.LookupImage(artistName, title);
    } catch (const ENotConfigured &) {
    } catch (const std::exception &e) {
        amazon.ImageItems.clear();
        WriteLog(QStringLiteral("DownloadQueueThread artist album[") + QString::number(albumId) + QStringLiteral("] cover error: ")
                 + FailureMessage(e));
    }
    if (!amazon.ImageItems.isEmpty()) {
        int chosen = -1;
        double best = -1;
        for (int i = 0; i < amazon.ImageItems.size(); ++i) {
            const TAmazonImageItem &item = amazon.ImageItems.at(i);
            const int low = static_cast<int>(std::lround(item.ImageWidth * 0.95));
            const int high = static_cast<int>(std::lround(item.ImageWidth * 1.05));
            const double size = (item.ImageHeight + item.ImageWidth) / 2.0;
            if (item.ImageHeight >= low && item.ImageHeight <= high && size > best) {
                best = size;
                chosen = i;
            }
        }
        QImage image;
        try {
            image = amazon.GetImage(chosen < 0 ? 0 : chosen, false);
        } catch (const std::exception &e) {
            WriteLog(QStringLiteral("DownloadQueueThread artist album[") + QString::number(albumId)
                     + QStringLiteral("] cover error: ") + FailureMessage(e));
        }
        if (!image.isNull()) {
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "JPG"))
                throw EFileWriteError(QStringLiteral("Cannot write ") + base + QStringLiteral(".jpg"));
            WriteFile(base + QStringLiteral(".jpg"), jpeg);
            return;
        }
    }

    // Cover Art Archive: a failed request gives no picture.
    if (groupMBID.isEmpty())
        return;
    QByteArray data;
    try {
        data = ServicePictureGet(Endpoint(QStringLiteral("coverartarchive")) + QStringLiteral("/release-group/") + groupMBID
                          + QStringLiteral("/front-500.jpg"))
                   .Body;
    } catch (const std::exception &) {
        return;
    }
    QImage image;
    if (!data.isEmpty() && image.loadFromData(data, "JPEG"))
        WriteFile(base + QStringLiteral(".jpg"), data);
}

void TDownloadQueueThread::AlbumDownload(const QString &value)
{
    bool ok = false;
    const int albumId = value.toInt(&ok);
    if (!ok || albumId == 0)
        return;
    TSqlQuery album = FDB.Query("DT_GetAlbum");
    album.Bind(QStringLiteral("id_album"), albumId).Exec();
    if (album.IsEmpty())
        return; // the artist was unsubscribed meanwhile
    const int artistId = album.Value(QStringLiteral("id_artist")).toInt();
    FJobArtistID = artistId;
    const QString groupMBID = album.Value(QStringLiteral("mbid_group")).toString();
    const QString title = album.Value(QStringLiteral("title")).toString();
    FAlbumID = albumId;
    FGroupMBID = groupMBID;

    // The releases and tracks are stored whatever the cover services do.
    try {
        AlbumCover(albumId, FDB.DT_GetArtistName(artistId), title, groupMBID);
    } catch (const EDatabaseError &) {
        throw;
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("DownloadQueueThread artist album[") + QString::number(albumId) + QStringLiteral("] cover error: ")
                 + FailureMessage(e));
    }

    // An album built from the tags of files has no release group to ask for.
    if (!groupMBID.isEmpty()) {
        QSet<QString> discIds;
        TSqlQuery stored = FDB.Query("DT_AlbumReleaseSelect");
        stored.Bind(QStringLiteral("id_album"), albumId).Exec();
        for (int i = 0; i < stored.RowCount(); ++i)
            discIds.insert(stored.Rows().Value(i, QStringLiteral("discid")).toString());

        TMBReleases releases;
        releases.LookupByReleaseGroupID(groupMBID);
        releases.SortByDate();
        for (int r = 0; r < releases.Count(); ++r) {
            TMBRelease &release = releases.GetRelease(r);
            release.Lookup();
            // Only the first disc is stored; releases with the same track layout are stored once.
            const TMBTracks *tracks = release.Mediums.Count() > 0 ? &release.Mediums.GetMedium(0).Tracks : nullptr;
            QList<qint64> lengths;
            for (int t = 0; tracks && t < tracks->Count(); ++t)
                lengths.append(tracks->GetMBTrack(t).Length);
            const QString discId = DiscId(lengths);
            if (discIds.contains(discId))
                continue;
            discIds.insert(discId);

            TSqlQuery add = FDB.Query("DT_AlbumReleaseAdd");
            add.Bind(QStringLiteral("id_album"), albumId)
                .Bind(QStringLiteral("title"), release.Title)
                .Bind(QStringLiteral("date"), release.Date)
                .Bind(QStringLiteral("discid"), discId)
                .Bind(QStringLiteral("mbid"), release.MBID);
            ExecSQLWaitIfLocked(add);
            TSqlQuery get = FDB.Query("DT_AlbumReleaseGetID");
            get.Bind(QStringLiteral("id_album"), albumId).Bind(QStringLiteral("mbid"), release.MBID).Exec();
            const int releaseId = get.IsEmpty() ? 0 : get.Value(QStringLiteral("id")).toInt();
            for (int t = 0; tracks && t < tracks->Count(); ++t) {
                const TMBTrack &track = tracks->GetMBTrack(t);
                TSqlQuery addTrack = FDB.Query("DT_TrackAdd");
                addTrack.Bind(QStringLiteral("id_album_release"), releaseId)
                    .Bind(QStringLiteral("number"), track.Number)
                    .Bind(QStringLiteral("title"), track.Recording.Title)
                    .Bind(QStringLiteral("time"), track.Length / 1000)
                    .Bind(QStringLiteral("recording_mbid"), track.Recording.MBID);
                ExecSQLWaitIfLocked(addTrack);
            }
        }
    }

    if (FContext.Albums) {
        try {
            FContext.HandBack([this] { FContext.Albums->AlbumArrived(FAlbumID, FGroupMBID); });
        } catch (const std::exception &) {
            // A view that fails to show the album changes nothing of the download.
        }
    }
}

// ---- concerts

void TDownloadQueueThread::ConcertsDownload(const QString &artistMBID)
{
    if (artistMBID.isEmpty())
        return; // never "mbid_" without one
    const int artistId = FDB.DT_GetArtistID(artistMBID);
    if (artistId == 0)
        return;
    BandsInTownSynchResultOurRegion = false;
    BandsInTownSynchResultAddInDB = false;
    TBandsInTown bandsInTown(ServiceKey(QStringLiteral("bandsintown-app-id")));
    bandsInTown.Events.LookupByMBID(artistMBID);
    for (int i = 0; i < bandsInTown.Events.Count(); ++i) {
        const TBandsInTownEvent &event = bandsInTown.Events.GetEvent(i);
        if (FDB.DT_GetConcertID(artistId, event.ID) != 0)
            continue;
        FDB.DT_AddConcert(artistId, event.ID, event.Title, event.FormattedLocation, event.DateTime,
                          event.Venue.latitude, event.Venue.longitude, event.TicketURL);
        BandsInTownSynchResultAddInDB = true;
        if (InMyRegion(event.Venue.latitude, event.Venue.longitude))
            BandsInTownSynchResultOurRegion = true;
    }
    if (FContext.News) {
        FContext.HandBack([this] {
            if (BandsInTownSynchResultOurRegion
                || (BandsInTownSynchResultAddInDB && !FContext.News->NewConcertsShown()))
                FContext.News->RefreshNewConcerts();
        });
    }
}
