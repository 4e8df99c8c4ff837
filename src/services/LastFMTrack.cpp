/*
 * Sends track.updateNowPlaying and track.scrobble as signed POSTs whose parameters go in the
 * address, with an empty body. UpdateNowPlaying and Scrobble build a name/value list and leave out
 * empty optional fields. SignedPost signs that same list and writes it into the query, so the
 * signed parameters and the sent parameters always match.
 */
#include "services/LastFMTrack.h"

#include "support/UrlUtils.h"

namespace {

using TParams = QList<QPair<QString, QString>>;

void AddOptional(TParams &params, const QString &name, const QString &value)
{
    if (!value.isEmpty())
        params.append({name, value});
}

void AddDuration(TParams &params, const QString &name, int duration)
{
    // A duration of 0 or below is left out, while 240 is sent as "240".
    if (duration > 0)
        params.append({name, QString::number(duration)});
}

} // namespace

int TLastFMTrack::SignedPost(const QString &method, const TParams &params, TJsonObject &reply)
{
    TLastFMSignature signature = NewSignature();
    signature.AddMethod(method);
    // format=json is in the address but not in the signature.
    QString query = method + QStringLiteral("&format=json");
    for (const auto &p : params) {
        signature.Add(p.first, p.second);
        query += u'&' + p.first + u'=' + UrlEncode(p.second);
    }
    query += QStringLiteral("&api_sig=") + signature.GetSignature();
    // The reply is written to the caller's field before Code reads it, so an error document is
    // kept too.
    reply = PostJson(query, QByteArray(), "application/x-www-form-urlencoded");
    return Code(reply);
}

int TLastFMTrack::UpdateNowPlaying(const TLastFMTrackUpdateNowPlaying &p, const QString &sk)
{
    RequireSecret();
    // Parameter order only shapes the query, because the signature sorts the parameters by name.
    TParams params{{QStringLiteral("artist"), p.artist},
                   {QStringLiteral("track"), p.track},
                   {QStringLiteral("api_key"), FApiKey},
                   {QStringLiteral("sk"), sk}};
    AddOptional(params, QStringLiteral("album"), p.album);
    AddOptional(params, QStringLiteral("trackNumber"), p.trackNumber);
    AddOptional(params, QStringLiteral("context"), p.context);
    AddOptional(params, QStringLiteral("mbid"), p.mbid);
    AddDuration(params, QStringLiteral("duration"), p.duration);
    AddOptional(params, QStringLiteral("albumArtist"), p.albumArtist);
    return SignedPost(QStringLiteral("track.updateNowPlaying"), params, UpdateNowPlayingResponse);
}

int TLastFMTrack::Scrobble(const TLastFMTrackScrobbleRecords &records, const QString &sk)
{
    RequireSecret();
    TParams params;
    // At most MaxScrobbleBatch records are read: with 60 records, only indices 0 to 49 are sent.
    const qsizetype count = std::min<qsizetype>(records.size(), MaxScrobbleBatch);
    for (qsizetype i = 0; i < count; ++i) {
        const TLastFMTrackScrobbleRecord &r = records.at(i);
        // Each field is named with its record's index, as in "artist[0]", "track[0]" and
        // "artist[1]".
        const QString index = QStringLiteral("[%1]").arg(i);
        params.append({QStringLiteral("artist") + index, r.artist});
        params.append({QStringLiteral("track") + index, r.track});
        params.append({QStringLiteral("timestamp") + index, r.timestamp});
        AddOptional(params, QStringLiteral("album") + index, r.album);
        AddOptional(params, QStringLiteral("context") + index, r.context);
        AddOptional(params, QStringLiteral("streamId") + index, r.streamId);
        AddOptional(params, QStringLiteral("chosenByUser") + index, r.chosenByUser);
        AddOptional(params, QStringLiteral("trackNumber") + index, r.trackNumber);
        AddOptional(params, QStringLiteral("mbid") + index, r.mbid);
        AddOptional(params, QStringLiteral("albumArtist") + index, r.albumArtist);
        AddDuration(params, QStringLiteral("duration") + index, r.duration);
    }
    // With no records, the request carries only api_key and sk.
    params.append({QStringLiteral("api_key"), FApiKey});
    params.append({QStringLiteral("sk"), sk});
    return SignedPost(QStringLiteral("track.scrobble"), params, ScrobbleResponse);
}
