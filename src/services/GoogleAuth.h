#pragma once

#include "support/StrictJson.h"

#include <QString>

// Google's sign-in for installed programs: the authorisation address, the reading of the callback page
// the service redirects to, and the token requests.
class TGoogleAuth {
public:
    enum TResult { gorNotYet = 0, gorRedirected = 1, gorRefused = 7 };

    TGoogleAuth(QString clientId, QString redirectUri, QString clientSecret)
        : FClientID(std::move(clientId)), FRedirectURI(std::move(redirectUri)), FClientSecret(std::move(clientSecret)) {}

    // The full Drive scope.
    static QString DriveScope();
    bool IsConfigured() const { return !FClientID.isEmpty(); }
    const QString &RedirectURI() const { return FRedirectURI; }

    QString AuthenticationWebServerApp(const QString &scope) const;
    // A completed navigation: nothing until the callback page; there the "code" parameter of the
    // query is the code, and an "error" parameter or an empty code means the user refused (FCode empty).
    TResult CheckRedirect(const QString &address);

    // Raise EGoogleAuthException when the service refuses.
    TJsonObject GetAccessToken(const QString &code);
    TJsonObject RefreshToken(const QString &refreshToken);

    QString FCode;

private:
    TJsonObject TokenPost(const QByteArray &form);

    QString FClientID;
    QString FRedirectURI;
    QString FClientSecret;
};

// Google Drive API v2 files. Errors raise EGoogleDriveException.
class TGoogleDrive {
public:
    static constexpr const char *FolderMimeType = "application/vnd.google-apps.folder";

    explicit TGoogleDrive(QString accessToken = QString()) : AccessToken(std::move(accessToken)) {}
    // pageToken: the reply's "nextPageToken" for the next page of a long listing.
    TJsonObject FilesList(const QString &q, const QString &pageToken = QString());
    TJsonObject FilesGet(const QString &fileId);
    // The query that lists a folder's children ("root" for the drive's root).
    static QString InParents(const QString &folderId) { return u'\'' + folderId + QStringLiteral("' in parents"); }

    QString AccessToken;

private:
    TJsonObject Get(const QString &url);
};
