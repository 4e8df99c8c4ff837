/*
 * Talks to the backend's radio API. Each call sends a blocking GET to the backend endpoint, checks
 * the status and parses a JSON object, from which genre and station lists are read. Submitting a
 * station builds a query of its set fields and appends a salted MD5 signature over those fields.
 */
#include "radio/RadioCatalogue.h"

#include "services/ServiceErrors.h"
#include "services/ServiceHttp.h"
#include "support/Endpoints.h"
#include "support/StrictJson.h"
#include "support/UrlUtils.h"

#include <QCryptographicHash>
#include <algorithm>

namespace {

// Shared by every request: it prefixes the backend endpoint, sends the Accept header and lets
// CheckStatus and ParseJsonObject raise on a bad status or body, so callers only ever see a parsed
// object.
TJsonObject Get(const QString &pathAndQuery)
{
    THttpRequest request;
    request.Url = Endpoint(QStringLiteral("backend")) + pathAndQuery;
    request.Headers.append(qMakePair(QByteArray("Accept"), QByteArray(TRadioCatalogue::AcceptHeader)));
    const THttpResponse response = ServiceSend(request);
    CheckStatus(response);
    return ParseJsonObject(response.Body);
}

QString Md5Hex(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

} // namespace

// An empty salt falls back to the build-time macro; if that is empty too, AddStation refuses to
// submit.
TRadioCatalogue::TRadioCatalogue(QString salt) : FSalt(salt.isEmpty() ? QStringLiteral(TUNELARK_RADIO_SALT) : std::move(salt))
{
}

QList<TRadioGenre> TRadioCatalogue::Genres()
{
    const TJsonArray genres = Get(QStringLiteral("/api/radio/getgenres.php")).Arr(QStringLiteral("radio_genres"));
    QList<TRadioGenre> result;
    for (qsizetype i = 0; i < genres.Count(); ++i) {
        const TJsonObject genre = genres.Obj(i);
        result << TRadioGenre{genre.Str(QStringLiteral("genre")), int(genre.Int(QStringLiteral("id")))};
    }
    return result;
}

QList<TCatalogueStation> TRadioCatalogue::Stations(int genreId)
{
    const TJsonArray stations =
        Get(QStringLiteral("/api/radio/getstations.php?genre=") + QString::number(genreId)).Arr(QStringLiteral("radio"));
    QList<TCatalogueStation> result;
    for (qsizetype i = 0; i < stations.Count(); ++i) {
        const TJsonObject station = stations.Obj(i);
        result << TCatalogueStation{station.Str(QStringLiteral("name")), station.Str(QStringLiteral("stream"))};
    }
    return result;
}

QString TRadioCatalogue::Signature(const QList<QPair<QString, QString>> &pairs, const QString &salt)
{
    QStringList written;
    for (const auto &pair : pairs)
        written << pair.first + pair.second;
    // Each pair is written as key then value with no separator. For example {name, Rock} and
    // {genre, 5} give "nameRock" and "genre5"; the case-insensitive sort puts "genre5" first, the
    // join gives "genre5nameRock", that is hashed, the salt is appended to the hex digest, and the
    // result is hashed again.
    std::sort(written.begin(), written.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return Md5Hex((Md5Hex(written.join(QString()).toUtf8()) + salt).toUtf8());
}

QString TRadioCatalogue::AddStationQuery(const TNewStation &station) const
{
    QList<QPair<QString, QString>> pairs = {{QStringLiteral("stream"), station.Stream},
                                            {QStringLiteral("name"), station.Name},
                                            {QStringLiteral("genre"), QString::number(station.Genre)}};
    if (!station.Web.isEmpty())
        pairs.append({QStringLiteral("web"), station.Web});
    if (station.Bitrate != -1)
        pairs.append({QStringLiteral("br"), QString::number(station.Bitrate)});
    if (!station.Description.isEmpty())
        pairs.append({QStringLiteral("description"), station.Description});
    QString query;
    for (const auto &pair : pairs)
        query += (query.isEmpty() ? QString() : QStringLiteral("&")) + pair.first + u'=' + UrlEncode(pair.second);
    // The signature is computed over the raw values, not the URL-encoded ones written into the
    // query.
    return query + QStringLiteral("&sig=") + Signature(pairs, FSalt);
}

QString TRadioCatalogue::AddStation(const TNewStation &station)
{
    if (FSalt.isEmpty())
        throw ENotConfigured(QStringLiteral("The radio catalogue"));
    const TJsonObject reply = Get(QStringLiteral("/api/radio/addstation.php?") + AddStationQuery(station));
    // Any non-null Error field counts as a failure, and its text becomes the exception message.
    if (!reply.IsNull(QStringLiteral("Error")))
        throw EError(reply.Str(QStringLiteral("Error")));
    return reply.Str(QStringLiteral("result"));
}
