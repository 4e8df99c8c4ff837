#pragma once

#include <QSet>
#include <QString>
#include <mutex>

// Whether a request's Host names this computer: one of its addresses, "localhost", or its host name
// (bare, with ".local" or with its domain). A page of another site that got its name pointed at this
// computer (DNS rebinding) sends its own name and is refused.
class TLocalHosts {
public:
    // hostHeader: the Host header as sent, port included; an empty one (HTTP/1.0) passes.
    bool IsLocal(const QString &hostHeader);

    // The host part of a Host header or of an origin's authority, lower-cased, without port and brackets.
    static QString HostPart(const QString &authority);

private:
    void Refresh();

    std::mutex FMutex;
    QSet<QString> FNames;
    QSet<QString> FAddresses;
    qint64 FRefreshedMs = -1;
};
