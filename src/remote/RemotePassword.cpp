#include "remote/RemotePassword.h"

#include <QCryptographicHash>

namespace {

// Stored hashes depend on these: never change them.
constexpr const char FirstSalt[] = "tL7#rQ2!vN9@xK4";  // 15 characters
constexpr const char SecondSalt[] = "m3$Zp8&";         // 7 characters
static_assert(sizeof(FirstSalt) == 16 && sizeof(SecondSalt) == 8);

QByteArray Md5Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

} // namespace

QString RemotePasswordFirstStage(const QString &password)
{
    return QString::fromLatin1(Md5Hex(Md5Hex(password.toUtf8()) + FirstSalt));
}

QString RemotePasswordSecondStage(const QString &firstStage)
{
    return QString::fromLatin1(Md5Hex(Md5Hex(firstStage.toUtf8()) + SecondSalt));
}
