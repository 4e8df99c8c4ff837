#include "sync/DownloadQueueThread.h"

#include "services/AmazonImage.h"
#include "services/BandsInTown.h"
#include "services/LastFM.h"
#include "services/MusicBrainz.h"
#include "services/ServiceErrors.h"
#include "services/ServiceHttp.h"
#include "storage/DB.h"
#include "storage/DatabaseError.h"
#include "storage/ExecSQLWaitIfLocked.h"
#include "support/Clock.h"
#include "support/DiscId.h"
#include "support/Endpoints.h"
#include "support/Geo.h"
#include "support/HttpClient.h"
#include "support/Log.h"
#include "support/Paths.h"
#include "sync/DownloadQueue.h"

#include <QFile>
#include <QImage>
#include <QSet>
#include <cmath>

namespace {

constexpr qint64 RetryPauseMs = 10000;

// A picture that could not be written: the disk may have room again later.
class EFileWriteError : public EError {
public:
    using EError::EError;
};

QString Message(const std::exception &e)
{
    if (const auto *error = dynamic_cast<const EError *>(&e))
        return error->Message();
    return QString::fromUtf8(e.what());
}

void WriteFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        throw EFileWriteError(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + file.errorString());
}

// The oldest item. Only the first row is read: the queue can hold thousands of album items.
TSqlQuery OldestItem(TDB &db)
{
    TSqlQuery query(db.Connection(TDbRole::Download), QStringLiteral("DT_DownloadSelect"),
                    QStringLiteral("SELECT * FROM Download ORDER BY id LIMIT 1"));
    query.Exec();
    return query;
}

// The extensions an artist picture is stored under; anything else of the address (a query string, a
// path without extension) would give a file no view looks for.
QString PictureExtension(const QString &url)
{
    const QString ext = UrlExtension(url);
    if (ext == u".jpg" || ext == u".png" || ext == u".gif")
        return ext;
    return QString();
}

bool IsAlbumType(TMBReleaseType type)
{
    return type == mbrtAlbum || type == mbrtEP || type == mbrtCompilation;
}

} // namespace

bool IsTransientFailure(const std::exception &failure)
{
    if (dynamic_cast<const EHttpError *>(&failure))
        return true;
    if (const auto *status = dynamic_cast<const EHttpStatusError *>(&failure)) {
        const int code = status->Status();
        return code >= 500 || code == 408 || code == 429;
    }
    if (dynamic_cast<const EDatabaseError *>(&failure) || dynamic_cast<const EFileWriteError *>(&failure))
        return true;
    // What is left of our own errors says the reply or the item cannot be used; a foreign exception
    // (out of memory, ...) says nothing about the item.
    return !dynamic_cast<const EError *>(&failure);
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
        return !OldestItem(FDB).IsEmpty();
    } catch (const std::exception &) {
        return false;
    }
}

TDownloadQueueThread::TLoopEnd TDownloadQueueThread::Loop()
{
    for (;;) {
        if (FOwner.Stopping())
            return TLoopEnd::Stopped;
        int id = 0;
        int type = 0;
        QString value;
        try {
            const TSqlQuery item = OldestItem(FDB);
            if (item.IsEmpty())
                return TLoopEnd::Empty;
            id = item.Value(QStringLiteral("id")).toInt();
            type = item.Value(QStringLiteral("id_type")).toInt();
            value = item.Value(QStringLiteral("value")).toString();
        } catch (const std::exception &e) {
            WriteLog(QStringLiteral("DownloadQueueThread DT_DownloadSelect error ") + Message(e));
            Clock().Sleep(RetryPauseMs);
            continue;
        }
        if (id == 0)
            return TLoopEnd::IdZero;
        if (RunJob(type, value) == TJobOutcome::Retry) {
            Clock().Sleep(RetryPauseMs);
            continue;
        }
        try {
            TSqlQuery del = FDB.Query("DT_DownloadDel");
            del.Bind(QStringLiteral("id"), id);
            ExecSQLWaitIfLocked(del);
        } catch (const std::exception &e) {
            WriteLog(QStringLiteral("DownloadQueueThread error ") + Message(e));
            return TLoopEnd::Error;
        }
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
            ArtistImageDownload(value);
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
        return IsTransientFailure(e) ? TJobOutcome::Retry : TJobOutcome::Done;
    } catch (const std::exception &e) {
        WriteLog(failure + Message(e));
        // A failure that would repeat for ever is logged once and its item dropped, so the items
        // behind it are not held up.
        return IsTransientFailure(e) ? TJobOutcome::Retry : TJobOutcome::Done;
    }
}

// ---- artist picture

void TDownloadQueueThread::ArtistImageDownload(const QString &value)
{
    bool ok = false;
    const int id = value.toInt(&ok);
    if (!ok || id == 0)
        return;
    FArtistID = id;
    TSqlQuery artist = FDB.Query("DT_ArtistGetName");
    artist.Bind(QStringLiteral("id_artist"), id).Exec();
    if (artist.IsEmpty())
        return; // unsubscribed meanwhile
    const QString name = artist.Value(QStringLiteral("name")).toString();
    const QString mbid = FDB.DT_GetArtistMBID(id);

    TLastFM lastfm = FContext.NewLastFM();
    try {
        if (lastfm.Artist.GetInfo(name, mbid) != 0)
            return;
    } catch (const ENotConfigured &) {
        return;
    }
    const TJsonObject &info = lastfm.Artist.Info;
    if (info.IsNull(QStringLiteral("artist")))
        return;
    const TJsonObject artistInfo = info.Obj(QStringLiteral("artist"));
    if (artistInfo.IsNull(QStringLiteral("image")))
        return;
    QString large, extralarge, mega;
    const TJsonArray images = artistInfo.Arr(QStringLiteral("image"));
    for (qsizetype i = 0; i < images.Count(); ++i) {
        const TJsonObject image = images.Obj(i);
        if (image.IsNull(QStringLiteral("size")) || image.IsNull(QStringLiteral("#text")))
            continue;
        const QString size = image.Str(QStringLiteral("size"));
        if (size == u"large")
            large = image.Str(QStringLiteral("#text"));
        else if (size == u"extralarge")
            extralarge = image.Str(QStringLiteral("#text"));
        else if (size == u"mega")
            mega = image.Str(QStringLiteral("#text"));
    }
    const QString url = !mega.isEmpty() ? mega : !extralarge.isEmpty() ? extralarge : large;
    if (url.isEmpty())
        return;
    const QString ext = PictureExtension(url);
    if (ext.isEmpty())
        return;

    THttpRequest request;
    request.Url = url;
    const THttpResponse response = ServiceSend(request);
    if (response.Status == 301)
        return;
    CheckStatus(response);
    if (response.Body.isEmpty())
        return;
    WriteFile(Paths().ArtistImageFolder + QString::number(id) + ext, response.Body);
    if (FContext.Artists)
        FContext.HandBack([this] { FContext.Artists->ArtistImageChanged(FArtistID); });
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
    for (int i = 0; i < groups.Count(); ++i) {
        const TMBReleaseGroup &group = groups.GetReleaseGroup(i);
        if (group.Official && IsAlbumType(group.ReleaseType))
            add(group);
    }
    // Singles only while they are newer than every album, EP and compilation.
    for (int i = groups.Count() - 1; i >= 0; --i) {
        const TMBReleaseGroup &group = groups.GetReleaseGroup(i);
        if (group.ReleaseType < mbrtAlbum || group.ReleaseType > mbrtCompilation || !group.Official)
            continue;
        if (group.ReleaseType != mbrtSingle)
            break;
        add(group);
    }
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
            const QString ext = UrlExtension(url);
            const char *decoder = ext == u".png" ? "PNG" : ext == u".gif" ? "GIF" : (ext == u".jpg" || ext == u".jpeg") ? "JPEG" : nullptr;
            const char *format = ext == u".png" ? "png" : ext == u".gif" ? "gif" : "jpg";
            if (decoder) {
                const QByteArray data = ServiceGet(url).Body;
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

    // Amazon: a missing key means no result; its other errors fail the job.
    TAmazonImage amazon;
    try {
        amazon.LookupImage(artistName, title);
    } catch (const ENotConfigured &) {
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
        const QImage &image = amazon.GetImage(chosen < 0 ? 0 : chosen, false);
        if (!image.isNull()) {
            if (!image.save(base + QStringLiteral(".jpg"), "JPG"))
                throw EFileWriteError(QStringLiteral("Cannot write ") + base + QStringLiteral(".jpg"));
            return;
        }
    }

    // Cover Art Archive: a failed request gives no picture.
    if (groupMBID.isEmpty())
        return;
    QByteArray data;
    try {
        data = ServiceGet(Endpoint(QStringLiteral("coverartarchive")) + QStringLiteral("/release-group/") + groupMBID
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
    const QString groupMBID = album.Value(QStringLiteral("mbid_group")).toString();
    const QString title = album.Value(QStringLiteral("title")).toString();
    FAlbumID = albumId;
    FGroupMBID = groupMBID;

    AlbumCover(albumId, FDB.DT_GetArtistName(artistId), title, groupMBID);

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
    const int artistId = FDB.DT_GetArtistID(artistMBID);
    if (artistId == 0)
        return;
    BandsInTownSynchResultOurRegion = false;
    BandsInTownSynchResultAddInDB = false;
    TBandsInTown bandsInTown(QStringLiteral("Tunelark"));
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
