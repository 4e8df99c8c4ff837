#include "sync/SyncThread.h"

#include "support/Clock.h"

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
            if (FStop)
                break;
            Clock().Sleep(PauseMs);
        }
    });
}
