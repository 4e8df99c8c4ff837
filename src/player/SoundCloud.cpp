/*
 * Calls the SoundCloud API over blocking HTTP, checking the status and parsing the reply as JSON.
 * Both calls need a non-empty client id, taken from the keys store when none is given.
 */
#include "player/SoundCloud.h"

#include "support/AddressEscape.h"
#include "services/ServiceErrors.h"
#include "support/Endpoints.h"
#include "support/HttpClient.h"
#include "support/ServiceKeys.h"
#include "support/UrlUtils.h"


namespace {

// Any status outside 200–299 throws, with the body as message or a generic one when it is blank.
QByteArray CheckedBody(const THttpResponse &response)
{
    // An error page is reported with its own text, as the service wrote it.
    if (response.Status < 200 || response.Status > 299)
        throw EHttpStatusError(response.Status, response.Body.trimmed().isEmpty()
                                                    ? QString("SoundCloud error %1").arg(response.Status)
                                                    : QString::fromUtf8(response.Body));
    return response.Body;
}

} // namespace

TSoundCloud::TSoundCloud(QString clientId)
    : FClientID(clientId.isEmpty() ? BuiltInClientId() : std::move(clientId))
{
}

QString TSoundCloud::BuiltInClientId()
{
    return ServiceKey(QStringLiteral("soundcloud-client-id"));
}

TSoundCloudReply TSoundCloud::Tracks(const QString &id, const QString &subresources, const QString &filters)
{
    if (FClientID.isEmpty())
        throw EError(ClientIdEmpty);
    QString address = Endpoint("soundcloud") + "/tracks";
    if (!id.isEmpty()) {
        address += "/" + id;
        if (!subresources.isEmpty())
            address += "/" + subresources;
    }
    address += "?client_id=" + FClientID;
    if (!filters.isEmpty())
        address += "&" + filters;

    THttpRequest request;
    // The whole address is escaped once, which covers blanks and non-ASCII letters left in
    // filters.
    request.Url = EscapeWholeAddress(address);
    // Redirects are not followed here, so a 3xx reply ends in CheckedBody's error.
    request.FollowRedirects = false;
    const QByteArray body = CheckedBody(THttpClient::Send(request));
    TSoundCloudReply reply;
    const QByteArray trimmed = body.trimmed();
    // The first character after trimming decides the kind; a body that is neither array nor object
    // throws with its raw text.
    if (trimmed.startsWith('[')) {
        reply.IsArray = true;
        reply.Array = ParseJsonArray(trimmed);
    } else if (trimmed.startsWith('{')) {
        reply.Object = ParseJsonObject(trimmed);
    } else {
        throw EError(QString::fromUtf8(body));
    }
    return reply;
}

TJsonObject TSoundCloud::Resolve(const QString &url)
{
    if (FClientID.isEmpty())
        throw EError(ClientIdEmpty);
    // The page address is a value of its own: its "?" and "&" must not split the query.
    THttpRequest request;
    request.Url = Endpoint("soundcloud") + "/resolve?url=" + UrlEncode(url) + "&client_id=" + UrlEncode(FClientID);
    // Unlike Tracks, Resolve follows redirects and encodes the url and client id on their own.
    request.FollowRedirects = true;
    return ParseJsonObject(CheckedBody(THttpClient::Send(request)));
}
