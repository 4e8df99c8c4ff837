/*
 * Builds VK API method queries, each starting with the method name and access token. They all go
 * through one Call, which parses the JSON reply and turns VK's error document, a body that is not
 * JSON or a failing status into exceptions. The public methods differ only in the parameters they
 * append and in how much of the reply they unwrap.
 */
#include "services/VKAudio.h"

#include "services/ServiceHttp.h"
#include "support/Endpoints.h"
#include "support/UrlUtils.h"

namespace {

void AddOptional(QString &query, const char *name, const QString &value)
{
    // A value is appended as given, without encoding.
    if (!value.isEmpty())
        query += u'&' + QString::fromLatin1(name) + u'=' + value;
}

QString Flag(bool value)
{
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

} // namespace

TJsonObject TVKAudio::Call(const QString &methodQuery) const
{
    THttpRequest request;
    // The method query already carries the "?" and the access token, so the version is joined with
    // "&".
    request.Url = Endpoint(QStringLiteral("vk-api")) + QStringLiteral("/method/") + methodQuery + QStringLiteral("&v=")
        + QString::fromLatin1(TVKAuthorize::ApiVersion);
    const THttpResponse response = ServiceSend(request);
    TJsonObject reply;
    try {
        reply = ParseJsonObject(response.Body);
    } catch (const EError &) {
        CheckStatus(response);
        throw;
    }
    // VK's error document is checked before the status, so an error reply raises EVKException with
    // VK's code (0 when absent) rather than an HTTP status error.
    if (reply.Has(QStringLiteral("error"))) {
        const TJsonObject error = reply.Obj(QStringLiteral("error"));
        const QString message = error.IsNull(QStringLiteral("error_msg")) ? QString() : error.Str(QStringLiteral("error_msg"));
        const int code = error.IsNull(QStringLiteral("error_code")) ? 0 : int(error.Int(QStringLiteral("error_code")));
        throw EVKException(RedactUrl(message), code);
    }
    CheckStatus(response);
    return reply;
}

TJsonObject TVKAudio::Get(const QString &ownerId, const QString &albumId, const QString &audioIds, const QString &needUser,
                          const QString &offset, const QString &count)
{
    QString query = QStringLiteral("audio.get?access_token=") + AccessToken;
    AddOptional(query, "owner_id", ownerId);
    AddOptional(query, "album_id", albumId);
    AddOptional(query, "audio_ids", audioIds);
    AddOptional(query, "need_user", needUser);
    AddOptional(query, "offset", offset);
    AddOptional(query, "count", count);
    return Call(query);
}

TJsonObject TVKAudio::GetById(const QString &audios)
{
    return Call(QStringLiteral("audio.getById?access_token=") + AccessToken + QStringLiteral("&audios=") + audios);
}

TJsonObject TVKAudio::Search(const QString &q, bool autoComplete, bool lyrics, bool performerOnly, TVKAudioSearchSort sort,
                             bool searchOwn, int offset, int count)
{
    return Call(QStringLiteral("audio.search?access_token=") + AccessToken + QStringLiteral("&q=") + UrlEncode(q)
                + QStringLiteral("&auto_complete=") + Flag(autoComplete) + QStringLiteral("&lyrics=") + Flag(lyrics)
                + QStringLiteral("&performer_only=") + Flag(performerOnly) + QStringLiteral("&sort=")
                + QString::number(int(sort)) + QStringLiteral("&search_own=") + Flag(searchOwn)
                + QStringLiteral("&offset=") + QString::number(offset) + QStringLiteral("&count=") + QString::number(count));
}

TJsonObject TVKAudio::GetAlbums(const QString &ownerId, const QString &offset, const QString &count)
{
    QString query = QStringLiteral("audio.getAlbums?access_token=") + AccessToken;
    AddOptional(query, "owner_id", ownerId);
    AddOptional(query, "offset", offset);
    AddOptional(query, "count", count);
    return Call(query);
}

QString TVKAudio::GetLyrics(const QString &lyricsId)
{
    return Call(QStringLiteral("audio.getLyrics?access_token=") + AccessToken + QStringLiteral("&lyrics_id=") + lyricsId)
        .Obj(QStringLiteral("response"))
        .Str(QStringLiteral("text"));
}

int TVKAudio::GetCount(const QString &ownerId)
{
    // The count is the reply's response member, narrowed to int.
    return int(Call(QStringLiteral("audio.getCount?access_token=") + AccessToken + QStringLiteral("&owner_id=") + ownerId)
                   .Int(QStringLiteral("response")));
}

void TVKAudio::DeleteAlbum(const QString &albumId)
{
    const TJsonObject reply =
        Call(QStringLiteral("audio.deleteAlbum?album_id=") + albumId + QStringLiteral("&access_token=") + AccessToken);
    const qint64 response = reply.Int(QStringLiteral("response"));
    // Anything but 1 fails, with the returned value as the code: a response of 0 raises "response
    // <> 1 :0" with code 0.
    if (response != 1)
        throw EVKException(QStringLiteral("response <> 1 :") + QString::number(response), int(response));
}
