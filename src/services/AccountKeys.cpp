#include "services/AccountKeys.h"

#include "support/Endpoints.h"

TAccountKeys TAccountKeys::BuiltIn()
{
    TAccountKeys keys;
    keys.VKAppID = QStringLiteral(TUNELARK_VK_APP_ID);
    keys.OneDriveClientID = QStringLiteral(TUNELARK_ONEDRIVE_CLIENT_ID);
    keys.OneDriveSecret = QStringLiteral(TUNELARK_ONEDRIVE_SECRET);
    keys.GoogleClientID = QStringLiteral(TUNELARK_GOOGLE_CLIENT_ID);
    keys.GoogleSecret = QStringLiteral(TUNELARK_GOOGLE_SECRET);
    keys.DropBoxKey = QStringLiteral(TUNELARK_DROPBOX_KEY);
    keys.DropBoxSecret = QStringLiteral(TUNELARK_DROPBOX_SECRET);
    return keys;
}

QString TAccountKeys::GoogleRedirect()
{
    return Endpoint(QStringLiteral("backend")) + QStringLiteral("/oauth2callback");
}
