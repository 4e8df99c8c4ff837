#pragma once

#include "support/StrictJson.h"

#include <QString>
#include <QStringList>

// The Microsoft account sign-in of OneDrive: the authorisation and sign-out addresses, the reading of
// the redirect, and the token requests. The browser that shows the pages lives with the windows.
class TOneDriveAuth {
public:
    enum TResult { odrNotYet = 0, odrRedirected = 1, odrRefused = 7 };
    static constexpr const char *Scope = "wl.signin wl.offline_access onedrive.readonly";

    TOneDriveAuth(QString clientId, QString clientSecret)
        : FClientID(std::move(clientId)), FClientSecret(std::move(clientSecret)) {}

    // The desktop page the service redirects to.
    static QString DesktopRedirect();
    bool IsConfigured() const { return !FClientID.isEmpty(); }

    // Returns the address to show; keeps the redirect address for CheckRedirect.
    QString Authentication(const QString &scope, const QString &responseType, const QString &redirectUri);
    QString UserOut(const QString &redirectUri);
    // A completed navigation: nothing until the redirect address; then its parameters (fragment, or
    // else query) are kept and the window closes.
    TResult CheckRedirect(const QString &address);
    // The decoded value of a parameter of the last redirect; empty when absent.
    QString Param(const QString &name) const;

    // Raises EOneDriveAuthException when the service refuses or gives no access token.
    TJsonObject CodeFlowGetAccessTokens(const QString &redirectUri, const QString &code);
    TJsonObject CodeFlowRefreshAccessToken(const QString &redirectUri, const QString &refreshToken);

    QStringList FParams;

private:
    TJsonObject TokenRequest(const QString &query);

    QString FClientID;
    QString FClientSecret;
    QString FRedirectURI;
};

enum TOneDriveResourceMethod { rmGET, rmPUT, rmPATCH, rmDELETE, rmPOST };

// The OneDrive API ("/v1.0" + a resource path). Errors raise EOneDriveException.
class TOneDriveResource {
public:
    explicit TOneDriveResource(QString accessToken = QString()) : AccessToken(std::move(accessToken)) {}
    // Only GET sends a request; the other methods answer an empty object.
    TJsonObject Resource(TOneDriveResourceMethod method, const QString &value);

    // The children of a folder by path ("/" is the root), or of an item by id.
    TJsonObject ChildrenByPath(const QString &folderPath);
    TJsonObject ChildrenById(const QString &itemId);
    TJsonObject Item(const QString &itemId);
    // The next page of a listing: the reply's "@odata.nextLink", with the token added when it lacks one.
    TJsonObject NextPage(const QString &nextLink);

    QString AccessToken;
};
