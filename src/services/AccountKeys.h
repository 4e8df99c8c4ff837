#pragma once

#include <QString>

// The application identifiers and secrets of the account services (empty: that service's sign-in is
// not configured). Never shown, never logged.
struct TAccountKeys {
    QString VKAppID;
    QString OneDriveClientID;
    QString OneDriveSecret;
    QString GoogleClientID;
    QString GoogleSecret;
    QString DropBoxKey;
    QString DropBoxSecret;
    // Read from the keys store at each use (Resolved), so a key the user pastes is used at once.
    bool Live = false;

    // The keys store's values now (the user's, else the build's).
    static TAccountKeys Current();
    // Keys that follow the keys store.
    static TAccountKeys Configured();
    // These keys, or the keys store's now when they are live.
    TAccountKeys Resolved() const { return Live ? Current() : *this; }
    // Google's redirect address: the callback page of the product's own site.
    static QString GoogleRedirect();
};
