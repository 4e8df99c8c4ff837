#pragma once

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class TSourceSynchState;

// The synchronisation panel of one source: its switch, the status line and the start and stop
// buttons. It only shows the state and forwards the clicks (TSourceSynchState holds the logic); the
// sources window places one per source.
class TSourcesSynch : public QWidget {
    Q_OBJECT
public:
    TSourcesSynch(TSourceSynchState &state, QWidget *parent = nullptr);

private:
    void Refresh();

    QPointer<TSourceSynchState> FState;
    QCheckBox *FSynch;
    QLabel *FStatus;
    QPushButton *FStartNow;
    QPushButton *FStopButton;
};
