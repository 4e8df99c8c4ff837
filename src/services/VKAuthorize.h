#pragma once

#include "support/Errors.h"

#include <QString>

// A failure reported by the VK API: its "error_msg" and "error_code" (5: the authorisation failed).
class EVKException : public EError {
public:
    EVKException(QString message, int errorCode) : EError(std::move(message)), FErrorCode(errorCode) {}
    int ErrorCode() const { return FErrorCode; }

private:
    int FErrorCode;
};

// The permissions a sign-in asks for, as bits in this order.
enum TVKAuthorizeScopeItem {
    vkaNotify, vkaFriends, vkaPhotos, vkaAudio, vkaVideo, vkaDocs, vkaNotes, vkaPages, vkaStatus, vkaWall,
    vkaGroups, vkaMessages, vkaNotifications, vkaStats, vkaAds, vkaOffline, vkaNohttps,
};
using TVKAuthorizeScope = quint32;
constexpr TVKAuthorizeScope VKScope(TVKAuthorizeScopeItem item) { return 1u << item; }

enum TVKAuthorizeDisplay { vkadPage, vkadPopup, vkadMobile };

// The implicit sign-in: the address to open and the reading of the page VK redirects to. The browser
// that shows it lives with the windows.
class TVKAuthorize {
public:
    static constexpr const char *ApiVersion = "5.34";
    // What CheckRedirect found.
    enum TResult { vkrNotYet = 0, vkrSignedIn = 1, vkrRefused = 7 };

    // VK's own blank page, where the token arrives in the fragment.
    static QString BlankPage();
    // Builds URL; an empty redirect means the blank page.
    void AuthMobile(const QString &clientId, TVKAuthorizeScope scope, TVKAuthorizeDisplay display,
                    const QString &redirectUri = QString());
    // A completed navigation: nothing until the redirect address is reached; then all of access_token,
    // expires_in and user_id sign in, anything less is a refusal.
    TResult CheckRedirect(const QString &address);

    QString URL;
    QString RedirectURI;
    QString AccessToken;
    int ExpiresIn = 0;
    int UserID = 0;
};
