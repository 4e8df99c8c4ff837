#include "sync/SyncThread.h"

#include "support/Clock.h"

#include <algorithm>

TSyncThread::TSyncThread(std::function<void()> pass, QObject *ui) : FPass(std::move(pass)), FThread(ui)
{
}

TSyncThread::~TSyncThread()
{
    FStop = true;
    FThread.WaitIdle(-1);
}

void TSyncThread::Start()
{
    if (FStarted.exchange(true))
        return;
    FThread.Start([this] {
        while (!FStop) {
            FPass();
            ++FPasses;
            // In slices, so that an owner that goes away is not kept waiting for the hour.
            for (qint64 slept = 0; slept < PauseMs && !FStop; slept += PauseSliceMs)
                Clock().Sleep(std::min(PauseSliceMs, PauseMs - slept));
        }
    });
}
