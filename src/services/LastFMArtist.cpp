/*
 * Builds Last.fm artist.* requests on TCustomLastFM. GetInfo and GetSimilar store the parsed reply
 * in Info or Similar and return its error number, while Search goes through Lookup, which raises
 * ELastFMException on an error reply.
 */
#include "services/LastFMArtist.h"

#include "support/UrlUtils.h"

namespace {

// Gives "&name=value" with the value URL-encoded, or nothing for an empty value; Optional("lang",
// "de") gives "&lang=de".
QString Optional(const char *name, const QString &value)
{
    return value.isEmpty() ? QString() : u'&' + QLatin1String(name) + u'=' + UrlEncode(value);
}

} // namespace

int TLastFMArtist::GetInfo(const QString &artist, const QString &mbid, const QString &lang, const QString &autocorrect)
{
    RequireKey();
    // The reply is stored before Code reads it, so Info keeps an error document as well as a
    // result.
    Info = GetJson(QStringLiteral("artist.getinfo&api_key=") + FApiKey + QStringLiteral("&format=json")
                   + Optional("artist", artist) + Optional("mbid", mbid) + Optional("lang", lang)
                   + Optional("autocorrect", autocorrect));
    return Code(Info);
}

int TLastFMArtist::GetSimilar(const QString &artist, const QString &mbid, const QString &autocorrect, const QString &limit)
{
    RequireKey();
    Similar = GetJson(QStringLiteral("artist.getsimilar&api_key=") + FApiKey + QStringLiteral("&format=json")
                      + Optional("artist", artist) + Optional("mbid", mbid) + Optional("autocorrect", autocorrect)
                      + Optional("limit", limit));
    return Code(Similar);
}

TJsonObject TLastFMArtist::Search(const QString &artist, int page, int limit)
{
    return Lookup(QStringLiteral("artist.search"), QStringLiteral("&artist=") + UrlEncode(artist) + QStringLiteral("&page=")
                                                       + QString::number(page) + QStringLiteral("&limit=") + QString::number(limit));
}
