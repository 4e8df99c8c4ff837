/*
 * Runs Google's OAuth 2 flow for an installed program and lists Drive v2 files.
 * AuthenticationWebServerApp builds the consent address. CheckRedirect is fed each navigated
 * address until it reaches the redirect URI, then keeps the code in FCode. GetAccessToken and
 * RefreshToken post form bodies through TokenPost. TGoogleDrive's calls send GETs with the access
 * token in the query, and an "error" reply becomes EGoogleDriveException carrying its numeric
 * code.
 */
#include "services/GoogleAuth.h"

#include "services/CloudErrors.h"
#include "services/ServiceHttp.h"
#include "support/Endpoints.h"
#include "support/UrlUtils.h"

#include <QUrl>
#include <QUrlQuery>

QString TGoogleAuth::DriveScope()
{
    return QStringLiteral("https://www.googleapis.com/auth/drive");
}

QString TGoogleAuth::AuthenticationWebServerApp(const QString &scope) const
{
    // approval_prompt=force with access_type=offline asks for consent every time, so that the
    // reply carries a refresh token.
    return Endpoint(QStringLiteral("google-oauth")) + QStringLiteral("/o/oauth2/auth?redirect_uri=") + UrlEncode(FRedirectURI)
        + QStringLiteral("&response_type=code") + QStringLiteral("&client_id=") + FClientID + QStringLiteral("&scope=")
        + UrlEncode(scope) + QStringLiteral("&approval_prompt=force") + QStringLiteral("&access_type=offline");
}

TGoogleAuth::TResult TGoogleAuth::CheckRedirect(const QString &address)
{
    // Matching is by prefix: any address beginning with the redirect URI counts, with or without a
    // query. With no redirect URI configured, nothing ever matches.
    if (FRedirectURI.isEmpty() || !address.startsWith(FRedirectURI))
        return gorNotYet;
    const QUrl url(address);
    const QUrlQuery query(url.query());
    FCode.clear();
    // An address with neither "code" nor "error" yields gorRefused. One with "error" yields
    // gorRedirected with FCode left empty, so callers tell a refusal by the empty code.
    if (!query.hasQueryItem(QStringLiteral("code")) && !query.hasQueryItem(QStringLiteral("error")))
        return gorRefused;
    if (!query.hasQueryItem(QStringLiteral("error")))
        FCode = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    return gorRedirected;
}

TJsonObject TGoogleAuth::TokenPost(const QByteArray &form)
{
    THttpRequest request;
    request.Url = Endpoint(QStringLiteral("google-token")) + QStringLiteral("/oauth2/v3/token");
    request.Method = "POST";
    request.Body = form;
    request.Headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
    const TJsonObject reply = ParseJsonReply(ServiceSend(request));
    // The "error" member is checked before the token, so a refusal carries the service's
    // description, or the bare error when there is no description.
    if (reply.Has(QStringLiteral("error"))) {
        const QString error = StrOrEmpty(reply, QStringLiteral("error"));
        const QString description = StrOrEmpty(reply, QStringLiteral("error_description"));
        throw EGoogleAuthException(RedactUrl(description.isEmpty() ? error : description), error);
    }
    if (StrOrEmpty(reply, QStringLiteral("access_token")).isEmpty())
        throw EGoogleAuthException(QStringLiteral("access_token is empty"), QString());
    return reply;
}

TJsonObject TGoogleAuth::GetAccessToken(const QString &code)
{
    return TokenPost(("code=" + UrlEncode(code) + "&client_id=" + UrlEncode(FClientID) + "&client_secret="
                      + UrlEncode(FClientSecret) + "&redirect_uri=" + UrlEncode(FRedirectURI)
                      + "&grant_type=authorization_code")
                         .toUtf8());
}

TJsonObject TGoogleAuth::RefreshToken(const QString &refreshToken)
{
    return TokenPost(("client_id=" + UrlEncode(FClientID) + "&client_secret=" + UrlEncode(FClientSecret)
                      + "&refresh_token=" + UrlEncode(refreshToken) + "&grant_type=refresh_token")
                         .toUtf8());
}

TJsonObject TGoogleDrive::Get(const QString &url)
{
    THttpRequest request;
    request.Url = url;
    const TJsonObject reply = ParseJsonReply(ServiceSend(request));
    if (reply.Has(QStringLiteral("error"))) {
        const TJsonObject error = reply.Obj(QStringLiteral("error"));
        // A missing code becomes 0, so callers testing for 401 treat a code-less error as some
        // other failure.
        const int code = error.IsNull(QStringLiteral("code")) ? 0 : int(error.Int(QStringLiteral("code")));
        throw EGoogleDriveException(RedactUrl(StrOrEmpty(error, QStringLiteral("message"))), code);
    }
    return reply;
}

TJsonObject TGoogleDrive::FilesList(const QString &q, const QString &pageToken)
{
    QString url = Endpoint(QStringLiteral("google-drive")) + QStringLiteral("/drive/v2/files?q=") + UrlEncode(q)
        + QStringLiteral("&access_token=") + AccessToken;
    if (!pageToken.isEmpty())
        url += QStringLiteral("&pageToken=") + UrlEncode(pageToken);
    return Get(url);
}

TJsonObject TGoogleDrive::FilesGet(const QString &fileId)
{
    return Get(Endpoint(QStringLiteral("google-drive")) + QStringLiteral("/drive/v2/files/") + fileId
               + QStringLiteral("?access_token=") + AccessToken);
}
