#pragma once

#include "remote/SignInGuard.h"
#include "remote/StaticFiles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <mutex>

class TDB;
class TRemotePlayer;
class TRemoteParams;

// One request as the server hands it over.
struct TRemoteRequest {
    QString Path;     // percent-decoded
    QString RawQuery; // the text after "?", as sent
    QByteArray CookieHeader;
    QString RemoteAddress;
};

struct TRemoteReply {
    int Status = 200;
    QByteArray Body;
    QByteArray ContentType; // empty: the default type
    QByteArray Location;    // for 302
    QByteArray SetCookie;   // a Set-Cookie value, or empty

    static TRemoteReply Text(const QString &body);
    static TRemoteReply Redirect(const QByteArray &location);
};

// The remote control's routes: authentication, the JSON replies, the commands and the static files.
// Called on the server's connection threads. The library is read on the server's own connection, one
// request at a time; the player through TRemotePlayer on the user-interface thread.
class TRemoteRoutes {
public:
    static constexpr const char *DefaultContentType = "text/html; charset=ISO-8859-1";
    static constexpr const char *CookieName = "password";
    static constexpr int CookieDays = 30;

    TRemoteRoutes(TDB *db, TRemotePlayer *player, TStaticFiles files);

    // The second-stage hash; empty = no password.
    void SetPasswordHash(const QString &secondStage);
    QString PasswordHash() const;

    TRemoteReply Handle(const TRemoteRequest &request);

    // Reply bodies (public for the benchmark and the tests of single routes).
    QString PlayingNow();
    QString Playlist();
    QString TrackSources(const TRemoteParams &params);
    QString MenuShare();
    QString Albums(const TRemoteParams &params);
    QString Concerts(const TRemoteParams &params);
    QString Artist(const TRemoteParams &params);
    QString Artists();
    QString Album(const TRemoteParams &params);
    QString SetRealiseActive(const TRemoteParams &params);

private:
    TRemoteReply Authenticate(const TRemoteRequest &request, const TRemoteParams &params, bool &passed);
    TRemoteReply StaticFile(const QString &path) const;
    QString SignInPage() const;
    QString AlbumCover(int albumID) const;
    QString LocationName();

    TDB *FDB;
    TRemotePlayer *FPlayer;
    TStaticFiles FFiles;
    mutable std::mutex FPasswordMutex;
    QString FPasswordHash;
    std::mutex FDbMutex;
    // The last artist list, with what it was built from (under FDbMutex).
    QString FArtistsReply;
    qint64 FArtistsDataVersion = -1;
    QStringList FArtistsPictures;
    TSignInGuard FGuard;
};
