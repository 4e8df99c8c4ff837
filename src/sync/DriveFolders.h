#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <mutex>

class TDB;
class TSourceSynchState;

// The folders chosen on a cloud drive, kept in the settings as comma text under the list's name
// ("OneDriveFolders"). Google Drive also keeps, in the same order, the identifier path of each folder
// ("root\<id>\<id>", under "GoogleDriveFoldersIDs"). Changed on the user-interface thread, and only
// while no run of the source is in progress; a running walk reads its own copy.
class TDriveFolders : public QObject {
    Q_OBJECT
public:
    // idsKey: empty for drives that have no identifier paths.
    TDriveFolders(TDB &db, const TSourceSynchState &state, QString key, QString idsKey = {}, QObject *parent = nullptr);

    const QString &Name() const { return FKey; }
    bool HasIDs() const { return !FIdsKey.isEmpty(); }

    void Load();
    // Any thread.
    QStringList Folders() const;
    QStringList IDs() const;

    // False with the busy message while a run is in progress.
    bool CanChange(QString *message = nullptr) const;
    // Adds unless already listed (paths compared exactly; Google: by identifier path).
    bool Add(const QString &path, const QString &id = {});
    bool Replace(int index, const QString &path, const QString &id = {});
    bool Remove(int index);
    // Sign-out: both lists emptied and stored.
    void Clear();

signals:
    void Changed();

private:
    void Store(const QStringList &folders, const QStringList &ids);

    TDB &FDB;
    const TSourceSynchState &FState;
    QString FKey;
    QString FIdsKey;
    mutable std::mutex FMutex;
    QStringList FFolders;
    QStringList FIDs;
};
