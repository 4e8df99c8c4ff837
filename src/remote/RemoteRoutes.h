#pragma once

#include "remote/EncodedBody.h"
#include "remote/LocalHosts.h"
#include "remote/RemoteSessions.h"
#include "remote/SignInGuard.h"
#include "remote/StaticFiles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

class TDB;
class TRemotePlayer;
class TRemoteParams;
struct TRemotePlayerView;

// One request as the server hands it over.
struct TRemoteRequest {
    QByteArray Method = "GET";
    QString Path;     // percent-decoded
    QString RawQuery; // the text after "?", as sent
    QByteArray CookieHeader;
    QString RemoteAddress;
    QString Host;       // the Host header
    QString Origin;     // the Origin header, when sent
    QByteArray FetchSite; // the Sec-Fetch-Site header, when sent
    QByteArray ContentType;
    QByteArray Body;    // a POST's body (the server keeps it small)
};

struct TRemoteReply {
    int Status = 200;
    QByteArray Body;
    // A body shared by many replies; when set, it is sent instead of Body.
    std::shared_ptr<const TEncodedBody> Shared;
    QByteArray ContentType; // empty: the default type
    QByteArray Location;    // for 302
    QByteArray SetCookie;   // a Set-Cookie value, or empty

    static TRemoteReply Text(const QString &body);
    static TRemoteReply Redirect(const QByteArray &location);
    static TRemoteReply Refused(int status, const char *text);
};

// Which workers a request goes to: those that wait for the window, those that read the library and
// files, those that wait for a web service, and the one that checks passwords (slow by design: one
// at a time, apart from every other request).
enum class TRouteKind { Player, Library, Lookup, SignIn };

// The remote control's routes: authentication, the JSON replies, the commands and the static files.
// Called on the server's connection threads. The library is read on the server's own connection, one
// request at a time; the player through TRemotePlayer on the user-interface thread.
class TRemoteRoutes {
public:
    static constexpr const char *DefaultContentType = "text/html; charset=ISO-8859-1";
    static constexpr const char *CookieName = "password";
    static constexpr int CookieDays = 30;

    TRemoteRoutes(TDB *db, TRemotePlayer *player, TStaticFiles files);

    // The password as stored (RemotePasswordStored, or the older form); empty = no password. A different
    // password ends every session.
    void SetPassword(const QString &stored);
    QString Password() const;
    bool HasPassword() const { return !Password().isEmpty(); }
    // Called on a worker after a right password replaced a stored value of the older form: the new
    // value, to be kept in the settings.
    std::function<void(const QString &stored)> OnPasswordRehashed;

    TRemoteReply Handle(const TRemoteRequest &request);
    static TRouteKind KindOf(const QString &path);
    // The checks before any route: another site's request, the sign-in. False with the refusing reply.
    bool Admit(const TRemoteRequest &request, const TRemoteParams &params, TRemoteReply &refusal);

    // The routes that only read the player: what to read (TRemotePlayer's parts and entry), and the reply
    // made from what was read (ok false: nothing could be read). The server reads for them without
    // holding a thread.
    static bool PlayerRead(const QString &path, const TRemoteParams &params, int &parts, int &entry);
    static QString PlayerReply(const QString &path, const TRemoteParams &params, bool ok, const TRemotePlayerView &view);

    TRemoteSessions &Sessions() { return FSessions; }

    // Reply bodies (public for the benchmark and the tests of single routes).
    QString PlayingNow();
    QString Playlist();
    QString TrackSources(const TRemoteParams &params);
    QString MenuShare();
    QString Albums(const TRemoteParams &params);
    QString Concerts(const TRemoteParams &params);
    QString Artist(const TRemoteParams &params);
    QString Artists();
    // The artist list, made again only when the library or the artist pictures changed.
    std::shared_ptr<const TEncodedBody> ArtistsBody();
    // The artist list when it is still good and can be checked without waiting; null otherwise.
    std::shared_ptr<const TEncodedBody> CurrentArtists();
    QString Album(const TRemoteParams &params);
    QString SetRealiseActive(const TRemoteParams &params);

private:
    QString ReadPlayer(const QString &path, const TRemoteParams &params);
    static QByteArray ArtistFolderStamp();
    qint64 DataVersion(); // under FDbMutex
    // A request of another site (DNS rebinding, a forged form or link): refused before anything else.
    bool Foreign(const TRemoteRequest &request);
    TRemoteReply Authenticate(const TRemoteRequest &request, const TRemoteParams &params, bool &passed);
    // Replaces a stored value of the older form with the slow one, after a right sign-in.
    void Rehash(const QString &outdated, const QString &password);
    TRemoteReply StaticFile(const QString &path) const;
    QString SignInPage() const;
    QString AlbumCover(int albumID) const;
    QString LocationName();

    TDB *FDB;
    TRemotePlayer *FPlayer;
    TStaticFiles FFiles;
    mutable std::mutex FPasswordMutex;
    QString FPassword;
    std::mutex FDbMutex;
    // The last artist list, with what it was built from (under FDbMutex): the library's data version and
    // the picture folder's change time and identity.
    std::shared_ptr<const TEncodedBody> FArtists;
    qint64 FArtistsDataVersion = -1;
    QByteArray FArtistsFolderStamp;
    TSignInGuard FGuard;
    TRemoteSessions FSessions;
    TLocalHosts FLocalHosts;
};
