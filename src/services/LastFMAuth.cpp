/*
 * Runs the desktop sign-in in three calls. GetToken fetches a request token,
 * RequestAuthorizationFromUser builds the grant page for that token, and GetSession exchanges the
 * token for a session once the user has granted it.
 */
#include "services/LastFMAuth.h"

#include "services/ServiceHttp.h"
#include "support/Endpoints.h"
#include "support/UrlUtils.h"

#include <QDesktopServices>
#include <QUrl>

QString TLastFMAuth::GetToken()
{
    RequireKey();
    const TJsonObject reply = GetJson(QStringLiteral("auth.gettoken&api_key=") + FApiKey + QStringLiteral("&format=json"));
    const int code = Code(reply);
    if (code != 0) {
        const QString message = reply.IsNull(QStringLiteral("message")) ? QString() : reply.Str(QStringLiteral("message"));
        // A missing message gives empty text, and the message passes through RedactUrl before it
        // is raised.
        throw ELastFMException(RedactUrl(message), code);
    }
    return reply.Str(QStringLiteral("token"));
}

QString TLastFMAuth::RequestAuthorizationFromUser(const QString &token, bool openWebBrowser)
{
    RequireKey();
    const QString url = Endpoint(QStringLiteral("lastfm-web")) + QStringLiteral("/api/auth/?api_key=") + FApiKey
        + QStringLiteral("&token=") + UrlEncode(token);
    // The address is returned whether or not the browser opens, because the result of openUrl is
    // ignored.
    if (openWebBrowser)
        QDesktopServices::openUrl(QUrl(url));
    return url;
}

int TLastFMAuth::GetSession(const QString &token)
{
    RequireSecret();
    // Only method, api_key and token are signed; format and api_sig travel in the query unsigned.
    TLastFMSignature signature = NewSignature();
    signature.AddMethod(QStringLiteral("auth.getSession"));
    signature.Add(QStringLiteral("api_key"), FApiKey);
    signature.Add(QStringLiteral("token"), token);
    Session = GetJson(QStringLiteral("auth.getSession&api_key=") + FApiKey + QStringLiteral("&token=") + UrlEncode(token)
                      + QStringLiteral("&api_sig=") + signature.GetSignature() + QStringLiteral("&format=json"));
    return Code(Session);
}
