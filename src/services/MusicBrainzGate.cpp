#include "services/MusicBrainzGate.h"

#include "services/ServiceHttp.h"
#include "support/Clock.h"
#include "support/Endpoints.h"
#include "support/XmlReader.h"

#include <mutex>

namespace {

std::mutex gGateMutex;
bool gHasLast = false;
qint64 gLastMs = 0;

// The first <text> of the service's <error> document, if the body is one.
QString ErrorText(const QByteArray &body)
{
    try {
        const TXmlNode root = ParseXml(body).Child(QStringLiteral("error"));
        return root.ChildText(QStringLiteral("text")).trimmed();
    } catch (const EError &) {
        return QString();
    }
}

THttpResponse Fetch(const QString &pathAndQuery, int connectTimeoutMs, int timeoutMs)
{
    THttpRequest request;
    request.Url = Endpoint(QStringLiteral("musicbrainz")) + pathAndQuery;
    request.ConnectTimeoutMs = connectTimeoutMs;
    request.TimeoutMs = timeoutMs;
    return ServiceSend(request);
}

QByteArray Checked(const THttpResponse &response)
{
    if (response.Status < 200 || response.Status >= 300)
        CheckStatus(response, ErrorText(response.Body));
    return response.Body;
}

} // namespace

QByteArray MusicBrainzSpacedGet(const QString &pathAndQuery)
{
    // Held across the request: two threads never both see the old time and go at once.
    std::lock_guard lock(gGateMutex);
    if (gHasLast) {
        const qint64 elapsed = Clock().MonotonicMs() - gLastMs;
        // A negative elapsed time means another clock was installed: wait the full spacing.
        if (elapsed < MusicBrainzSpacingMs)
            Clock().Sleep(elapsed < 0 ? MusicBrainzSpacingMs : MusicBrainzSpacingMs - elapsed);
    }
    // 10 s to connect, then 10 s for the answer.
    const THttpResponse response = Fetch(pathAndQuery, 10000, 20000);
    // Every answered request counts, errors included: a 503 is the service asking for the spacing.
    gLastMs = Clock().MonotonicMs();
    gHasLast = true;
    return Checked(response);
}

QByteArray MusicBrainzGet(const QString &pathAndQuery)
{
    return Checked(Fetch(pathAndQuery, 10000, 30000));
}
