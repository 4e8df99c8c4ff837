#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <mutex>

// The signed-in browsers: a random token per sign-in, kept here with its expiry. A token proves
// nothing about the password, so a cookie seen on the network or in a browser's files cannot be turned
// into a sign-in elsewhere once it expired or the password changed. Times come from Clock().
class TRemoteSessions {
public:
    static constexpr int LifetimeDays = 30;
    // The oldest sessions make room beyond this many.
    static constexpr int MaxSessions = 256;

    // A new token (64 hexadecimal characters) valid for LifetimeDays from now.
    QString Create();
    bool Valid(const QString &token);
    // Every session ends (a new password).
    void Clear();
    // The expiry of a token, invalid when unknown.
    QDateTime Expiry(const QString &token);

private:
    std::mutex FMutex;
    QHash<QString, QDateTime> FSessions;
};
