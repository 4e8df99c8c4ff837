#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a queued Qt signal, so the main window closes normally
// (geometry stored, "Close application" logged) instead of the process dying mid-write.
class TSignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit TSignalWatcher(QObject *parent = nullptr);
    ~TSignalWatcher() override;

signals:
    void TerminationRequested();

private:
    QSocketNotifier *FNotifier = nullptr;
};
