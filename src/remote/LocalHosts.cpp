/*
 * Decides whether a Host header names this computer by normalising its host part and comparing it
 * with cached sets of interface addresses and host names. The cache is filled on first use and
 * read again on a miss, at most every two seconds. One mutex guards it.
 */
#include "remote/LocalHosts.h"

#include <QDateTime>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

namespace {

// The addresses of the interfaces change (a new lease, a network joined): an unknown one makes the
// list be read again, at most this often.
constexpr qint64 RefreshMs = 2000;

qint64 NowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

QString TLocalHosts::HostPart(const QString &authority)
{
    QString host = authority.trimmed().toLower();
    // For bracketed IPv6 the host is the text inside the brackets; an unclosed bracket gives an
    // empty host, which IsLocal refuses.
    if (host.startsWith(u'[')) {
        const qsizetype close = host.indexOf(u']');
        return close < 0 ? QString() : host.mid(1, close - 1);
    }
    const qsizetype colon = host.lastIndexOf(u':');
    // Only a single colon marks a port, so a bare IPv6 address with several colons is kept whole.
    // Example: "Example.COM.:8080" gives "example.com".
    if (colon >= 0 && host.indexOf(u':') == colon)
        host.truncate(colon);
    while (host.endsWith(u'.'))
        host.chop(1);
    return host;
}

bool TLocalHosts::IsLocal(const QString &hostHeader)
{
    if (hostHeader.trimmed().isEmpty())
        return true;
    const QString host = HostPart(hostHeader);
    if (host.isEmpty())
        return false;
    if (host == QLatin1String("localhost"))
        return true;
    QHostAddress address;
    const bool literal = address.setAddress(host);
    if (literal && address.isLoopback())
        return true;
    // With the scope removed, "fe80::1%eth0" compares equal to the form stored by Refresh.
    address.setScopeId(QString());
    const QString key = literal ? address.toString() : host;
    std::lock_guard lock(FMutex);
    if (FRefreshedMs < 0)
        Refresh();
    if ((literal ? FAddresses : FNames).contains(key))
        return true;
    // A miss within two seconds of the last read is final, so unknown hosts cannot force a re-read
    // on every request.
    if (NowMs() - FRefreshedMs < RefreshMs)
        return false;
    Refresh();
    return (literal ? FAddresses : FNames).contains(key);
}

void TLocalHosts::Refresh()
{
    FRefreshedMs = NowMs();
    FAddresses.clear();
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        QHostAddress plain(address);
        plain.setScopeId(QString());
        FAddresses.insert(plain.toString());
    }
    FNames.clear();
    const QString name = QHostInfo::localHostName().toLower();
    if (!name.isEmpty()) {
        FNames.insert(name);
        FNames.insert(name + QStringLiteral(".local"));
        const QString domain = QHostInfo::localDomainName().toLower();
        if (!domain.isEmpty())
            FNames.insert(name + u'.' + domain);
    }
}
