/*
 * Reads and writes the user's service keys as settings rows named "ServiceKey." plus the key's
 * name, and copies each value into the keys store.
 */
#include "storage/ServiceKeysStore.h"

#include "storage/DB.h"
#include "support/Log.h"
#include "support/ServiceKeys.h"

QString ServiceKeySetting(const QString &name)
{
    return QStringLiteral("ServiceKey.") + name;
}

void LoadServiceKeys(TDB &db)
{
    for (const QString &name : ServiceKeyNames()) {
        try {
            SetServiceKey(name, db.GetSettingStr(ServiceKeySetting(name)));
        } catch (const std::exception &e) {
            WriteLog(ServiceKeySetting(name) + QStringLiteral(" error: ") + QString::fromUtf8(e.what()));
        }
    }
}

void SaveServiceKey(TDB &db, const QString &name, const QString &value)
{
    BuildServiceKey(name); // an unknown name raises before anything is written
    const QString trimmed = value.trimmed();
    // The row is written first, so if SetSetting raises, SetServiceKey is never reached.
    db.SetSetting(ServiceKeySetting(name), trimmed);
    SetServiceKey(name, trimmed);
}
