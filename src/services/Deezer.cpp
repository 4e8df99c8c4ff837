/*
 * Finds an artist's picture address through Deezer's open artist search. Search sends the trimmed
 * name with a limit of ten results and passes the body to Parse. Parse turns Deezer's in-body
 * error object into an exception; otherwise it returns the first result whose name matches the
 * asked one after folding.
 */
#include "services/Deezer.h"

#include "services/OpenServiceGet.h"
#include "services/PicturePlaceholders.h"
#include "services/ServiceErrors.h"
#include "services/ServiceHttp.h"
#include "support/Endpoints.h"
#include "support/StrictJson.h"
#include "support/UrlUtils.h"

namespace {

// Deezer answers errors with status 200 and an "error" object; code 4 is its request quota.
constexpr qint64 QuotaExceeded = 4;

// Collapses runs of whitespace, trims and folds case, so " Björk  " and "björk" compare equal.
QString Folded(const QString &name)
{
    return name.simplified().toCaseFolded();
}

} // namespace

TDeezerArtist TDeezerArtist::Parse(const QByteArray &json, const QString &name)
{
    const TJsonObject reply = ParseJsonObject(json);
    if (!reply.IsNull(QStringLiteral("error"))) {
        const TJsonObject error = reply.Obj(QStringLiteral("error"));
        const QString message = QStringLiteral("Deezer error: ") + StrOrEmpty(error, QStringLiteral("message"));
        // Only the quota code becomes a 429 status error, so callers can treat it like a rate
        // limit; any other code is a plain EError.
        if (!error.IsNull(QStringLiteral("code")) && error.Int(QStringLiteral("code")) == QuotaExceeded)
            throw EHttpStatusError(429, message);
        throw EError(message);
    }
    TDeezerArtist found;
    const TJsonArray data = reply.Arr(QStringLiteral("data"));
    const QString wanted = Folded(name);
    for (qsizetype i = 0; i < data.Count(); ++i) {
        const TJsonObject artist = data.Obj(i);
        if (artist.IsNull(QStringLiteral("name")) || Folded(artist.Str(QStringLiteral("name"))) != wanted)
            continue;
        found.Name = artist.Str(QStringLiteral("name"));
        // 500 pixels is what the tiles need; every size of one artist has the same picture id.
        for (const char *size : {"picture_big", "picture_xl", "picture_medium"}) {
            const QString url = StrOrEmpty(artist, QLatin1String(size));
            if (!url.isEmpty()) {
                // The first non-empty size decides: a placeholder there yields an empty address,
                // and the next size is not tried.
                found.PictureUrl = IsPlaceholderPictureUrl(url) ? QString() : url;
                break;
            }
        }
        return found;
    }
    return found;
}

TDeezerArtist TDeezerArtist::Search(const QString &name)
{
    // A blank name asks nothing and returns an empty artist.
    if (name.trimmed().isEmpty())
        return {};
    const THttpResponse reply = OpenServiceGet(QStringLiteral("deezer"), Endpoint(QStringLiteral("deezer")) + QStringLiteral("/search/artist?q=")
                                                                            + UrlEncode(name.trimmed()) + QStringLiteral("&limit=10"));
    return Parse(reply.Body, name);
}
