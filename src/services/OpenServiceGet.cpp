/*
 * Sends a GET to a named open service in that service's request spacing, then turns transport
 * failures (rewrapped with the address redacted) and non-success statuses into exceptions.
 */
#include "services/OpenServiceGet.h"

#include "services/ServiceHttp.h"
#include "support/RequestSpacing.h"

THttpResponse OpenServiceGet(const QString &service, const QString &url, qint64 maxBytes)
{
    THttpRequest request;
    request.Url = url;
    request.ConnectTimeoutMs = 10000;
    request.TimeoutMs = 20000;
    request.MaxBodyBytes = maxBytes;
    THttpResponse response;
    try {
        response = SpacedSend(service, request);
    } catch (const EHttpError &e) {
        throw EHttpError(RedactUrl(e.Message()), e.CurlCode(), e.TimedOut());
    }
    CheckStatus(response);
    return response;
}
