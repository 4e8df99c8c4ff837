/*
 * Wraps the YouTube Data API v3 for search and video lookups. Search and Videos each build a query
 * string from separately encoded values and hand it to Get. Get checks the key, makes one blocking
 * request, and either returns the parsed reply or raises.
 */
#include "player/YouTube3.h"

#include "services/ServiceErrors.h"
#include "support/Endpoints.h"
#include "support/HttpClient.h"
#include "support/ServiceKeys.h"
#include "support/UrlUtils.h"


// An empty key is replaced here, once, by the keys store's key; the key then stays fixed for the
// object's life.
TYouTube3::TYouTube3(QString apiKey) : FAPIKey(apiKey.isEmpty() ? BuiltInKey() : std::move(apiKey))
{
}

QString TYouTube3::BuiltInKey()
{
    return ServiceKey(QStringLiteral("youtube-key"));
}

TJsonObject TYouTube3::Search(const QString &q, int maxResults, const QString &pageToken)
{
    QString query = "part=snippet&q=" + UrlEncode(q) + "&type=video&maxResults=" + QString::number(maxResults)
                    + "&key=" + UrlEncode(FAPIKey);
    // The first page sends no token; a later page passes the page token taken from the previous
    // reply.
    if (!pageToken.isEmpty())
        query += "&pageToken=" + UrlEncode(pageToken);
    return Get("/youtube/v3/search", query);
}

TJsonObject TYouTube3::Videos(const TytParts &part, const QString &id)
{
    // Only the snippet part is turned into a name; a set without ytp_snippet sends an empty part
    // value.
    const QString parts = part.contains(ytp_snippet) ? "snippet" : "";
    return Get("/youtube/v3/videos", "key=" + UrlEncode(FAPIKey) + "&part=" + parts + "&id=" + UrlEncode(id));
}

TJsonObject TYouTube3::Get(const QString &path, const QString &query)
{
    if (FAPIKey.isEmpty())
        throw ENotConfigured("YouTube");
    // Each value is encoded on its own: a search for "AC/DC & friends" or "C++" must reach the
    // service intact, which escaping the finished address cannot ensure.
    const THttpResponse response = THttpClient::Get(Endpoint("youtube") + path + "?" + query);
    // Any status outside 200–299 raises. The body's "error"."message" is appended when it parses,
    // for example "YouTube error 404: …". A body that fails to parse is swallowed, so the status
    // error is still what raises, as a bare "YouTube error 404".
    if (response.Status < 200 || response.Status > 299) {
        QString message;
        try {
            const TJsonObject error = ParseJsonObject(response.Body).Obj("error");
            if (!error.IsNull("message"))
                message = error.Str("message");
        } catch (const EError &) {
        }
        throw EHttpStatusError(response.Status, QString("YouTube error %1%2")
                                                    .arg(response.Status)
                                                    .arg(message.isEmpty() ? QString() : ": " + message));
    }
    return ParseJsonObject(response.Body);
}
