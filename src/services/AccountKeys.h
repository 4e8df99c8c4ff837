#pragma once

#include <QString>

// The application identifiers and secrets of the account services, fixed when the program is built
// (empty: that service's sign-in is not configured). Never shown, never logged.
struct TAccountKeys {
    QString VKAppID;
    QString OneDriveClientID;
    QString OneDriveSecret;
    QString GoogleClientID;
    QString GoogleSecret;
    QString DropBoxKey;
    QString DropBoxSecret;

    static TAccountKeys BuiltIn();
    // Google's redirect address: the callback page of the product's own site.
    static QString GoogleRedirect();
};
