#include "sync/DownloadQueue.h"

#include "storage/DB.h"
#include "support/Log.h"
#include "sync/DownloadQueueThread.h"


TDownloadQueue::TDownloadQueue(const TSyncContext &context) : FContext(context), FWorkers(context.Ui)
{
    FContext.Queue = this;
}

TDownloadQueue::~TDownloadQueue()
{
    FStopping = true;
    FWorkers.WaitIdle(-1);
}

void TDownloadQueue::Add(TDownloadQueueType type, const QString &value)
{
    TSqlQuery query = FContext.DB->Query("DownloadAdd");
    query.Bind(QStringLiteral("id_type"), static_cast<int>(type)).Bind(QStringLiteral("value"), value).Exec();
}

bool TDownloadQueue::Claim()
{
    bool expected = false;
    return FDownloadNow.compare_exchange_strong(expected, true);
}

void TDownloadQueue::Start()
{
    if (FStopping || !Claim())
        return;
    FWorkers.Start([this] {
        TDownloadQueueThread worker(*this);
        worker.Run();
    });
}

void TDownloadQueue::ClearDownloadNow()
{
    if (!FContext.HandBack([this] { FDownloadNow = false; }))
        FDownloadNow = false;
}

bool TDownloadQueue::WaitIdle(int timeoutMs)
{
    return FWorkers.WaitIdle(timeoutMs);
}
