#pragma once

#include "services/AccountKeys.h"
#include "services/AccountTokens.h"
#include "support/Errors.h"
#include "support/StrictJson.h"

#include <functional>

// The VK token could not be renewed: the user has to sign in again.
class EVKRenewalFailed : public EError {
public:
    EVKRenewalFailed() : EError(QStringLiteral("VK update access token failed")) {}
};

// Requests of the account services with the renewal rule: the call is made with the current token;
// when the service refuses that token it is renewed once (or taken from the worker that renewed it)
// and the call is repeated once; a second refusal is the failure. A lost authorisation is reported to
// the accounts' owner before the failure is raised.
using TTokenCall = std::function<TJsonObject(const QString &accessToken)>;

// OneDrive: renewCode is the error code that asks for a renewal ("unauthenticated" for listings,
// "itemNotFound" for a file's address).
TJsonObject OneDriveCall(TAccountTokens &tokens, const QString &renewCode, const TTokenCall &call);
// Google Drive: code 401 renews.
TJsonObject GoogleDriveCall(TAccountTokens &tokens, const TTokenCall &call);
// DropBox has no renewal: status 401 reports the token as expired.
TJsonObject DropBoxCall(TAccountTokens &tokens, const TTokenCall &call);
// VK: error 5 renews silently; a failed renewal raises EVKRenewalFailed (the caller decides whether
// that signs the account out).
TJsonObject VKCall(TAccountTokens &tokens, const TTokenCall &call);

// The whole listing of a long folder, page after page, each page with the renewal rule; stopped
// (optional) ends it between pages. OneDrive: firstPage lists the folder, "@odata.nextLink" leads on.
TJsonArray OneDriveListing(TAccountTokens &tokens, const TTokenCall &firstPage, const std::function<bool()> &stopped = {});
// Google Drive: the files matching q, "nextPageToken" leading on.
TJsonArray GoogleDriveListing(TAccountTokens &tokens, const QString &q, const std::function<bool()> &stopped = {});

// The OneDrive and Google renewals with the built-in client identifiers.
void InstallCloudRenewers(TAccountTokens &tokens, const TAccountKeys &keys);
