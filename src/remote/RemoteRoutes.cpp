/*
 * Answers the remote control's HTTP requests. Each request is first checked for its origin and its
 * session, then sent by path to a player read, a player command, a library query or a file from
 * the web folder. Player reads go through TRemotePlayer and are shaped into JSON by PlayerReply.
 * Library answers run their named queries under FDbMutex, and the artist list is cached until the
 * database or the artist picture folder changes. The stored password lives under FPasswordMutex,
 * and setting a different one clears the sessions. A right sign-in with the older password form
 * replaces it and reports the new form through OnPasswordRehashed.
 */
#include "remote/RemoteRoutes.h"

#include "remote/RemoteJson.h"
#include "remote/RemoteParams.h"
#include "remote/RemotePassword.h"
#include "remote/RemotePlayer.h"
#include "player/Share.h"
#include "services/BandsInTown.h"
#include "storage/DB.h"
#include "support/ServiceKeys.h"
#include "support/Clock.h"
#include "support/JsonEscape.h"
#include "support/Log.h"
#include "support/Paths.h"
#include "support/UrlUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <ctime>
#include <sys/stat.h>

namespace {

// The %1 takes the selected source's name. The text goes into the Twitter and mail links of
// /get_menu_share.
const QString ShareText = QStringLiteral("Нашел клевый трек %1. Слушай бесплатно в приложении Tunelark!");
const QString ShareSubject = QStringLiteral("Нашел клевый трек");
// These reply paths are named when an album or an artist has no picture of its own.
const QString AlbumBlank = QStringLiteral("/img/album_blank.png");
const QString ArtistBlank = QStringLiteral("/img/artist_blank.png");

// The first existing picture "<folder><id><extension>", as the reply names it; empty when none.
QString ImageFile(const QString &folder, qint64 id, std::initializer_list<const char *> extensions)
{
    // Extensions are tried in the given order, so when both 12.jpg and 12.png exist, the .jpg is
    // named.
    for (const char *extension : extensions) {
        const QString path = folder + QString::number(id) + QLatin1String(extension);
        if (QFileInfo::exists(path))
            return TStaticFiles::ReplyImagePath(path);
    }
    return {};
}

QString CookieValue(const QByteArray &header, const QByteArray &name)
{
    // The header is split at ";" and each pair trimmed. The first pair that begins with "name="
    // gives everything after the "=", and no such pair gives an empty text.
    for (const QByteArray &part : header.split(';')) {
        const QByteArray item = part.trimmed();
        if (item.startsWith(name + '='))
            return QString::fromLatin1(item.mid(name.size() + 1));
    }
    return {};
}

QString Text(const TSqlRows &rows, int row, const char *column)
{
    return rows.Value(row, QLatin1String(column)).toString();
}

qint64 Int(const TSqlRows &rows, int row, const char *column)
{
    return rows.Value(row, QLatin1String(column)).toLongLong();
}

// Shortest form in the user's locale, without group separators.
QString Coordinate(double value)
{
    // The default locale decides the decimal mark. FloatingPointShortest writes the fewest digits
    // that read back as the same double, for example 55.75 rather than 55.750000.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', QLocale::FloatingPointShortest);
}

} // namespace

TRemoteReply TRemoteReply::Text(const QString &body)
{
    TRemoteReply reply;
    // The body holds the text's UTF-8 bytes; the status and the content type keep the TRemoteReply
    // defaults.
    reply.Body = body.toUtf8();
    return reply;
}

TRemoteReply TRemoteReply::Redirect(const QByteArray &location)
{
    TRemoteReply reply;
    // A redirect has no body; the client follows Location.
    reply.Status = 302;
    reply.Location = location;
    return reply;
}

TRemoteReply TRemoteReply::Refused(int status, const char *text)
{
    TRemoteReply reply;
    reply.Status = status;
    // The plain message goes into the body unchanged.
    reply.Body = text;
    return reply;
}

TRemoteRoutes::TRemoteRoutes(TDB *db, TRemotePlayer *player, TStaticFiles files)
    : FDB(db), FPlayer(player), FFiles(std::move(files))
{
}

void TRemoteRoutes::SetPassword(const QString &stored)
{
    std::lock_guard lock(FPasswordMutex);
    // A different value signs every client out by clearing the sessions. Setting the same value
    // again keeps them.
    if (FPassword != stored)
        FSessions.Clear();
    FPassword = stored;
}

QString TRemoteRoutes::Password() const
{
    std::lock_guard lock(FPasswordMutex);
    return FPassword;
}

// ---- Dispatch ----

TRouteKind TRemoteRoutes::KindOf(const QString &path)
{
    // The order of the tests matters. /auth.html and /get_concerts are picked out first. Any
    // "/set_" path counts as Player, /set_playlist and /set_realise_active included. Every other
    // path, static files too, falls to Library.
    if (path == QLatin1String("/auth.html"))
        return TRouteKind::SignIn;
    if (path == QLatin1String("/get_concerts"))
        return TRouteKind::Lookup;
    if (path.startsWith(QLatin1String("/set_")) || path == QLatin1String("/get_playing_now") || path == QLatin1String("/get_playlist")
        || path == QLatin1String("/get_track_sources") || path == QLatin1String("/get_menu_share"))
        return TRouteKind::Player;
    return TRouteKind::Library;
}

bool TRemoteRoutes::Foreign(const TRemoteRequest &request)
{
    // A Host that does not name this machine is refused on every path, pages and reads included.
    if (!FLocalHosts.IsLocal(request.Host))
        return true;
    // Only commands need the origin check: paths that begin with "/set_" and the posted sign-in
    // form. Reads and GET pages pass here.
    const bool command = request.Path.startsWith(QLatin1String("/set_"))
        || (request.Path == QLatin1String("/auth.html") && request.Method == "POST");
    if (!command)
        return false;
    // A browser names the page that sent the request; only this server's own pages may act.
    if (request.FetchSite == "cross-site" || request.FetchSite == "same-site")
        return true;
    // A command with no fetch-site verdict against it and no Origin is let through.
    if (request.Origin.isEmpty())
        return false;
    const qsizetype scheme = request.Origin.indexOf(QLatin1String("://"));
    const QString authority = scheme < 0 ? QString() : request.Origin.mid(scheme + 3).section(u'/', 0, 0).toLower();
    return authority != request.Host.trimmed().toLower();
}

bool TRemoteRoutes::Admit(const TRemoteRequest &request, const TRemoteParams &params, TRemoteReply &refusal)
{
    // The origin check comes before the password, so a foreign request never reaches the sign-in
    // or its count of failures.
    if (Foreign(request)) {
        WriteLog(QStringLiteral("Remote control: refused a request of another site for ") + request.Path + QStringLiteral(" from ")
                 + request.RemoteAddress);
        refusal = TRemoteReply::Refused(403, "Forbidden");
        return false;
    }
    bool passed = false;
    // Authenticate returns an empty reply when the request passes. Otherwise its reply, a redirect
    // or the sign-in page, goes back as the refusal.
    refusal = Authenticate(request, params, passed);
    return passed;
}

TRemoteReply TRemoteRoutes::Handle(const TRemoteRequest &request)
{
    // The query is decoded once and serves both the sign-in and the route.
    const TRemoteParams params(request.RawQuery);
    TRemoteReply refusal;
    if (!Admit(request, params, refusal))
        return refusal;

    const QString &path = request.Path;
    try {
        // A client that has passed the check is sent on to the main page: it is signed in, or no
        // password is set.
        if (path == QLatin1String("/auth.html"))
            return TRemoteReply::Redirect("/index.html");
        if (path == QLatin1String("/get_playing_now"))
            return TRemoteReply::Text(PlayingNow());
        if (path == QLatin1String("/set_play_control")) {
            // A command replies with an empty text whether or not a player is attached; the
            // outcome is not reported.
            if (FPlayer)
                FPlayer->PlayControl(params.Value(QStringLiteral("value")));
            return TRemoteReply::Text({});
        }
        if (path == QLatin1String("/get_playlist"))
            return TRemoteReply::Text(Playlist());
        if (path == QLatin1String("/set_play_track")) {
            // A missing sourceindex reads as -1, which PlayTrack takes as a plain play of the
            // entry.
            const int index = params.Int(QStringLiteral("trackindex"));
            if (index < 0)
                return TRemoteReply::Text(QStringLiteral("Parameter error: incorrect TrackIndex"));
            if (FPlayer)
                FPlayer->PlayTrack(index, params.Int(QStringLiteral("sourceindex")));
            return TRemoteReply::Text({});
        }
        if (path == QLatin1String("/get_albums"))
            return TRemoteReply::Text(Albums(params));
        if (path == QLatin1String("/get_concerts"))
            return TRemoteReply::Text(Concerts(params));
        if (path == QLatin1String("/get_artist"))
            return TRemoteReply::Text(Artist(params));
        if (path == QLatin1String("/get_artists")) {
            // The artist list goes out through Shared rather than Body. The same cached object
            // serves each request until the data or the picture folder changes.
            TRemoteReply reply;
            reply.Shared = ArtistsBody();
            return reply;
        }
        if (path == QLatin1String("/get_album"))
            return TRemoteReply::Text(Album(params));
        if (path == QLatin1String("/set_playlist")) {
            // Both values must parse as non-negative or nothing is played. The reply is empty
            // either way.
            const int release = params.Int(QStringLiteral("albumreleaseid"));
            const int index = params.Int(QStringLiteral("trackindex"));
            if (release >= 0 && index >= 0 && FPlayer)
                FPlayer->PlayAlbumRelease(release, index);
            return TRemoteReply::Text({});
        }
        if (path == QLatin1String("/set_realise_active"))
            return TRemoteReply::Text(SetRealiseActive(params));
        if (path == QLatin1String("/get_track_sources"))
            return TRemoteReply::Text(TrackSources(params));
        if (path == QLatin1String("/set_error_handle")) {
            const QString handle = params.Value(QStringLiteral("handle")).toLower();
            // The names map onto the failure dialog's result codes: retry 4, ignore 5 and abort 3.
            // Any other name, the empty one included, gets the error text.
            int result = 0;
            if (handle == QLatin1String("retry"))
                result = 4;
            else if (handle == QLatin1String("ignore"))
                result = 5;
            else if (handle == QLatin1String("abort"))
                result = 3;
            else
                return TRemoteReply::Text(QStringLiteral("handle parem incorrect"));
            if (FPlayer)
                FPlayer->PressRetryButton(result);
            return TRemoteReply::Text({});
        }
        if (path == QLatin1String("/set_video_toggle")) {
            if (FPlayer)
                FPlayer->VideoToggle();
            return TRemoteReply::Text({});
        }
        if (path == QLatin1String("/get_menu_share"))
            return TRemoteReply::Text(MenuShare());
        if (path == QLatin1String("/set_volume")) {
            // A bad request must not turn the sound up: only a volume the player shows is taken.
            const int volume = params.Int(QStringLiteral("value"));
            // Example: "value=150", or a missing value read as -1, is turned away; 0 and 100 are
            // both taken.
            if (volume < 0 || volume > 100)
                return TRemoteReply::Text(QStringLiteral("Parameter error: incorrect Volume"));
            if (FPlayer)
                FPlayer->SetVolume(volume);
            return TRemoteReply::Text({});
        }
        if (path == QLatin1String("/set_track_position")) {
            // A missing or malformed value reaches SetPositionPercent as -1.
            if (FPlayer)
                FPlayer->SetPositionPercent(params.Int(QStringLiteral("value")));
            return TRemoteReply::Text({});
        }
    } catch (const std::exception &e) {
        // Nothing reaches the client as a failure; the reply stays empty.
        WriteLog(QStringLiteral("Remote control ") + path + QStringLiteral(" error: ") + QString::fromUtf8(e.what()));
        return TRemoteReply::Text({});
    }
    // Any path not matched above, /index.html included, is looked up in the web folder.
    return StaticFile(path);
}

TRemoteReply TRemoteRoutes::Authenticate(const TRemoteRequest &request, const TRemoteParams &params, bool &passed)
{
    const QString stored = Password();
    // With no stored password every admitted request passes without a cookie. Otherwise the
    // session cookie must be valid.
    passed = stored.isEmpty() || FSessions.Valid(CookieValue(request.CookieHeader, CookieName));
    if (passed)
        return {};
    // A client that is not signed in gets a redirect to the sign-in page on every path but that
    // page itself.
    if (request.Path != QLatin1String("/auth.html"))
        return TRemoteReply::Redirect("/auth.html");
    // The page posts the password in its body; an older page puts it in the address.
    const TRemoteParams form(request.Method == "POST" ? QString::fromUtf8(request.Body) : QString());
    // The posted form is used when its body carries "pass". Otherwise the query is used, which is
    // the only source for a GET.
    const TRemoteParams &given = form.Has(QStringLiteral("pass")) ? form : params;
    // Without "pass" the page is only being opened: no try to count.
    if (!given.Has(QStringLiteral("pass")))
        return TRemoteReply::Text(SignInPage());
    // Checked before the slow hash: a guesser held back costs nothing.
    if (FGuard.Locked(request.RemoteAddress))
        return TRemoteReply::Text(SignInPage());
    const QString password = given.Value(QStringLiteral("pass"));
    // A wrong password counts against the sender's address and is logged. The client sees the
    // sign-in page again, the same reply a locked address gets.
    if (!RemotePasswordMatches(stored, password)) {
        FGuard.Failed(request.RemoteAddress);
        WriteLog(QStringLiteral("Remote control: wrong password from ") + request.RemoteAddress);
        return TRemoteReply::Text(SignInPage());
    }
    // A right password clears the address's count. An older stored form is then replaced by
    // Argon2id, which costs this request one more slow hash.
    FGuard.Succeeded(request.RemoteAddress);
    if (RemotePasswordOutdated(stored))
        Rehash(stored, password);
    // Every successful sign-in makes a new session, and the cookie carries its token and its
    // expiry.
    TRemoteReply reply = TRemoteReply::Redirect("/index.html");
    const QString token = FSessions.Create();
    // QLocale::c() gives English day and month names whatever the user's locale, as the cookie
    // date needs.
    const QDateTime expires = FSessions.Expiry(token);
    // Out of reach of the page's scripts, and never sent along by another site's page.
    reply.SetCookie = QByteArray(CookieName) + '=' + token.toLatin1() + "; path=/; expires="
        + QLocale::c().toString(expires, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1() + " GMT; HttpOnly; SameSite=Strict";
    return reply;
}

void TRemoteRoutes::Rehash(const QString &outdated, const QString &password)
{
    QString stored;
    try {
        // The slow hash runs outside the password mutex, so other requests can still read the
        // password meanwhile.
        stored = RemotePasswordStored(password);
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("Remote control: the password stays in its older form: ") + QString::fromUtf8(e.what()));
        return;
    }
    {
        // Not over a password set meanwhile; the same password in another form keeps the sessions.
        std::lock_guard lock(FPasswordMutex);
        // The password is written here directly, not through SetPassword, whose test for a change
        // would clear the sessions.
        if (FPassword != outdated)
            return;
        FPassword = stored;
    }
    // The callback, when set, receives the new form. It runs on this request's thread after the
    // mutex is released.
    if (OnPasswordRehashed)
        OnPasswordRehashed(stored);
}

QString TRemoteRoutes::SignInPage() const
{
    // The page is read from the web folder on every call, so an edited page shows at once. A
    // missing file gives the text "Error 404".
    QFile file(FFiles.Root() + QStringLiteral("/auth.html"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Error 404");
    return QString::fromUtf8(file.readAll());
}

TRemoteReply TRemoteRoutes::StaticFile(const QString &path) const
{
    // Resolve gives an empty text for paths it will not serve. Those, and files that fail to open,
    // get the "Error 404" text with the default status.
    const QString file = FFiles.Resolve(path);
    if (!file.isEmpty()) {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly)) {
            TRemoteReply reply;
            reply.Body = f.readAll();
            reply.ContentType = TStaticFiles::ContentType(file);
            return reply;
        }
    }
    return TRemoteReply::Text(QStringLiteral("Error 404"));
}

// ---- The player ----

bool TRemoteRoutes::PlayerRead(const QString &path, const TRemoteParams &params, int &parts, int &entry)
{
    // entry is set only for /get_track_sources, where the assignment inside the condition also
    // turns away a negative index. Every other route leaves it at -1.
    entry = -1;
    if (path == QLatin1String("/get_playing_now"))
        parts = 0;
    else if (path == QLatin1String("/get_playlist"))
        parts = TRemotePlayer::vpQueue;
    else if (path == QLatin1String("/get_menu_share"))
        parts = TRemotePlayer::vpShare;
    else if (path == QLatin1String("/get_track_sources") && (entry = params.Int(QStringLiteral("trackindex"))) >= 0)
        parts = TRemotePlayer::vpSources;
    else
        return false;
    return true;
}

QString TRemoteRoutes::ReadPlayer(const QString &path, const TRemoteParams &params)
{
    int parts = 0, entry = -1;
    if (!PlayerRead(path, params, parts, entry))
        return {};
    TRemotePlayerView view;
    // Without a player, or when the read could not run, ok is false and the body is empty.
    const bool ok = FPlayer && FPlayer->Read(parts, entry, view);
    return PlayerReply(path, params, ok, view);
}

QString TRemoteRoutes::PlayerReply(const QString &path, const TRemoteParams &params, bool ok, const TRemotePlayerView &v)
{
    if (!ok)
        return {};
    if (path == QLatin1String("/get_playing_now")) {
        // Example: length 245 and position 100 give withHours false, a position of "01:40", 41
        // percent (40.8 rounded) and a remainder of "-02:25". A length of 3600 or more switches
        // both times to hh:nn:ss.
        const int length = v.HasCurrent ? v.CurrentEntry.Time : 0;
        const bool withHours = length / 3600 != 0;
        // "play" is sent when the play button is visible, "pause" when only the pause button is,
        // and an empty text when neither is.
        const QString playButton = v.PlayVisible ? QStringLiteral("play") : v.PauseVisible ? QStringLiteral("pause") : QString();
        // A position past the length gives a negative remainder, which RemoteTimeText clamps to
        // "-00:00". artist_id is -1 when there is no current entry.
        return JsonObject({
            JsonInt(QStringLiteral("length"), length),
            JsonInt(QStringLiteral("position"), v.Position),
            JsonText(QStringLiteral("position_format"), RemoteTimeText(v.Position, withHours)),
            JsonInt(QStringLiteral("position_percent"), length ? RoundHalfEven(100.0 / length * v.Position) : 0),
            JsonText(QStringLiteral("time_remain_format"), u'-' + RemoteTimeText(length - v.Position, withHours)),
            JsonInt(QStringLiteral("volume"), v.Volume),
            JsonText(QStringLiteral("artist"), v.CurrentEntry.Artist),
            JsonInt(QStringLiteral("artist_id"), v.HasCurrent ? v.CurrentEntry.ArtistID : -1),
            JsonText(QStringLiteral("title"), v.CurrentEntry.Title),
            JsonText(QStringLiteral("play_button"), playButton),
            JsonInt(QStringLiteral("status"), v.Status),
            JsonBool(QStringLiteral("video"), v.Video),
            JsonBool(QStringLiteral("error"), v.Error),
        });
    }
    if (path == QLatin1String("/get_playlist")) {
        QStringList tracks;
        for (int i = 0; i < v.Queue.size(); ++i) {
            const TRemoteEntry &e = v.Queue[i];
            // Each track's id is its position in the queue, the same index /set_play_track takes.
            tracks << JsonObject({JsonInt(QStringLiteral("id"), i), JsonText(QStringLiteral("artist"), e.Artist),
                                  JsonText(QStringLiteral("title"), e.Title), JsonText(QStringLiteral("time_format"), e.TimeText)});
        }
        // playlist_id is always sent as an empty text.
        return JsonObject({JsonText(QStringLiteral("playlist_id"), QString()),
                           JsonInt(QStringLiteral("current_play_track"), v.Current),
                           JsonMember(QStringLiteral("tracks"), JsonArray(tracks))});
    }
    if (path == QLatin1String("/get_track_sources")) {
        // The index is parsed again from the query. An index at or past the queue's length gives
        // an empty body rather than an empty menu.
        if (params.Int(QStringLiteral("trackindex")) >= v.QueueCount)
            return {};
        QStringList sources;
        for (const QString &caption : v.SourceCaptions)
            sources << JsonObject({JsonText(QStringLiteral("name"), caption)});
        return JsonObject({JsonInt(QStringLiteral("source_index"), v.SourceIndex),
                           JsonMember(QStringLiteral("sources"), JsonArray(sources))},
                          true);
    }
    if (path == QLatin1String("/get_menu_share")) {
        // With no current entry or no selected source there is nothing to share, and the body is
        // empty.
        if (!v.HasShareSource)
            return {};
        // Facebook gets only the browse link. Twitter also gets the share text, and mail gets the
        // text and the subject as well.
        const QString text = ShareText.arg(v.ShareName);
        const auto service = [](const QString &name, const QString &url) {
            return JsonObject({JsonText(QStringLiteral("name"), name), JsonText(QStringLiteral("url"), url)});
        };
        return JsonObject({JsonMember(QStringLiteral("services"),
                                      JsonArray({service(QStringLiteral("Facebook"), FacebookShareUrl(v.ShareBrowseUrl)),
                                                 service(QStringLiteral("Twitter"), TwitterShareUrl(text, v.ShareBrowseUrl)),
                                                 service(QStringLiteral("E-Mail"),
                                                         MailShareUrl(ShareSubject, text, v.ShareBrowseUrl))}))},
                          true);
    }
    return {};
}

QString TRemoteRoutes::PlayingNow()
{
    // These wrappers pass empty parameters, since their routes read none.
    return ReadPlayer(QStringLiteral("/get_playing_now"), {});
}

QString TRemoteRoutes::Playlist()
{
    return ReadPlayer(QStringLiteral("/get_playlist"), {});
}

QString TRemoteRoutes::TrackSources(const TRemoteParams &params)
{
    // The index is checked here as well, so a bad index gets its error text; ReadPlayer alone
    // would answer it with an empty body.
    if (params.Int(QStringLiteral("trackindex")) < 0)
        return QStringLiteral("Parameter error: incorrect TrackIndex");
    return ReadPlayer(QStringLiteral("/get_track_sources"), params);
}

QString TRemoteRoutes::MenuShare()
{
    return ReadPlayer(QStringLiteral("/get_menu_share"), {});
}

// ---- The library ----

QString TRemoteRoutes::AlbumCover(int albumID) const
{
    // A .jpg cover is preferred to a .png, and with neither the blank album picture is named.
    const QString file = ImageFile(Paths().AlbumImageFolder, albumID, {".jpg", ".png"});
    return file.isEmpty() ? AlbumBlank : file;
}

QString TRemoteRoutes::Albums(const TRemoteParams &params)
{
    const int artistID = params.Int(QStringLiteral("artistid"));
    // A missing or malformed artistid reads as -1 and gets the error text.
    if (artistID < 0)
        return QStringLiteral("Error: incorrect ArtistID");
    // Every library query takes FDbMutex, so only one request at a time uses the database here.
    std::lock_guard lock(FDbMutex);
    try {
        // The artist object is filled from the first row of this query.
        TSqlQuery artist = FDB->Query("RC_ArtistGetName");
        artist.Bind(QStringLiteral("id_artist"), artistID).Exec();
        TSqlQuery albums = FDB->Query("RC_AlbumSelect");
        albums.Bind(QStringLiteral("id_artist"), artistID).Exec();
        const TSqlRows &a = artist.Rows();
        const QString artistObject = JsonObject({JsonInt(QStringLiteral("id"), Int(a, 0, "id")),
                                                 JsonText(QStringLiteral("name"), Text(a, 0, "name")),
                                                 JsonText(QStringLiteral("mbid"), Text(a, 0, "mbid"))});
        QStringList list;
        const TSqlRows &rows = albums.Rows();
        for (int row = 0; row < rows.Count(); ++row) {
            // year is the first four characters of date; a shorter date is sent whole.
            const QString date = Text(rows, row, "date");
            list << JsonObject({JsonInt(QStringLiteral("id"), Int(rows, row, "id")),
                                JsonInt(QStringLiteral("artist_id"), Int(rows, row, "id_artist")),
                                JsonText(QStringLiteral("mbid_group"), Text(rows, row, "mbid_group")),
                                JsonText(QStringLiteral("date"), date),
                                JsonText(QStringLiteral("year"), date.left(4)),
                                JsonText(QStringLiteral("title"), Text(rows, row, "title")),
                                JsonText(QStringLiteral("cover"), AlbumCover(int(Int(rows, row, "id"))))});
        }
        return JsonObject({JsonMember(QStringLiteral("artist"), artistObject),
                           JsonMember(QStringLiteral("albums"), JsonArray(list))},
                          true);
    } catch (const std::exception &e) {
        // A database failure reaches the client as its message text in an ordinary reply.
        return QStringLiteral("Server DB Error: ") + QString::fromUtf8(e.what());
    }
}

QString TRemoteRoutes::LocationName()
{
    // The setting's default stands when there is no player. Otherwise the stored value is read on
    // the window's thread while this request waits.
    QString name = QString::fromUtf8(SettingsKeys::MyLocationName.Default);
    if (FPlayer)
        FPlayer->OnUiThread([&] { name = FDB->GetSetting(SettingsKeys::MyLocationName); });
    return name;
}

QString TRemoteRoutes::Concerts(const TRemoteParams &params)
{
    if (params.IsEmpty())
        return QStringLiteral("Error: Empty params");
    // Unlike the other routes, here the artist id must be the first item of the query; an id sent
    // later is not looked for.
    const QString first = params.Items().first();
    if (!first.toLower().startsWith(QLatin1String("artistid")))
        return QStringLiteral("Error: incorrect param");
    const qsizetype eq = first.indexOf(u'=');
    const int artistID = eq < 0 ? -1 : TRemoteParams::ToInt(first.mid(eq + 1));
    if (artistID < 0)
        return QStringLiteral("Error: incorrect ArtistID");

    QString mbid;
    {
        // The lock covers only the database step and is released before the network lookup, so a
        // slow lookup does not hold up other library requests.
        std::lock_guard lock(FDbMutex);
        try {
            TSqlQuery artist = FDB->Query("RC_ArtistGetName");
            artist.Bind(QStringLiteral("id_artist"), artistID).Exec();
            if (artist.IsEmpty())
                return QStringLiteral("Error: artist not found");
            mbid = artist.Value(QStringLiteral("mbid")).toString();
        } catch (const std::exception &e) {
            return QStringLiteral("Server DB Error: ") + QString::fromUtf8(e.what());
        }
    }
    QStringList concerts;
    // An artist without an mbid gets an empty concert list, still with the location name.
    if (!mbid.isEmpty()) {
        // The lookup blocks only this connection's thread.
        TBandsInTown lookup(ServiceKey(QStringLiteral("bandsintown-app-id")));
        try {
            lookup.Events.LookupByMBID(mbid);
        } catch (const std::exception &e) {
            // A failed lookup answers with the exception's text alone.
            return QString::fromUtf8(e.what());
        }
        for (int i = 0; i < lookup.Events.Count(); ++i) {
            const TBandsInTownEvent &event = lookup.Events.GetEvent(i);
            concerts << JsonObject({JsonText(QStringLiteral("location"), event.FormattedLocation),
                                    JsonText(QStringLiteral("title"), event.Title),
                                    JsonText(QStringLiteral("datetime"), event.FormattedDateTime),
                                    JsonText(QStringLiteral("ticketurl"), event.TicketURL),
                                    JsonText(QStringLiteral("latitude"), Coordinate(event.Venue.latitude)),
                                    JsonText(QStringLiteral("longitude"), Coordinate(event.Venue.longitude))});
        }
    }
    // show is always "all", and the location name is read only after the lookup.
    return JsonObject({JsonText(QStringLiteral("show"), QStringLiteral("all")),
                       JsonText(QStringLiteral("mylocationname"), LocationName()),
                       JsonMember(QStringLiteral("concerts"), JsonArray(concerts))});
}

QString TRemoteRoutes::Artist(const TRemoteParams &params)
{
    const int artistID = params.Int(QStringLiteral("artistid"));
    if (artistID < 0)
        return QStringLiteral("Error: incorrect ArtistID");
    std::lock_guard lock(FDbMutex);
    try {
        TSqlQuery artist = FDB->Query("RC_ArtistGetName");
        artist.Bind(QStringLiteral("id_artist"), artistID).Exec();
        if (artist.IsEmpty())
            return QStringLiteral("Error: artist not found");
        const TSqlRows &a = artist.Rows();
        // filename is empty when the artist has no picture, unlike the list replies, which name
        // the blank picture.
        return JsonObject({JsonInt(QStringLiteral("id"), Int(a, 0, "id")), JsonText(QStringLiteral("name"), Text(a, 0, "name")),
                           JsonText(QStringLiteral("mbid"), Text(a, 0, "mbid")),
                           JsonText(QStringLiteral("filename"), ImageFile(Paths().ArtistImageFolder, artistID, {".jpg", ".png"}))});
    } catch (const std::exception &e) {
        // A failure here is only logged, and the client gets an empty body.
        WriteLog(QStringLiteral("Remote control /get_artist error: ") + QString::fromUtf8(e.what()));
        return {};
    }
}

QString TRemoteRoutes::Artists()
{
    // Plain holds the body's UTF-8 text.
    const std::shared_ptr<const TEncodedBody> body = ArtistsBody();
    return body ? QString::fromUtf8(body->Plain) : QString();
}

QByteArray TRemoteRoutes::ArtistFolderStamp()
{
    // The folder changes its time whenever a picture is added, removed or renamed: no listing needed.
    // The time is coarse, so a folder changed within the last seconds is looked at again next time.
    struct stat info;
    // An empty stamp never matches a cached one, so the list is rebuilt. A failed stat or a folder
    // changed within the last two seconds gives an empty stamp. Example: a change 1 s ago gives no
    // stamp; one 3 s ago gives "inode:seconds.nanoseconds".
    if (::stat(QFile::encodeName(Paths().ArtistImageFolder).constData(), &info) != 0 || ::time(nullptr) - info.st_mtim.tv_sec <= 2)
        return {};
    return QByteArray::number(qulonglong(info.st_ino)) + ':' + QByteArray::number(qlonglong(info.st_mtim.tv_sec)) + '.'
        + QByteArray::number(qlonglong(info.st_mtim.tv_nsec));
}

// Reads the value on the remote control's own connection, so commits made through the program's
// other connections move it.
qint64 TRemoteRoutes::DataVersion()
{
    // Moves on with every change another connection commits.
    TSqlQuery version(FDB->Connection(TDbRole::RemoteCtrl), QStringLiteral("data_version"), QStringLiteral("PRAGMA data_version"));
    version.Exec();
    return version.Value(QStringLiteral("data_version")).toLongLong();
}

std::shared_ptr<const TEncodedBody> TRemoteRoutes::CurrentArtists()
{
    // Never waits. A null pointer comes back instead of a possibly stale body if another request
    // holds FDbMutex, if nothing is cached yet, or if the folder or the data has moved on.
    const QByteArray folderStamp = ArtistFolderStamp();
    std::unique_lock lock(FDbMutex, std::try_to_lock);
    if (!lock.owns_lock() || !FArtists || folderStamp.isEmpty() || folderStamp != FArtistsFolderStamp)
        return {};
    try {
        // A failed version query also gives null.
        return DataVersion() == FArtistsDataVersion ? FArtists : nullptr;
    } catch (const std::exception &) {
        return {};
    }
}

std::shared_ptr<const TEncodedBody> TRemoteRoutes::ArtistsBody()
{
    const QString folder = Paths().ArtistImageFolder;
    // The stamp is taken before the folder is listed. If the folder changes during the build, the
    // stored stamp is already old and the next request rebuilds.
    const QByteArray folderStamp = ArtistFolderStamp();
    std::lock_guard lock(FDbMutex);
    try {
        const qint64 dataVersion = DataVersion();
        // The cache is reused only while the data version and the folder stamp both still match.
        if (FArtists && dataVersion == FArtistsDataVersion && !folderStamp.isEmpty() && folderStamp == FArtistsFolderStamp)
            return FArtists;

        // The folder is listed once and each artist is looked up in a set, instead of testing
        // files for every id and extension.
        const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
        const QSet<QString> pictures(names.begin(), names.end());
        TSqlQuery artists = FDB->Query("RC_ArtistSelect");
        artists.Exec();
        const TSqlRows &rows = artists.Rows();
        // Column positions are found once and each row is then read by index.
        const int idColumn = rows.IndexOf(QStringLiteral("id"));
        const int mbidColumn = rows.IndexOf(QStringLiteral("mbid"));
        const int nameColumn = rows.IndexOf(QStringLiteral("name"));
        QString reply;
        // About 160 characters are reserved per artist, so the text grows in one step.
        reply.reserve(64 + rows.Count() * 160);
        reply += QStringLiteral("{ \"artists\": [");
        for (int row = 0; row < rows.Count(); ++row) {
            const QVariantList &data = rows.Data.at(row);
            const qint64 id = data.value(idColumn).toLongLong();
            const QString idText = QString::number(id);
            QString image = ArtistBlank;
            // The first of .jpg, .png and .gif that exists is named; with none, the blank artist
            // picture is.
            for (const char *extension : {".jpg", ".png", ".gif"}) {
                const QString name = idText + QLatin1String(extension);
                if (pictures.contains(name)) {
                    image = TStaticFiles::ReplyImagePath(folder + name);
                    break;
                }
            }
            if (row > 0)
                reply += u',';
            // Each artist is written by hand in the same "\"key\": value" form the Json helpers
            // produce, and the list opens with "{ " like the other list replies.
            reply += QStringLiteral("{\"id\": ") + idText + QStringLiteral(",\"mbid\": \"")
                + JsonEscape(data.value(mbidColumn).toString()) + QStringLiteral("\",\"name\": \"")
                + JsonEscape(data.value(nameColumn).toString()) + QStringLiteral("\",\"image\": \"") + JsonEscape(image)
                + QStringLiteral("\"}");
        }
        reply += QStringLiteral("]}");
        // The body, the version and the stamp are stored together under the lock, so the next
        // check compares against the state this body was built from.
        FArtists = TEncodedBody::Make(reply.toUtf8());
        FArtistsDataVersion = dataVersion;
        FArtistsFolderStamp = folderStamp;
        return FArtists;
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("Remote control /get_artists error: ") + QString::fromUtf8(e.what()));
        // A failure gives an empty body and leaves the earlier cache as it was.
        return TEncodedBody::Make({});
    }
}

QString TRemoteRoutes::Album(const TRemoteParams &params)
{
    const int albumID = params.Int(QStringLiteral("albumid"));
    if (albumID < 0)
        return QStringLiteral("Error: incorrect AlbumID");
    std::lock_guard lock(FDbMutex);
    QString reply;
    try {
        TSqlQuery album = FDB->Query("RC_GetAlbum");
        album.Bind(QStringLiteral("id_album"), albumID).Exec();
        if (album.IsEmpty())
            return QStringLiteral("Error: album not found");
        const TSqlRows &a = album.Rows();
        // The active release's id comes from the album row; its index in the release list is found
        // below.
        const qint64 activeID = Int(a, 0, "id_album_release_active");
        reply = QStringLiteral("{ ")
            + JsonMember(QStringLiteral("artist"),
                         JsonObject({JsonInt(QStringLiteral("id"), Int(a, 0, "id_artist")),
                                     JsonText(QStringLiteral("mbid"), Text(a, 0, "mbid")),
                                     JsonText(QStringLiteral("name"), Text(a, 0, "name"))}))
            + u','
            + JsonMember(QStringLiteral("realise_group"),
                         JsonObject({JsonInt(QStringLiteral("id"), albumID),
                                     JsonText(QStringLiteral("mbid"), Text(a, 0, "mbid_group")),
                                     JsonText(QStringLiteral("title"), Text(a, 0, "title")),
                                     JsonText(QStringLiteral("date"), Text(a, 0, "date")),
                                     JsonText(QStringLiteral("cover"), AlbumCover(albumID)),
                                     JsonInt(QStringLiteral("realise_active_id"), activeID)}))
            + u',';
        TSqlQuery releases = FDB->Query("RC_AlbumReleaseSelect");
        releases.Bind(QStringLiteral("id_album"), albumID).Exec();
        const TSqlRows &r = releases.Rows();
        // Stays -1 when no release row has the active id.
        int activeIndex = -1;
        for (int row = 0; row < r.Count(); ++row)
            if (Int(r, row, "id") == activeID) {
                activeIndex = row;
                break;
            }
        reply += JsonInt(QStringLiteral("realise_active_index"), activeIndex) + QStringLiteral(",\"realises\": [");
        for (int row = 0; row < r.Count(); ++row) {
            const qint64 releaseID = Int(r, row, "id");
            // One track query runs per release, all of them under the same lock.
            TSqlQuery tracks = FDB->Query("RC_TrackSelect");
            tracks.Bind(QStringLiteral("id_album_release"), releaseID).Exec();
            const TSqlRows &t = tracks.Rows();
            QStringList list;
            for (int i = 0; i < t.Count(); ++i) {
                // The time becomes "%.2lld:%.2lld", which pads each part to two digits: 245
                // seconds gives "04:05". Minutes are not split into hours.
                const qint64 time = Int(t, i, "time");
                list << JsonObject({JsonText(QStringLiteral("number"), Text(t, i, "number")),
                                    JsonText(QStringLiteral("title"), Text(t, i, "title")),
                                    JsonText(QStringLiteral("artist"), Text(t, i, "name")),
                                    JsonText(QStringLiteral("time"), QString::asprintf("%.2lld:%.2lld", time / 60, time % 60))});
            }
            if (row > 0)
                reply += u',';
            reply += JsonObject({JsonInt(QStringLiteral("id"), releaseID), JsonText(QStringLiteral("title"), Text(r, row, "title")),
                                 JsonText(QStringLiteral("date"), Text(r, row, "date")),
                                 JsonMember(QStringLiteral("tracks"), JsonArray(list))});
        }
        reply += QStringLiteral("]}");
    } catch (const std::exception &e) {
        // The reply ends where it stood.
        WriteLog(QStringLiteral("Remote control /get_album error: ") + QString::fromUtf8(e.what()));
    }
    return reply;
}

QString TRemoteRoutes::SetRealiseActive(const TRemoteParams &params)
{
    // Both ids must parse as non-negative before the database is touched.
    const int albumID = params.Int(QStringLiteral("albumid"));
    if (albumID < 0)
        return QStringLiteral("Parameter error: incorrect AlbumID");
    const int releaseID = params.Int(QStringLiteral("realiseid"));
    if (releaseID < 0)
        return QStringLiteral("Parameter error: incorrect RealiseID");
    std::lock_guard lock(FDbMutex);
    try {
        TSqlQuery update = FDB->Query("RC_AlbumSetReleaseActive");
        // The update runs under FDbMutex like the reads, and success gives an empty reply.
        update.Bind(QStringLiteral("id_album_release_active"), releaseID).Bind(QStringLiteral("id_album"), albumID).Exec();
    } catch (const std::exception &e) {
        return QStringLiteral("Server DB error: ") + QString::fromUtf8(e.what());
    }
    return {};
}
