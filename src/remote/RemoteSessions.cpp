/*
 * Keeps sign-in tokens in a hash from token to UTC expiry, guarded by one mutex so the server's
 * threads can share it. Create makes a token from system randomness, first dropping expired
 * entries and, when full, the earliest-expiring ones; Valid and Expiry only look up.
 */
#include "remote/RemoteSessions.h"

#include "support/Clock.h"

#include <QRandomGenerator>

QString TRemoteSessions::Create()
{
    quint32 words[8];
    // Eight 32-bit words from the system generator give 32 bytes, which toHex turns into 64
    // characters.
    QRandomGenerator::system()->fillRange(words);
    const QString token = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex());
    const QDateTime now = Clock().Now().toUTC();
    std::lock_guard lock(FMutex);
    for (auto it = FSessions.begin(); it != FSessions.end();)
        it = it.value() <= now ? FSessions.erase(it) : std::next(it);
    while (FSessions.size() >= MaxSessions) {
        auto oldest = FSessions.begin();
        for (auto it = FSessions.begin(); it != FSessions.end(); ++it)
            if (it.value() < oldest.value())
                oldest = it;
        FSessions.erase(oldest);
    }
    FSessions.insert(token, now.addDays(LifetimeDays));
    return token;
}

bool TRemoteSessions::Valid(const QString &token)
{
    if (token.isEmpty())
        return false;
    std::lock_guard lock(FMutex);
    const auto it = FSessions.constFind(token);
    return it != FSessions.constEnd() && Clock().Now().toUTC() < it.value();
}

void TRemoteSessions::Clear()
{
    std::lock_guard lock(FMutex);
    FSessions.clear();
}

QDateTime TRemoteSessions::Expiry(const QString &token)
{
    std::lock_guard lock(FMutex);
    return FSessions.value(token);
}
