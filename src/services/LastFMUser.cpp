/*
 * Calls user.getArtistTracks as an unsigned GET, stores the reply in ArtistTracks and returns its
 * error number.
 */
#include "services/LastFMUser.h"

#include "support/UrlUtils.h"

int TLastFMUser::GetArtistTracks(const QString &user, const QString &artist, int limit, int page,
                                 const QString &startTimestamp, const QString &endTimestamp)
{
    RequireKey();
    QString query = QStringLiteral("user.getArtistTracks&api_key=") + FApiKey + QStringLiteral("&format=json&user=")
        + UrlEncode(user) + QStringLiteral("&artist=") + UrlEncode(artist) + QStringLiteral("&limit=")
        + QString::number(limit) + QStringLiteral("&page=") + QString::number(page);
    // Each time stamp is URL-encoded and added only when it is not empty, while limit and page are
    // always sent.
    if (!startTimestamp.isEmpty())
        query += QStringLiteral("&startTimestamp=") + UrlEncode(startTimestamp);
    if (!endTimestamp.isEmpty())
        query += QStringLiteral("&endTimestamp=") + UrlEncode(endTimestamp);
    ArtistTracks = GetJson(query);
    return Code(ArtistTracks);
}
