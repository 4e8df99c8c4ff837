/*
 * Keeps a fixed table of service key names, each with a label, a secret flag and a value compiled
 * into the build. Beside it is a mutex-guarded map of the values the user set. Every lookup first
 * checks the name against the table with Find, so an unknown name raises EError before the map is
 * touched. ServiceKey then prefers a non-empty user value over the build's. The table's order is
 * the order ServiceKeyTable and ServiceKeyNames return.
 */
#include "support/ServiceKeys.h"

#include "support/BuildConfig.h"
#include "support/Errors.h"

#include <QHash>
#include <mutex>

namespace {

struct TBuildKey {
    TServiceKeyInfo Info;
    const char *Default;
};

// The build's values come from CMake cache variables (BuildConfig.h); BandsInTown's application id has
// always been the program's name.
const TBuildKey BuildKeys[] = {
    {{"lastfm-key", "Last.fm: ключ API", false}, TUNELARK_LASTFM_API_KEY},
    {{"lastfm-secret", "Last.fm: секрет", true}, TUNELARK_LASTFM_SECRET},
    {{"youtube-key", "YouTube Data API: ключ", false}, TUNELARK_YOUTUBE_API_KEY},
    {{"google-maps-key", "Google Maps: ключ", false}, TUNELARK_GOOGLE_MAPS_KEY},
    {{"bandsintown-app-id", "BandsInTown: идентификатор приложения", false}, TUNELARK_BANDSINTOWN_APP_ID},
    {{"soundcloud-client-id", "SoundCloud: client id", false}, TUNELARK_SOUNDCLOUD_CLIENT_ID},
    {{"amazon-access-key", "Amazon: ключ доступа", false}, TUNELARK_AMAZON_ACCESS_KEY},
    {{"amazon-secret", "Amazon: секретный ключ", true}, TUNELARK_AMAZON_SECRET},
    {{"amazon-tag", "Amazon: тег партнёра", false}, TUNELARK_AMAZON_TAG},
    {{"vk-app-id", "VK: идентификатор приложения", false}, TUNELARK_VK_APP_ID},
    {{"onedrive-client-id", "OneDrive: client id", false}, TUNELARK_ONEDRIVE_CLIENT_ID},
    {{"onedrive-secret", "OneDrive: секрет", true}, TUNELARK_ONEDRIVE_SECRET},
    {{"google-client-id", "Google Drive: client id", false}, TUNELARK_GOOGLE_CLIENT_ID},
    {{"google-secret", "Google Drive: секрет", true}, TUNELARK_GOOGLE_SECRET},
    {{"dropbox-key", "DropBox: ключ приложения", false}, TUNELARK_DROPBOX_KEY},
    {{"dropbox-secret", "DropBox: секрет приложения", true}, TUNELARK_DROPBOX_SECRET},
};

// Guards gUser only; BuildKeys is constant and read without it.
std::mutex gMutex;
// Holds only trimmed, non-empty values, keyed by table name; a missing entry means the build's
// value applies.
QHash<QString, QString> gUser;

const TBuildKey &Find(const QString &name)
{
    for (const TBuildKey &key : BuildKeys) {
        if (name == QLatin1String(key.Info.Name))
            return key;
    }
    // Raised for any name outside BuildKeys, so a misspelt name fails at once rather than reading
    // as an empty key.
    throw EError(QStringLiteral("Unknown service key \"") + name + QStringLiteral("\"."));
}

} // namespace

QString ServiceKey(const QString &name)
{
    const TBuildKey &key = Find(name);
    std::lock_guard lock(gMutex);
    const QString user = gUser.value(name);
    // An empty user value is never stored, so isEmpty here means none was set; an empty build
    // value then yields an empty key.
    return user.isEmpty() ? QString::fromUtf8(key.Default) : user;
}

void SetServiceKey(const QString &name, const QString &value)
{
    // Called only for its check: an unknown name raises before anything is stored.
    Find(name);
    // A pasted key often carries a blank or a line end with it.
    const QString trimmed = value.trimmed();
    std::lock_guard lock(gMutex);
    if (trimmed.isEmpty())
        gUser.remove(name);
    else
        gUser.insert(name, trimmed);
}

QString UserServiceKey(const QString &name)
{
    Find(name);
    std::lock_guard lock(gMutex);
    return gUser.value(name);
}

QString BuildServiceKey(const QString &name)
{
    return QString::fromUtf8(Find(name).Default);
}

void ResetServiceKeys()
{
    std::lock_guard lock(gMutex);
    gUser.clear();
}

const QList<TServiceKeyInfo> &ServiceKeyTable()
{
    // Built once on first call and kept for the process, so the returned reference stays valid.
    static const QList<TServiceKeyInfo> table = [] {
        QList<TServiceKeyInfo> rows;
        for (const TBuildKey &key : BuildKeys)
            rows.append(key.Info);
        return rows;
    }();
    return table;
}

QStringList ServiceKeyNames()
{
    QStringList names;
    for (const TBuildKey &key : BuildKeys)
        names << QLatin1String(key.Info.Name);
    return names;
}
