#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <mutex>

class TDB;
class TSourceSynchState;

// The folders the local-files source scans: kept in the settings as comma text ("LocalFilesFolders"),
// stored at every change. Changed on the user-interface thread, and only while no run of the source
// is in progress; the running scan reads its own copy.
class TLocalFilesFolders : public QObject {
    Q_OBJECT
public:
    TLocalFilesFolders(TDB &db, const TSourceSynchState &state, QObject *parent = nullptr);

    // What every change answers while the source runs.
    static QString BusyMessage() { return QStringLiteral("Для продолжения необходимо остановить синхронизацию"); }
    // What editing a folder that no longer exists asks.
    static QString MissingFolderQuestion() { return QStringLiteral("Католог не существует. Удалить?"); }

    void Load();
    // Any thread.
    QStringList Folders() const;

    // False with BusyMessage while a run is in progress.
    bool CanChange(QString *message = nullptr) const;
    // Adds the folder unless the list holds it already (compared ignoring case). False when nothing changed.
    bool Add(const QString &path);
    bool Replace(int index, const QString &path);
    bool Remove(int index);

signals:
    void Changed();

private:
    void Store(const QStringList &folders);

    TDB &FDB;
    const TSourceSynchState &FState;
    mutable std::mutex FMutex;
    QStringList FFolders;
};
