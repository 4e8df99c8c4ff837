#pragma once

#include <QString>

// The remote control's password hashes (MD5, 32 lower-case hexadecimal characters). The text is hashed
// as UTF-8, so passwords that differ only in letters outside ASCII stay different.
// First stage, stored in the settings: MD5hex(MD5hex(password) + first salt).
QString RemotePasswordFirstStage(const QString &password);
// Second stage, held by the server and sent as the cookie: MD5hex(MD5hex(h1) + second salt).
QString RemotePasswordSecondStage(const QString &firstStage);
inline QString RemotePasswordHash(const QString &password)
{
    return RemotePasswordSecondStage(RemotePasswordFirstStage(password));
}
