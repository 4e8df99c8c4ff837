#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <atomic>
#include <mutex>

class TDB;

// The state of one source's synchronisation as its panel shows it: the switch, the last completed run,
// the status line, which button is shown, and the stop request. Lives on the user-interface thread
// (it also owns the settings of the switch and the last run); workers claim the source, read the
// switch and the stop request from any thread, and hand the changes of the panel over.
class TSourceSynchState : public QObject {
    Q_OBJECT
public:
    // name: the panel's name, the settings key of the switch ("LocalFilesSynch"); logName: the
    // source's name in log lines ("LocalFiles synchronization audios").
    TSourceSynchState(TDB &db, QString name, QString logName, bool switchDefault, QObject *parent = nullptr);

    const QString &Name() const { return FName; }
    const QString &LogName() const { return FLogName; }

    // --- user-interface thread ---
    // Reads the stored switch and applies it as a click of the check box.
    void Load();
    // The switch was set: stores it and, unless a run is in progress, recomputes the status.
    void SynchClick(bool on);
    // "Синхронизировать сейчас": asks the owner for a forced run.
    void StartNowClick() { emit StartRequested(); }
    void StopButtonClick();
    void SynchBegin();
    void StatusShow(const QString &message);
    // End-of-run bookkeeping: the stored date (when the run counts as complete) and the status.
    void SynchSuccess();
    void SynchEnd();

    QString Status() const { return FStatus; }
    bool StartNowVisible() const { return !FRunShown; }
    bool StopVisible() const { return FRunShown; }
    bool StopEnabled() const { return FStopEnabled; }

    // --- any thread ---
    bool Switch() const { return FSwitch.load(); }
    QDate LastCheck() const;
    // A run of this source is in progress (claimed by a worker).
    bool Running() const { return FClaimed.load(); }
    bool StopRequested() const { return FStop.load(); }
    // Atomic claim of the source by a worker: false when a run is in progress.
    bool TryClaim();
    // Gives a claim back that did not lead to a run (the source was not due).
    void ReleaseClaim() { FClaimed = false; }
    // Whether the run that ends now counts as complete (set before SynchSuccess).
    void SetSynchSuccessSave(bool save) { FSynchSuccessSave = save; }
    // A run is due: at or after the last run's day (midnight) plus 7 days.
    bool Due(const QDateTime &now) const;

signals:
    void Changed();
    void StartRequested();

private:
    QString NextRunText() const;
    void SetStatus(const QString &status);

    TDB &FDB;
    QString FName;
    QString FLogName;
    bool FSwitchDefault;
    std::atomic<bool> FSwitch{false};
    std::atomic<bool> FClaimed{false};
    std::atomic<bool> FStop{false};
    std::atomic<bool> FSynchSuccessSave{true};
    mutable std::mutex FMutex;
    QDate FLastCheck; // guarded by FMutex
    QString FStatus = QStringLiteral("Следующая синхронизация: Никогда");
    bool FRunShown = false;
    bool FStopEnabled = true;
};
