/*
 * Wraps each account service's request in a retry-once-after-renewal rule built on TAccountTokens.
 * Every call first reads the current access token through Current, which raises when the account
 * is signed out. The service's own exception type and code decide whether a refusal asks for
 * renewal. If it does, TAccountTokens::Renew supplies a token, either fresh or one another worker
 * already renewed, and the same TTokenCall runs again. The listing helpers repeat such calls page
 * by page and join the items. InstallCloudRenewers registers the lambdas that Renew later invokes,
 * so it must run before any OneDrive or Google renewal is needed.
 */
#include "services/AccountCalls.h"

#include "services/CloudErrors.h"
#include "services/GoogleAuth.h"
#include "services/OneDriveAuth.h"
#include "services/VKAuthorize.h"

namespace {

// Raises instead of returning an empty token, so no request goes out for a signed-out account.
QString Current(TAccountTokens &tokens, TAccount account)
{
    const QString access = tokens.Access(account);
    if (access.isEmpty())
        throw EError(QStringLiteral("Not signed in"));
    return access;
}

} // namespace

TJsonObject OneDriveCall(TAccountTokens &tokens, const QString &renewCode, const TTokenCall &call)
{
    // The token is kept as used so that Renew can tell whether another worker replaced it
    // meanwhile.
    const QString used = Current(tokens, TAccount::OneDrive);
    try {
        return call(used);
    } catch (const EOneDriveException &e) {
        // Any other OneDrive error code, and any other exception type, passes through untouched;
        // only the matching code falls out of the catch to renew.
        if (e.Code() != renewCode)
            throw;
    }
    QString renewed;
    try {
        renewed = tokens.Renew(TAccount::OneDrive, used);
    } catch (const EOneDriveAuthException &e) {
        // An invalid_grant from the token endpoint means the refresh token itself is refused, so
        // the owner is told before the error rises; other auth errors rise without that notice.
        if (e.Error() == u"invalid_grant")
            tokens.ReportLost(TAccount::OneDrive);
        throw;
    }
    // The second attempt is not wrapped, so a repeated refusal raises to the caller.
    return call(renewed);
}

TJsonObject GoogleDriveCall(TAccountTokens &tokens, const TTokenCall &call)
{
    const QString used = Current(tokens, TAccount::Google);
    try {
        return call(used);
    } catch (const EGoogleDriveException &e) {
        // Same shape as OneDriveCall, but keyed on the Drive exception's status 401 instead of an
        // error code string.
        if (e.Code() != 401)
            throw;
    }
    QString renewed;
    try {
        renewed = tokens.Renew(TAccount::Google, used);
    } catch (const EGoogleAuthException &e) {
        if (e.Error() == u"invalid_grant")
            tokens.ReportLost(TAccount::Google);
        throw;
    }
    return call(renewed);
}

TJsonArray OneDriveListing(TAccountTokens &tokens, const TTokenCall &firstPage, const std::function<bool()> &stopped)
{
    const QString unauthenticated = QStringLiteral("unauthenticated");
    // The first page and every next page use the same renewal code, so each page may renew on its
    // own.
    TJsonObject page = OneDriveCall(tokens, unauthenticated, firstPage);
    QJsonArray all = page.Arr(QStringLiteral("value")).Raw();
    // The stop check runs only between pages, so the first page is always fetched; a null next
    // link ends the loop.
    while (!page.IsNull(QStringLiteral("@odata.nextLink")) && !(stopped && stopped())) {
        const QString next = page.Str(QStringLiteral("@odata.nextLink"));
        page = OneDriveCall(tokens, unauthenticated, [&](const QString &access) { return TOneDriveResource(access).NextPage(next); });
        for (const QJsonValue &child : page.Arr(QStringLiteral("value")).Raw())
            all.append(child);
    }
    return TJsonArray(all);
}

TJsonArray GoogleDriveListing(TAccountTokens &tokens, const QString &q, const std::function<bool()> &stopped)
{
    QJsonArray all;
    QString pageToken;
    do {
        const TJsonObject page
            = GoogleDriveCall(tokens, [&](const QString &access) { return TGoogleDrive(access).FilesList(q, pageToken); });
        for (const QJsonValue &item : page.Arr(QStringLiteral("items")).Raw())
            all.append(item);
        // An absent nextPageToken becomes an empty token, which ends the do-while; the first
        // request goes out with an empty pageToken.
        pageToken = page.IsNull(QStringLiteral("nextPageToken")) ? QString() : page.Str(QStringLiteral("nextPageToken"));
    } while (!pageToken.isEmpty() && !(stopped && stopped()));
    return TJsonArray(all);
}

TJsonObject DropBoxCall(TAccountTokens &tokens, const TTokenCall &call)
{
    const QString used = Current(tokens, TAccount::DropBox);
    try {
        return call(used);
    } catch (const EDropBoxAuthException &e) {
        // DropBox never retries: a 401 only reports the account lost, then the exception rises.
        if (e.ErrorCode() == 401)
            tokens.ReportLost(TAccount::DropBox);
        throw;
    }
}

TJsonObject VKCall(TAccountTokens &tokens, const TTokenCall &call)
{
    const QString used = Current(tokens, TAccount::VK);
    try {
        return call(used);
    } catch (const EVKException &e) {
        if (e.ErrorCode() != 5)
            throw;
    }
    QString renewed;
    try {
        renewed = tokens.Renew(TAccount::VK, used);
    } catch (const std::exception &) {
        throw EVKRenewalFailed();
    }
    return call(renewed);
}

void InstallCloudRenewers(TAccountTokens &tokens, const TAccountKeys &keys)
{
    // keys is copied into each renewer and resolved at each renewal, so live keys pick up a key
    // the user pastes later.
    tokens.SetRenewer(TAccount::OneDrive, [given = keys](const TAccountToken &current) {
        const TAccountKeys keys = given.Resolved();
        TOneDriveAuth auth(keys.OneDriveClientID, keys.OneDriveSecret);
        const TJsonObject reply = auth.CodeFlowRefreshAccessToken(TOneDriveAuth::DesktopRedirect(), current.Refresh);
        TAccountToken renewed = current;
        renewed.Access = reply.Str(QStringLiteral("access_token"));
        // A reply without a new refresh token keeps the current one.
        if (!reply.IsNull(QStringLiteral("refresh_token")))
            renewed.Refresh = reply.Str(QStringLiteral("refresh_token"));
        return renewed;
    });
    tokens.SetRenewer(TAccount::Google, [given = keys](const TAccountToken &current) {
        const TAccountKeys keys = given.Resolved();
        TGoogleAuth auth(keys.GoogleClientID, TAccountKeys::GoogleRedirect(), keys.GoogleSecret);
        TAccountToken renewed = current;
        // Only the access token is replaced; Refresh and User are carried over from current.
        renewed.Access = auth.RefreshToken(current.Refresh).Str(QStringLiteral("access_token"));
        return renewed;
    });
}
