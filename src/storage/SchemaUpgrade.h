#pragma once

#include <QString>

// Shown by the application while an older database file is brought to the current revision.
class ISchemaUpgradeView {
public:
    virtual ~ISchemaUpgradeView() = default;
    virtual void ShowUpgrading() = 0;
    virtual void HideUpgrading() = 0;
};

// File moves of the upgrade; a test replaces them to make one fail.
class TSchemaUpgradeFiles {
public:
    virtual ~TSchemaUpgradeFiles() = default;
    // Copies over an existing target. On failure returns false and sets the system's text.
    virtual bool Copy(const QString &from, const QString &to, QString &error);
    // Never replaces an existing target. On failure returns false and sets the system's text.
    virtual bool Rename(const QString &from, const QString &to, QString &error);
};

inline constexpr int CurrentSchemaRevision = 6;

// Brings the database file to the current revision. An older file is copied to path + ".new", the copy is
// upgraded, the old file is moved to path + ".rev" + its revision and the copy takes its name; the old
// file is never written. Raises EError (messages as shown to the user) when the file is not usable.
void UpgradeSchema(const QString &databasePath, ISchemaUpgradeView *view = nullptr,
                   TSchemaUpgradeFiles *files = nullptr);

// Brings the library back when an upgrade was stopped between its two moves (the program killed, the
// machine off), before anything copies a blank library to the missing name: a complete upgraded
// path + ".new" takes the database name; otherwise the newest path + ".rev<N>" does, and the upgrade
// runs again from it. With neither, the blank library is copied in. Does nothing while the database
// file exists. Logs what it recovered.
void RecoverInterruptedUpgrade(const QString &databasePath, const QString &blankPath,
                               TSchemaUpgradeFiles *files = nullptr);

// The revision read by GetRev: -1 when the row is missing, empty or not a number.
int ReadSchemaRevision(const QString &databasePath);

// The statement texts of the upgrade (GetRev, Rev1 to Rev6).
QString SchemaUpgradeText(const char *name);
