/*
 * Builds the Last.fm client from the keys store or from a given key and secret, handing the same
 * pair to all seven sub-clients.
 */
#include "services/LastFM.h"

#include "support/ServiceKeys.h"

TLastFM::TLastFM() : TLastFM(ServiceKey(QStringLiteral("lastfm-key")), ServiceKey(QStringLiteral("lastfm-secret")))
{
}

TLastFM::TLastFM(const QString &apiKey, const QString &secret)
    : Auth(apiKey, secret), Artist(apiKey, secret), Album(apiKey, secret), Lib(apiKey, secret), Track(apiKey, secret),
      User(apiKey, secret), Chart(apiKey, secret)
{
}
