#pragma once

#include <QString>

// The remote control's password as the settings keep it. The text is hashed as UTF-8, so passwords that
// differ only in letters outside ASCII stay different.
//
// A password set now is kept as libsodium's Argon2id string (its own random salt, the cost meant for an
// interactive sign-in: about 0.1 s and 64 MiB), so a copied library gives a guesser little. Older
// versions kept MD5hex(MD5hex(password) + a fixed salt), 32 lower-case hexadecimal characters; that form
// is still accepted, and replaced by the slow one at the next right sign-in.

// The stored form of a new password (slow). Raises EError when the hash cannot be made (no memory).
QString RemotePasswordStored(const QString &password);
// Whether the password is the one stored, in either form (slow for the current form).
bool RemotePasswordMatches(const QString &stored, const QString &password);
// A stored value of the older, quick form.
bool RemotePasswordOutdated(const QString &stored);
// The older form of a password.
QString RemotePasswordMd5Form(const QString &password);
