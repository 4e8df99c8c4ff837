/*
 * Signs in to DropBox through OAuth 2 and reads folder metadata and media links with the resulting
 * token. Authorize builds the browser address. Token posts the pasted code as multipart form data
 * and keeps the access token, type and user id in the public fields. DisableAccessToken, Metadata
 * and Media send GETs with the token in the query. Their error statuses go through
 * CheckDropBoxStatus, which turns the body's error text, or "HTTP <status>" when there is none,
 * into EDropBoxAuthException.
 */
#include "services/DropBoxAuth.h"

#include "services/CloudErrors.h"
#include "services/ServiceHttp.h"
#include "support/Endpoints.h"
#include "support/UrlUtils.h"

#include <QDesktopServices>
#include <QUrl>
#include <QUuid>

namespace {

// An error status raises EDropBoxAuthException built from the error body.
void CheckDropBoxStatus(const THttpResponse &response)
{
    // Any 2xx status passes. The body's "error_description" is preferred, and only with it is
    // "error" kept as the code; without it, "error" itself becomes the message. A body that is not
    // JSON, or that gives no text, yields for example "HTTP 503".
    if (response.Status >= 200 && response.Status < 300)
        return;
    QString message;
    QString error;
    try {
        const TJsonObject body = ParseJsonObject(response.Body);
        const QString description = StrOrEmpty(body, QStringLiteral("error_description"));
        if (!description.isEmpty()) {
            message = description;
            error = StrOrEmpty(body, QStringLiteral("error"));
        } else {
            message = body.Raw().value(QStringLiteral("error")).toString();
        }
    } catch (const EError &) {
        message = QStringLiteral("HTTP %1").arg(response.Status);
    }
    if (message.isEmpty())
        message = QStringLiteral("HTTP %1").arg(response.Status);
    throw EDropBoxAuthException(RedactUrl(message), error, response.Status);
}

TJsonObject GetChecked(const QString &url)
{
    THttpRequest request;
    request.Url = url;
    const THttpResponse response = ServiceSend(request);
    CheckDropBoxStatus(response);
    return ParseJsonObject(response.Body);
}

void AddField(QByteArray &body, const QByteArray &boundary, const char *name, const QString &value)
{
    // Each field is one multipart part: a "--" boundary line, a Content-Disposition header naming
    // it, a blank line, then the UTF-8 value and CRLF.
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value.toUtf8() + "\r\n";
}

} // namespace

QString TDropBoxAuth::Authorize(const QString &responseType, const QString &redirectUri, const QString &state,
                                const QString &requireRole, const QString &forceReapprove, const QString &disableSignup,
                                bool openBrowser) const
{
    QString url = Endpoint(QStringLiteral("dropbox-web")) + QStringLiteral("/1/oauth2/authorize?client_id=") + FClientID
        + QStringLiteral("&response_type=") + responseType;
    if (!redirectUri.isEmpty())
        url += QStringLiteral("&redirect_uri=") + UrlEncode(redirectUri);
    if (!state.isEmpty())
        url += QStringLiteral("&state=") + state;
    if (!requireRole.isEmpty())
        url += QStringLiteral("&require_role=") + requireRole;
    if (!forceReapprove.isEmpty())
        url += QStringLiteral("&force_reapprove=") + forceReapprove;
    if (!disableSignup.isEmpty())
        url += QStringLiteral("&disable_signup=") + disableSignup;
    if (openBrowser)
        QDesktopServices::openUrl(QUrl(url));
    return url;
}

void TDropBoxAuth::Token(const QString &code, const QString &grantType, const QString &redirectUri)
{
    // A fresh UUID in the boundary makes it unlikely to appear inside any field value.
    const QByteArray boundary = "----tunelark" + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    QByteArray body;
    AddField(body, boundary, "code", code);
    AddField(body, boundary, "grant_type", grantType);
    AddField(body, boundary, "client_id", FClientID);
    AddField(body, boundary, "client_secret", FClientSecret);
    if (!redirectUri.isEmpty())
        AddField(body, boundary, "redirect_uri", redirectUri);
    body += "--" + boundary + "--\r\n";
    THttpRequest request;
    request.Url = Endpoint(QStringLiteral("dropbox-api")) + QStringLiteral("/1/oauth2/token");
    request.Method = "POST";
    request.Body = body;
    request.Headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("multipart/form-data; boundary=") + boundary));
    const THttpResponse response = ServiceSend(request);
    TJsonObject reply;
    try {
        reply = ParseJsonObject(response.Body);
    } catch (const EError &) {
        CheckDropBoxStatus(response);
        throw;
    }
    // An "error" member fails even with a 2xx status, and a status of 300 or above fails even
    // without one.
    if (reply.Has(QStringLiteral("error")) || response.Status >= 300) {
        const QString error = StrOrEmpty(reply, QStringLiteral("error"));
        const QString description = StrOrEmpty(reply, QStringLiteral("error_description"));
        throw EDropBoxAuthException(RedactUrl(description.isEmpty() ? error : description), error, response.Status);
    }
    FAccessToken = StrOrEmpty(reply, QStringLiteral("access_token"));
    FTokenType = StrOrEmpty(reply, QStringLiteral("token_type"));
    // "uid" is read through its variant, so a number and a string both end up as text.
    FUserID = reply.IsNull(QStringLiteral("uid")) ? QString() : reply.Raw().value(QStringLiteral("uid")).toVariant().toString();
    if (FAccessToken.isEmpty())
        throw EDropBoxAuthException(QStringLiteral("access_token is empty"), QString(), response.Status);
}

void TDropBoxAuth::DisableAccessToken(const QString &accessToken)
{
    THttpRequest request;
    request.Url = Endpoint(QStringLiteral("dropbox-api")) + QStringLiteral("/1/disable_access_token?access_token=") + accessToken;
    CheckDropBoxStatus(ServiceSend(request));
}

QString TDropBoxFilesAndMetadata::PathEncode(const QString &address)
{
    static const char hex[] = "0123456789ABCDEF";
    static const QByteArray escaped = "*<>#%\"{}|\\^[]`";
    const QByteArray utf8 = address.toUtf8();
    // Only the first '?' starts the query. After it '+' stays as is; before it '+' becomes %2B.
    // For example "/a b+c?x=1+2" becomes "/a%20b%2Bc?x=1+2".
    const qsizetype question = utf8.indexOf('?');
    QByteArray out;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8.at(i));
        const bool inQuery = question >= 0 && i > question;
        // Each byte is encoded on its own, so a non-ASCII character becomes one %XX per UTF-8
        // byte: "é" gives "%C3%A9".
        if (c <= 0x20 || c >= 0x80 || escaped.contains(char(c)) || (c == '+' && !inQuery)) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        } else {
            out += char(c);
        }
    }
    return QString::fromLatin1(out);
}

TJsonObject TDropBoxFilesAndMetadata::Metadata(const QString &path)
{
    const QString base = Endpoint(QStringLiteral("dropbox-api"));
    // The whole address, path and token together, goes through PathEncode, so '/' separators stay
    // and the token is escaped by the same rules.
    return GetChecked(base + PathEncode(QStringLiteral("/1/metadata/auto/") + path + QStringLiteral("?access_token=") + AccessToken));
}

TJsonObject TDropBoxFilesAndMetadata::Media(const QString &path)
{
    // Unlike Metadata, the path here goes through UrlEncode alone, and the token is appended
    // unescaped.
    return GetChecked(Endpoint(QStringLiteral("dropbox-api")) + QStringLiteral("/1/media/auto/") + UrlEncode(path)
                      + QStringLiteral("?access_token=") + AccessToken);
}
