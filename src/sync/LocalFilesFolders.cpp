/*
 * Holds the folder list in memory under a mutex and mirrors it into the settings. Load reads the
 * comma text in. Add, Replace and Remove each work on a copy, check CanChange and their arguments,
 * then write the whole new list through Store. Every load or store emits Changed once the list is
 * replaced.
 */
#include "sync/LocalFilesFolders.h"

#include "storage/DB.h"
#include "storage/SettingsKeys.h"
#include "support/CommaText.h"
#include "sync/SourceSynchState.h"

TLocalFilesFolders::TLocalFilesFolders(TDB &db, const TSourceSynchState &state, QObject *parent)
    : QObject(parent), FDB(db), FState(state)
{
}

void TLocalFilesFolders::Load()
{
    // Parsed before the lock is taken, so the mutex only guards the swap of the list.
    const QStringList folders = FromCommaText(FDB.GetSetting(SettingsKeys::LocalFilesFolders));
    {
        std::lock_guard lock(FMutex);
        FFolders = folders;
    }
    emit Changed();
}

QStringList TLocalFilesFolders::Folders() const
{
    std::lock_guard lock(FMutex);
    return FFolders;
}

bool TLocalFilesFolders::CanChange(QString *message) const
{
    if (!FState.Running())
        return true;
    if (message)
        *message = BusyMessage();
    return false;
}

void TLocalFilesFolders::Store(const QStringList &folders)
{
    FDB.SetSetting(QString::fromLatin1(SettingsKeys::LocalFilesFolders.Key), ToCommaText(folders));
    {
        std::lock_guard lock(FMutex);
        FFolders = folders;
    }
    emit Changed();
}

bool TLocalFilesFolders::Add(const QString &path)
{
    if (!CanChange() || path.isEmpty())
        return false;
    // Works on a copy from Folders, so the stored list changes only when Store writes the edited
    // whole.
    QStringList folders = Folders();
    for (const QString &folder : folders) {
        // Case is ignored: with "/Music" held, adding "/music" returns false and stores nothing.
        if (folder.compare(path, Qt::CaseInsensitive) == 0)
            return false;
    }
    folders.append(path);
    Store(folders);
    return true;
}

bool TLocalFilesFolders::Replace(int index, const QString &path)
{
    QStringList folders = Folders();
    if (!CanChange() || index < 0 || index >= folders.size() || path.isEmpty())
        return false;
    folders[index] = path;
    Store(folders);
    return true;
}

bool TLocalFilesFolders::Remove(int index)
{
    QStringList folders = Folders();
    if (!CanChange() || index < 0 || index >= folders.size())
        return false;
    folders.removeAt(index);
    Store(folders);
    return true;
}
