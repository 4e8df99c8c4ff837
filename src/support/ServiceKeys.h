#pragma once

#include <QString>
#include <QStringList>

// The keys, identifiers and secrets of the web services, by fixed name ("lastfm-key", "youtube-key",
// "vk-app-id", ...): the user's own value when one is set, else the one fixed when the program was built
// (empty: that service is not configured). A process-wide table, safe from any thread; the program fills
// it from the library's settings at start and the settings window changes it, so a new key is used by
// the next request without a restart. Values never go into the log.
QString ServiceKey(const QString &name);

// Sets the user's value of a key; an empty (or blank) value goes back to the build's. Raises EError for
// a name that is not in the table.
void SetServiceKey(const QString &name, const QString &value);
// The user's own value ("" when none is set) and the build's.
QString UserServiceKey(const QString &name);
QString BuildServiceKey(const QString &name);
// Every user value back to the build's (tests).
void ResetServiceKeys();

// One row of the table: its name, what the settings window calls it, and whether it is a secret (shown
// masked).
struct TServiceKeyInfo {
    const char *Name;
    const char *Label;
    bool Secret;
};
const QList<TServiceKeyInfo> &ServiceKeyTable();
QStringList ServiceKeyNames();
