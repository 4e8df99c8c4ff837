#pragma once

#include "support/StrictJson.h"

#include <QString>

// DropBox's sign-in: the authorisation page opened in the user's browser, the exchange of the code the
// user pastes back, and the revoking of a token. Failures raise EDropBoxAuthException.
class TDropBoxAuth {
public:
    TDropBoxAuth(QString clientId, QString clientSecret)
        : FClientID(std::move(clientId)), FClientSecret(std::move(clientSecret)) {}

    bool IsConfigured() const { return !FClientID.isEmpty(); }
    // The address; opened in the default browser when asked.
    QString Authorize(const QString &responseType, const QString &redirectUri = {}, const QString &state = {},
                      const QString &requireRole = {}, const QString &forceReapprove = {},
                      const QString &disableSignup = {}, bool openBrowser = false) const;
    void Token(const QString &code, const QString &grantType, const QString &redirectUri = {});
    void DisableAccessToken(const QString &accessToken);

    QString FAccessToken;
    QString FTokenType;
    QString FUserID;

private:
    QString FClientID;
    QString FClientSecret;
};

// Folder listings and temporary download addresses.
class TDropBoxFilesAndMetadata {
public:
    explicit TDropBoxFilesAndMetadata(QString accessToken = QString()) : AccessToken(std::move(accessToken)) {}
    // path begins with "/" (the root is "/"); the reply's "contents" lists the entries.
    TJsonObject Metadata(const QString &path);
    // The reply's "url" is a temporary download address.
    TJsonObject Media(const QString &path);

    // The escaping of the metadata address: control, blank and non-ASCII bytes and * < > # % " { } | \ ^ [ ] `
    // become %XX, and "+" too outside the query; "/" and the rest stay.
    static QString PathEncode(const QString &address);

    QString AccessToken;
};
