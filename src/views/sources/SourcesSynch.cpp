/*
 * Shows one source's synchronisation state and forwards the clicks on its switch and buttons to
 * TSourceSynchState. The state's Changed signal drives Refresh, which copies the switch, status
 * and button visibility back into the widgets. The QPointer makes the handlers and Refresh do
 * nothing once the state object is gone.
 */
#include "views/sources/SourcesSynch.h"

#include "sync/SourceSynchState.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TSourcesSynch::TSourcesSynch(TSourceSynchState &state, QWidget *parent) : QWidget(parent), FState(&state)
{
    setObjectName(state.Name());
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Cинхронизация"), this); // the first letter is a Latin C
    title->setObjectName(QStringLiteral("Title"));
    layout->addWidget(title);
    FSynch = new QCheckBox(QStringLiteral("Включить"), this);
    FSynch->setObjectName(QStringLiteral("Synch"));
    layout->addWidget(FSynch);
    FStatus = new QLabel(this);
    FStatus->setObjectName(QStringLiteral("Status"));
    layout->addWidget(FStatus);
    auto *buttons = new QHBoxLayout();
    FStartNow = new QPushButton(QStringLiteral("Синхронизировать сейчас"), this);
    FStartNow->setObjectName(QStringLiteral("StartNow"));
    FStopButton = new QPushButton(QStringLiteral("Остановить синхронизацию"), this);
    FStopButton->setObjectName(QStringLiteral("StopButton"));
    buttons->addWidget(FStartNow);
    buttons->addWidget(FStopButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);

    // Listens to clicked and not toggled, because Refresh's setChecked does not emit clicked and
    // so cannot echo back into SynchClick.
    connect(FSynch, &QCheckBox::clicked, this, [this](bool on) {
        if (FState)
            FState->SynchClick(on);
    });
    connect(FStartNow, &QPushButton::clicked, this, [this] {
        if (FState)
            FState->StartNowClick();
    });
    connect(FStopButton, &QPushButton::clicked, this, [this] {
        if (FState)
            FState->StopButtonClick();
    });
    // Refresh is connected, then run once so the widgets match the state before the first change
    // arrives.
    connect(&state, &TSourceSynchState::Changed, this, &TSourcesSynch::Refresh);
    Refresh();
}

void TSourcesSynch::Refresh()
{
    if (!FState)
        return;
    FSynch->setChecked(FState->Switch());
    FStatus->setText(FState->Status());
    FStartNow->setVisible(FState->StartNowVisible());
    FStopButton->setVisible(FState->StopVisible());
    // The stop button can be visible but disabled, for example while a stop is already under way.
    FStopButton->setEnabled(FState->StopEnabled());
}
