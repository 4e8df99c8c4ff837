/*
 * Gives the web-service clients one path for requests: send, redact any address in a transport
 * failure, then check the status or read the JSON body even under an error status. The number
 * conversions accept only plain decimal text, so reply fields with spaces, hex or words fail
 * instead of becoming 0.
 */
#include "services/ServiceHttp.h"

#include "support/StrictJson.h"

#include <QRegularExpression>

THttpResponse ServiceSend(const THttpRequest &request)
{
    try {
        return THttpClient::Send(request);
    } catch (const EHttpError &e) {
        // The rethrow keeps the curl code and time-out flag, so IsServiceUnreachable and callers
        // still see the same kind of failure.
        throw EHttpError(RedactUrl(e.Message()), e.CurlCode(), e.TimedOut());
    }
}

THttpResponse ServiceGet(const QString &url, int connectTimeoutMs, int timeoutMs, qint64 maxBytes)
{
    THttpRequest request;
    request.Url = url;
    request.ConnectTimeoutMs = connectTimeoutMs;
    request.TimeoutMs = timeoutMs;
    request.MaxBodyBytes = maxBytes;
    THttpResponse response = ServiceSend(request);
    CheckStatus(response);
    return response;
}

THttpResponse ServicePictureGet(const QString &url)
{
    return ServiceGet(url, 10000, 30000, PictureReplyLimit);
}

void CheckStatus(const THttpResponse &response, const QString &detail)
{
    if (response.Status >= 200 && response.Status < 300)
        return;
    // Example: status 404 with detail "no such album" raises "HTTP 404: no such album", redacted
    // like any message.
    QString message = QStringLiteral("HTTP %1").arg(response.Status);
    if (!detail.isEmpty())
        message += QStringLiteral(": ") + detail;
    throw EHttpStatusError(response.Status, RedactUrl(message));
}

bool IsServiceUnreachable(const std::exception &failure)
{
    if (dynamic_cast<const EHttpError *>(&failure))
        return true;
    if (const auto *status = dynamic_cast<const EHttpStatusError *>(&failure)) {
        const int code = status->Status();
        // Time-outs (408), rate limits (429) and server errors count as unreachable; other
        // statuses, and any exception of neither HTTP error type, do not.
        return code >= 500 || code == 408 || code == 429;
    }
    return false;
}

TJsonObject ParseJsonReply(const THttpResponse &response)
{
    try {
        return ParseJsonObject(response.Body);
    } catch (const EError &) {
        CheckStatus(response);
        throw;
    }
}

QString StrOrEmpty(const TJsonObject &object, const QString &key)
{
    return object.IsNull(key) ? QString() : object.Str(key);
}

namespace {

bool IsDecimalInteger(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
    return re.match(text).hasMatch();
}

} // namespace

int StrictInt(const QString &text)
{
    bool ok = false;
    // The pattern runs first, so text such as " 12" or "0x1F" fails; "99999999999" passes it but
    // overflows int, so toInt clears ok and it fails too.
    const int value = IsDecimalInteger(text) ? text.toInt(&ok) : 0;
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

double StrictDouble(const QString &text)
{
    // Accepts forms like "5", "5.", ".5" and "1.5e-3"; "inf", "nan" and padded text fail the
    // pattern.
    static const QRegularExpression re(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    bool ok = false;
    // QString::toDouble reads the C locale whatever the user's locale: "55.7558" stays 55.7558.
    const double value = re.match(text).hasMatch() ? text.toDouble(&ok) : 0.0;
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

int IntOr(const QString &text, int fallback)
{
    bool ok = false;
    const int value = IsDecimalInteger(text) ? text.toInt(&ok) : 0;
    return ok ? value : fallback;
}

QString UrlExtension(const QString &url)
{
    QString path = url;
    const qsizetype cut = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0)
        path.truncate(cut);
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot).toLower();
}
