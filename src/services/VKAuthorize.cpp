/*
 * Builds the implicit sign-in address from a client id, a bit set of permissions and a display
 * mode. It then reads the token, lifetime and user id from the address the browser is redirected
 * to. AuthMobile must run first, since it sets the RedirectURI that CheckRedirect compares
 * against.
 */
#include "services/VKAuthorize.h"

#include "support/Endpoints.h"
#include "support/UrlUtils.h"

namespace {

// Indexed by TVKAuthorizeScopeItem, so the order must match the enum: bit i selects word i.
const char *const ScopeWords[] = {"notify", "friends", "photos", "audio",  "video",         "docs",
                                  "notes",  "pages",   "status", "wall",   "groups",        "messages",
                                  "notifications", "stats", "ads", "offline", "nohttps"};
// Indexed by TVKAuthorizeDisplay in the same way.
const char *const DisplayWords[] = {"page", "popup", "mobile"};

// The value after "key=" up to the next "&"; false when the key is absent.
bool FindValue(const QString &address, const QString &key, QString &value)
{
    qsizetype at = 0;
    // Example: in "...#access_token=ab&expires_in=86400&user_id=5", key "user_id" yields "5"; the
    // value is not decoded.
    while ((at = address.indexOf(key + u'=', at)) >= 0) {
        // Whole keys only: "user_id" must not match inside "xuser_id".
        const QChar before = at > 0 ? address.at(at - 1) : QChar(u'#');
        if (before == u'#' || before == u'?' || before == u'&') {
            const qsizetype start = at + key.size() + 1;
            const qsizetype end = address.indexOf(u'&', start);
            value = address.mid(start, end < 0 ? -1 : end - start);
            return true;
        }
        // A match inside a longer key is skipped, and the search resumes past it.
        at += key.size();
    }
    return false;
}

} // namespace

QString TVKAuthorize::BlankPage()
{
    return Endpoint(QStringLiteral("vk-oauth")) + QStringLiteral("/blank.html");
}

void TVKAuthorize::AuthMobile(const QString &clientId, TVKAuthorizeScope scope, TVKAuthorizeDisplay display,
                              const QString &redirectUri)
{
    RedirectURI = redirectUri.isEmpty() ? BlankPage() : redirectUri;
    QStringList words;
    // Only bits 0 to vkaNohttps are read; VKScope(vkaAudio) | VKScope(vkaOffline) gives the scope
    // text "audio,offline" before encoding.
    for (int i = 0; i <= vkaNohttps; ++i)
        if (scope & (1u << i))
            words << QString::fromLatin1(ScopeWords[i]);
    URL = Endpoint(QStringLiteral("vk-oauth")) + QStringLiteral("/authorize?client_id=") + clientId
        + QStringLiteral("&scope=") + UrlEncode(words.join(u',')) + QStringLiteral("&redirect_uri=")
        + UrlEncode(RedirectURI) + QStringLiteral("&display=") + QString::fromLatin1(DisplayWords[display])
        + QStringLiteral("&v=") + QString::fromLatin1(ApiVersion) + QStringLiteral("&response_type=token");
}

TVKAuthorize::TResult TVKAuthorize::CheckRedirect(const QString &address)
{
    if (RedirectURI.isEmpty() || !address.startsWith(RedirectURI))
        return vkrNotYet;
    QString token;
    QString expires;
    QString user;
    if (!FindValue(address, QStringLiteral("access_token"), token) || token.isEmpty())
        return vkrRefused;
    if (!FindValue(address, QStringLiteral("expires_in"), expires) || !FindValue(address, QStringLiteral("user_id"), user))
        return vkrRefused;
    AccessToken = token;
    // toInt gives 0 for text that is not a number; the fields change only on a full sign-in.
    ExpiresIn = expires.toInt();
    UserID = user.toInt();
    return vkrSignedIn;
}
