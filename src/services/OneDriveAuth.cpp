/*
 * Builds the Microsoft account sign-in and sign-out addresses, reads the redirect that ends the
 * browser flow, trades a code or refresh token for tokens, and reads OneDrive resources with the
 * access token as a query parameter. Authentication or UserOut must come before CheckRedirect,
 * because they store the redirect address it matches and clear the parameters of any earlier
 * redirect. Param reads only what CheckRedirect kept. Token and resource replies that carry an
 * "error" member raise exceptions instead of being returned.
 */
#include "services/OneDriveAuth.h"

#include "services/CloudErrors.h"
#include "services/ServiceHttp.h"
#include "support/Endpoints.h"
#include "support/UrlUtils.h"

#include <QUrl>

QString TOneDriveAuth::DesktopRedirect()
{
    return Endpoint(QStringLiteral("microsoft-login")) + QStringLiteral("/oauth20_desktop.srf");
}

QString TOneDriveAuth::Authentication(const QString &scope, const QString &responseType, const QString &redirectUri)
{
    // Clearing the old parameters makes Param answer empty until the new redirect arrives.
    FRedirectURI = redirectUri;
    FParams.clear();
    // The scope and the redirect are URL-encoded; the client id and the response type are pasted
    // in as given.
    return Endpoint(QStringLiteral("microsoft-login")) + QStringLiteral("/oauth20_authorize.srf?client_id=") + FClientID
        + QStringLiteral("&scope=") + UrlEncode(scope) + QStringLiteral("&response_type=") + responseType
        + QStringLiteral("&redirect_uri=") + UrlEncode(redirectUri);
}

QString TOneDriveAuth::UserOut(const QString &redirectUri)
{
    FRedirectURI = redirectUri;
    FParams.clear();
    return Endpoint(QStringLiteral("microsoft-login")) + QStringLiteral("/oauth20_logout.srf?client_id=") + FClientID
        + QStringLiteral("&redirect_uri=") + UrlEncode(redirectUri);
}

TOneDriveAuth::TResult TOneDriveAuth::CheckRedirect(const QString &address)
{
    // A prefix match: the redirect address plus anything after it. Before Authentication or
    // UserOut has stored an address, every navigation is not yet.
    if (FRedirectURI.isEmpty() || !address.startsWith(FRedirectURI))
        return odrNotYet;
    // A fragment wins over a query: for "…srf?a=1#code=x" only "code=x" is kept.
    qsizetype at = address.indexOf(u'#');
    if (at < 0)
        at = address.indexOf(u'?');
    // Reaching the redirect with no parameters at all counts as a refusal.
    if (at < 0)
        return odrRefused;
    // Empty pieces are dropped, so "a=1&&b=2" keeps two items.
    FParams = address.mid(at + 1).split(u'&', Qt::SkipEmptyParts);
    return odrRedirected;
}

QString TOneDriveAuth::Param(const QString &name) const
{
    // Names compare case-insensitively and the first match wins; items without "=" are never
    // matched.
    const QString prefix = name.toLower();
    for (const QString &item : FParams) {
        const qsizetype eq = item.indexOf(u'=');
        if (eq >= 0 && item.left(eq).toLower() == prefix)
            return QUrl::fromPercentEncoding(item.mid(eq + 1).toUtf8());
    }
    return QString();
}

TJsonObject TOneDriveAuth::TokenRequest(const QString &query)
{
    THttpRequest request;
    // The form fields travel in the address; no body is set on the request here.
    request.Url = Endpoint(QStringLiteral("microsoft-login")) + QStringLiteral("/oauth20_token.srf?") + query;
    request.Headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
    const TJsonObject reply = ParseJsonReply(ServiceSend(request));
    if (reply.Has(QStringLiteral("error"))) {
        const QString error = StrOrEmpty(reply, QStringLiteral("error"));
        const QString description = StrOrEmpty(reply, QStringLiteral("error_description"));
        // The description is preferred to the bare error code, after the address redaction; the
        // code goes along as the second argument.
        throw EOneDriveAuthException(RedactUrl(description.isEmpty() ? error : description), error);
    }
    // A reply without a token cannot sign anybody in: no empty token is ever stored.
    if (StrOrEmpty(reply, QStringLiteral("access_token")).isEmpty())
        throw EOneDriveAuthException(QStringLiteral("access_token is empty"), QString());
    return reply;
}

TJsonObject TOneDriveAuth::CodeFlowGetAccessTokens(const QString &redirectUri, const QString &code)
{
    return TokenRequest(QStringLiteral("client_id=") + FClientID + QStringLiteral("&redirect_uri=") + UrlEncode(redirectUri)
                        + QStringLiteral("&client_secret=") + FClientSecret + QStringLiteral("&code=") + code
                        + QStringLiteral("&grant_type=authorization_code"));
}

TJsonObject TOneDriveAuth::CodeFlowRefreshAccessToken(const QString &redirectUri, const QString &refreshToken)
{
    // Unlike the code grant, the refresh token is URL-encoded.
    return TokenRequest(QStringLiteral("client_id=") + FClientID + QStringLiteral("&redirect_uri=") + UrlEncode(redirectUri)
                        + QStringLiteral("&client_secret=") + FClientSecret + QStringLiteral("&refresh_token=")
                        + UrlEncode(refreshToken) + QStringLiteral("&grant_type=refresh_token"));
}

namespace {

TJsonObject OneDriveGet(const QString &url)
{
    THttpRequest request;
    request.Url = url;
    const TJsonObject reply = ParseJsonReply(ServiceSend(request));
    if (reply.Has(QStringLiteral("error"))) {
        const TJsonObject error = reply.Obj(QStringLiteral("error"));
        // The API's error object supplies the message and the code for the exception.
        throw EOneDriveException(RedactUrl(StrOrEmpty(error, QStringLiteral("message"))), StrOrEmpty(error, QStringLiteral("code")));
    }
    return reply;
}

} // namespace

TJsonObject TOneDriveResource::Resource(TOneDriveResourceMethod method, const QString &value)
{
    // No request is made for the other methods.
    if (method != rmGET)
        return TJsonObject();
    // The value must start with "/"; the token rides as a URL-encoded access_token parameter.
    return OneDriveGet(Endpoint(QStringLiteral("onedrive")) + QStringLiteral("/v1.0") + value + QStringLiteral("?access_token=")
                       + UrlEncode(AccessToken));
}

TJsonObject TOneDriveResource::NextPage(const QString &nextLink)
{
    // A link that already carries a token is sent unchanged. Otherwise the token is joined with
    // "&" or "?", so "…/children?$skiptoken=X" gets "&access_token=…".
    if (nextLink.contains(QLatin1String("access_token=")))
        return OneDriveGet(nextLink);
    return OneDriveGet(nextLink + (nextLink.contains(u'?') ? u'&' : u'?') + QStringLiteral("access_token=") + UrlEncode(AccessToken));
}

TJsonObject TOneDriveResource::ChildrenByPath(const QString &folderPath)
{
    // Both an empty path and "/" mean the root; any other path uses the "root:path:/children"
    // form.
    if (folderPath.isEmpty() || folderPath == u"/")
        return Resource(rmGET, QStringLiteral("/drive/root/children"));
    return Resource(rmGET, QStringLiteral("/drive/root:") + UrlEncode(folderPath) + QStringLiteral(":/children"));
}

TJsonObject TOneDriveResource::ChildrenById(const QString &itemId)
{
    return Resource(rmGET, QStringLiteral("/drive/items/") + itemId + QStringLiteral("/children"));
}

TJsonObject TOneDriveResource::Item(const QString &itemId)
{
    return Resource(rmGET, QStringLiteral("/drive/items/") + itemId);
}
