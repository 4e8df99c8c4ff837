#include "services/LastFM.h"

#include "support/BuildConfig.h"

TLastFM::TLastFM() : TLastFM(QStringLiteral(TUNELARK_LASTFM_API_KEY), QStringLiteral(TUNELARK_LASTFM_SECRET))
{
}

TLastFM::TLastFM(const QString &apiKey, const QString &secret)
    : Auth(apiKey, secret), Artist(apiKey, secret), Album(apiKey, secret), Lib(apiKey, secret), Track(apiKey, secret),
      User(apiKey, secret), Chart(apiKey, secret)
{
}
