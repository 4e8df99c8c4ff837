/*
 * Makes, recognises and checks the remote control's stored password in both of its forms.
 * RemotePasswordStored produces the Argon2id string through libsodium, which InitSodium starts
 * once per process. RemotePasswordMatches picks its check from the shape of the stored value: a
 * constant-time comparison of the MD5 form for 32 lower-case hexadecimal characters, and
 * libsodium's verifier otherwise. An empty stored value never matches.
 */
#include "remote/RemotePassword.h"

#include "support/Errors.h"

#include <QCryptographicHash>
#include <mutex>
#include <sodium.h>

namespace {

// Values stored by older versions depend on it: never change it.
constexpr const char Md5Salt[] = "tL7#rQ2!vN9@xK4"; // 15 characters
// sizeof counts the closing zero, so 16 pins the salt at 15 characters.
static_assert(sizeof(Md5Salt) == 16);

QByteArray Md5Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

void InitSodium()
{
    // call_once starts the library a single time even when several threads check passwords at
    // once. If sodium_init fails, the exception leaves the flag unset, so a later call tries
    // again.
    static std::once_flag once;
    std::call_once(once, [] {
        if (sodium_init() < 0)
            throw EError(QStringLiteral("libsodium cannot start"));
    });
}

} // namespace

QString RemotePasswordMd5Form(const QString &password)
{
    // The inner digest becomes 32 hexadecimal bytes. The salt is appended up to its closing zero,
    // and the outer digest's hexadecimal text is the stored form.
    return QString::fromLatin1(Md5Hex(Md5Hex(password.toUtf8()) + Md5Salt));
}

bool RemotePasswordOutdated(const QString &stored)
{
    // Only this exact shape counts. Upper-case letters or any other length fall through to the
    // Argon2id check.
    if (stored.size() != 32)
        return false;
    for (const QChar c : stored)
        if (!(c.isDigit() || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

QString RemotePasswordStored(const QString &password)
{
    InitSodium();
    const QByteArray bytes = password.toUtf8();
    char hashed[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hashed, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw EError(QStringLiteral("Not enough memory for the password hash"));
    return QString::fromLatin1(hashed);
}

bool RemotePasswordMatches(const QString &stored, const QString &password)
{
    if (stored.isEmpty())
        return false;
    if (RemotePasswordOutdated(stored)) {
        const QByteArray given = RemotePasswordMd5Form(password).toLatin1();
        const QByteArray kept = stored.toLatin1();
        return sodium_memcmp(given.constData(), kept.constData(), size_t(kept.size())) == 0;
    }
    InitSodium();
    const QByteArray kept = stored.toLatin1();
    // crypto_pwhash_str_verify reads a zero-terminated string that must fit its buffer size. A
    // stored value of that length or longer is therefore turned down before the call.
    if (kept.size() >= qsizetype(crypto_pwhash_STRBYTES))
        return false;
    const QByteArray bytes = password.toUtf8();
    return crypto_pwhash_str_verify(kept.constData(), bytes.constData(), static_cast<unsigned long long>(bytes.size())) == 0;
}
