/*
 * Builds TAccountKeys either as a snapshot of the keys store or as a live marker, and derives
 * Google's redirect address from the configured backend endpoint.
 */
#include "services/AccountKeys.h"

#include "support/Endpoints.h"
#include "support/ServiceKeys.h"

TAccountKeys TAccountKeys::Current()
{
    TAccountKeys keys;
    keys.VKAppID = ServiceKey(QStringLiteral("vk-app-id"));
    keys.OneDriveClientID = ServiceKey(QStringLiteral("onedrive-client-id"));
    keys.OneDriveSecret = ServiceKey(QStringLiteral("onedrive-secret"));
    keys.GoogleClientID = ServiceKey(QStringLiteral("google-client-id"));
    keys.GoogleSecret = ServiceKey(QStringLiteral("google-secret"));
    keys.DropBoxKey = ServiceKey(QStringLiteral("dropbox-key"));
    keys.DropBoxSecret = ServiceKey(QStringLiteral("dropbox-secret"));
    return keys;
}

TAccountKeys TAccountKeys::Configured()
{
    TAccountKeys keys;
    // Every key field stays empty here; Resolved sees Live and reads Current at each use instead.
    keys.Live = true;
    return keys;
}

QString TAccountKeys::GoogleRedirect()
{
    return Endpoint(QStringLiteral("backend")) + QStringLiteral("/oauth2callback");
}
