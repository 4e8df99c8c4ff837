#pragma once

#include <QString>

class TDB;

// The user's service keys in the library's settings: one row per key, "ServiceKey." + the key's name
// (support/ServiceKeys.h), a missing or empty row meaning the build's value.

// The settings key of a service key.
QString ServiceKeySetting(const QString &name);
// Fills the keys store from the settings (at start). A key that cannot be read keeps the build's value;
// the failure is logged without the value.
void LoadServiceKeys(TDB &db);
// Stores the user's value (empty: back to the build's) and puts it in force at once. Raises the
// database's error when it cannot be stored; the keys store is then left as it was.
void SaveServiceKey(TDB &db, const QString &name, const QString &value);
