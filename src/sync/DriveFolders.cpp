/*
 * Keeps a cloud drive's chosen folders in memory and in the settings as comma text. When the drive
 * has an identifier key, it also keeps a list of identifier paths in the same order. Load and
 * Store read or write the settings, then swap both in-memory lists under one lock and emit
 * Changed. Add, Replace and Remove copy the lists, check CanChange, edit the copies and pass them
 * to Store. A reader on another thread therefore gets either the old pair or the new pair.
 */
#include "sync/DriveFolders.h"

#include "storage/DB.h"
#include "support/CommaText.h"
#include "sync/LocalFilesFolders.h"
#include "sync/SourceSynchState.h"

TDriveFolders::TDriveFolders(TDB &db, const TSourceSynchState &state, QString key, QString idsKey, QObject *parent)
    : QObject(parent), FDB(db), FState(state), FKey(std::move(key)), FIdsKey(std::move(idsKey))
{
}

void TDriveFolders::Load()
{
    const QStringList folders = FromCommaText(FDB.GetSettingStr(FKey));
    // Without an identifier key the identifier list stays empty, so IDs() returns nothing for such
    // a drive.
    const QStringList ids = HasIDs() ? FromCommaText(FDB.GetSettingStr(FIdsKey)) : QStringList();
    {
        std::lock_guard lock(FMutex);
        FFolders = folders;
        FIDs = ids;
    }
    emit Changed();
}

QStringList TDriveFolders::Folders() const
{
    std::lock_guard lock(FMutex);
    return FFolders;
}

QStringList TDriveFolders::IDs() const
{
    std::lock_guard lock(FMutex);
    return FIDs;
}

bool TDriveFolders::CanChange(QString *message) const
{
    // Changes are refused only while the source's run reports itself running.
    if (!FState.Running())
        return true;
    if (message)
        *message = TLocalFilesFolders::BusyMessage();
    return false;
}

void TDriveFolders::Store(const QStringList &folders, const QStringList &ids)
{
    // Both settings are written before the in-memory copies change, so Changed is emitted only
    // after the stored text matches.
    FDB.SetSetting(FKey, ToCommaText(folders));
    if (HasIDs())
        FDB.SetSetting(FIdsKey, ToCommaText(ids));
    {
        std::lock_guard lock(FMutex);
        FFolders = folders;
        FIDs = ids;
    }
    emit Changed();
}

bool TDriveFolders::Add(const QString &path, const QString &id)
{
    if (!CanChange() || path.isEmpty())
        return false;
    QStringList folders = Folders();
    QStringList ids = IDs();
    // A Google folder counts as a duplicate by its identifier path, so the same name under two
    // parents is allowed; other drives compare the path text exactly.
    if (HasIDs() ? ids.contains(id) : folders.contains(path))
        return false;
    folders.append(path);
    if (HasIDs())
        ids.append(id);
    Store(folders, ids);
    return true;
}

bool TDriveFolders::Replace(int index, const QString &path, const QString &id)
{
    QStringList folders = Folders();
    QStringList ids = IDs();
    if (!CanChange() || index < 0 || index >= folders.size() || path.isEmpty())
        return false;
    folders[index] = path;
    if (HasIDs()) {
        // The identifier list may be shorter than the folder list. With 3 folders and 1
        // identifier, replacing index 2 appends two empty strings and then sets ids[2].
        while (ids.size() <= index)
            ids.append(QString());
        ids[index] = id;
    }
    Store(folders, ids);
    return true;
}

bool TDriveFolders::Remove(int index)
{
    QStringList folders = Folders();
    QStringList ids = IDs();
    if (!CanChange() || index < 0 || index >= folders.size())
        return false;
    folders.removeAt(index);
    // An identifier is removed only when one exists at that index; a shorter list is left as it
    // is.
    if (index < ids.size())
        ids.removeAt(index);
    Store(folders, ids);
    return true;
}

void TDriveFolders::Clear()
{
    // Clear does not ask CanChange, so it empties and stores both lists even during a run.
    Store({}, {});
}
