#pragma once

#include <QLockFile>
#include <QObject>
#include <QStringList>
#include <memory>

class QLocalServer;

// One running instance per data folder. The first instance holds a lock file in the data folder and,
// once its main window exists, listens on a local socket; a later instance asks it to restore its
// window (and hands it its file arguments) and exits.
class TSingleInstance : public QObject {
    Q_OBJECT
public:
    explicit TSingleInstance(const QString &dataFolder, QObject *parent = nullptr);
    ~TSingleInstance() override;

    // Atomically claims the data folder. False when another live process holds it.
    bool Claim();
    // Why Claim failed: true when another live process holds the lock, false when the lock file could
    // not be made at all (an unwritable data folder); then ClaimError says why.
    bool HeldByAnother() const;
    QString ClaimError() const;
    // Starts answering later instances; called when the main window exists.
    bool Listen();
    bool IsListening() const;

    enum class TNotifyResult { Restored, Starting };
    // Run by a later instance: asks the running one to restore its window. Starting means the first
    // instance is still creating its windows and nothing was sent.
    TNotifyResult NotifyRunning(const QStringList &arguments = {}) const;

    QString ServerName() const { return FServerName; }
    static QString ServerNameFor(const QString &dataFolder);

signals:
    void RestoreRequested(const QStringList &arguments);

private:
    void ReadRequest();

    QString FDataFolder;
    QString FServerName;
    QLockFile FLock;
    QLocalServer *FServer = nullptr;
};
