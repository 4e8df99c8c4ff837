/*
 * Holds the shared Last.fm plumbing. TCustomLastFM builds each method's address, sends it through
 * ServiceSend, turns the reply into a JSON object and reads its error number, and TLastFMSignature
 * computes the MD5 signature for signed calls. Sub-clients call RequireKey or RequireSecret first,
 * then GetJson or PostJson, then Code, or use Lookup, which raises on an error reply.
 */
#include "services/LastFMBase.h"

#include "services/ServiceHttp.h"
#include "support/Endpoints.h"

#include <QCryptographicHash>
#include <algorithm>

QString TLastFMSignature::GetSignature() const
{
    // Ordered by parameter name, byte by byte, as the service does: sorting the joined name+value
    // texts instead would put "albumArtist..." before "album..." and break the signature.
    QList<QPair<QString, QString>> entries = FEntries;
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto &a, const auto &b) { return QString::compare(a.first, b.first, Qt::CaseSensitive) < 0; });
    // For entries ("token","t"), ("api_key","k") and ("method","m"), the hashed text is
    // "api_keykmethodmtokent" followed by the secret.
    QString text;
    for (const auto &entry : entries)
        text += entry.first + entry.second;
    text += FSecret;
    // The text is hashed as UTF-8, and the digest is turned into lower-case hex.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

void TCustomLastFM::RequireKey() const
{
    if (FApiKey.isEmpty())
        throw ENotConfigured(QStringLiteral("Last.fm"));
}

void TCustomLastFM::RequireSecret() const
{
    RequireKey();
    // The key is checked first, so a missing key and a missing secret both raise the same
    // ENotConfigured.
    if (FSecret.isEmpty())
        throw ENotConfigured(QStringLiteral("Last.fm"));
}

QString TCustomLastFM::ApiUrl(const QString &methodQuery) const
{
    return Endpoint(QStringLiteral("lastfm")) + QStringLiteral("/2.0/?method=") + methodQuery;
}

namespace {

TJsonObject ReadReply(const THttpResponse &response)
{
    // A 2xx body that is not JSON raises the parser's EError here, and nothing catches it.
    if (response.Status >= 200 && response.Status < 300)
        return ParseJsonObject(response.Body);
    // The service often sends its error document with a 4xx status: keep its code.
    try {
        TJsonObject reply = ParseJsonObject(response.Body);
        // Only a parsed object with an "error" member is returned; a parse failure is swallowed so
        // that the HTTP status decides.
        if (reply.Has(QStringLiteral("error")))
            return reply;
    } catch (const EError &) {
    }
    CheckStatus(response);
    // This line is reached only if CheckStatus does not throw, and Code reads the empty object as
    // 0.
    return TJsonObject();
}

} // namespace

TJsonObject TCustomLastFM::GetJson(const QString &methodQuery) const
{
    THttpRequest request;
    request.Url = ApiUrl(methodQuery);
    return ReadReply(ServiceSend(request));
}

TJsonObject TCustomLastFM::PostJson(const QString &methodQuery, const QByteArray &body, const QByteArray &contentType) const
{
    THttpRequest request;
    request.Url = ApiUrl(methodQuery);
    request.Method = "POST";
    request.Body = body;
    request.Headers.append({"Content-Type", contentType});
    return ReadReply(ServiceSend(request));
}

int TCustomLastFM::Code(const TJsonObject &reply)
{
    return reply.IsNull(QStringLiteral("error")) ? 0 : static_cast<int>(reply.Int(QStringLiteral("error")));
}

TJsonObject TCustomLastFM::Lookup(const QString &method, const QString &params)
{
    RequireKey();
    TJsonObject reply = GetJson(method + QStringLiteral("&api_key=") + FApiKey + QStringLiteral("&format=json") + params);
    const int code = Code(reply);
    if (code != 0) {
        const QString message = reply.IsNull(QStringLiteral("message")) ? QString() : reply.Str(QStringLiteral("message"));
        throw ELastFMException(RedactUrl(message), code);
    }
    return reply;
}

QString LastFMImageSizeName(TLastFMImageSize size)
{
    switch (size) {
    case lfisSmall:
        return QStringLiteral("small");
    case lfisMedium:
        return QStringLiteral("medium");
    case lfisLarge:
        return QStringLiteral("large");
    case lfisExtralarge:
        return QStringLiteral("extralarge");
    case lfisMega:
        return QStringLiteral("mega");
    }
    return QString();
}

QString LastFMImageURL(const TJsonObject &document, const QString &owner, std::initializer_list<TLastFMImageSize> sizes)
{
    if (document.IsNull(owner))
        return QString();
    const TJsonObject object = document.Obj(owner);
    if (object.IsNull(QStringLiteral("image")))
        return QString();
    const TJsonArray images = object.Arr(QStringLiteral("image"));
    // Sizes are tried in the caller's order, so {lfisMega, lfisLarge} returns a large picture only
    // when no mega one has an address.
    for (TLastFMImageSize size : sizes) {
        const QString name = LastFMImageSizeName(size);
        QString url;
        // Every entry of the size is visited, and the last one with a non-null "#text" wins, even
        // an empty one; an empty result moves on to the next size.
        for (qsizetype i = 0; i < images.Count(); ++i) {
            const TJsonObject image = images.Obj(i);
            if (!image.IsNull(QStringLiteral("size")) && !image.IsNull(QStringLiteral("#text"))
                && image.Str(QStringLiteral("size")) == name)
                url = image.Str(QStringLiteral("#text"));
        }
        if (!url.isEmpty())
            return url;
    }
    return QString();
}
