/*
 * Helpers on the context whose targets may be null: each does nothing, or hands back nothing, when
 * its pointer is null.
 */
#include "sync/SyncContext.h"

#include "support/UiHandBack.h"
#include "sync/ArtistIdentification.h"
#include "sync/DownloadQueue.h"

bool TSyncContext::HandBack(const std::function<void()> &fn) const
{
    return ::HandBack(Ui.data(), fn);
}

void TSyncContext::StartDownloads() const
{
    if (Queue)
        Queue->Start();
}

void TSyncContext::StartIdentification() const
{
    if (Identification)
        Identification->Start();
}

TLastFM TSyncContext::NewLastFM() const
{
    // A context without its own key builds a default TLastFM.
    return LastFMApiKey.isEmpty() ? TLastFM() : TLastFM(LastFMApiKey, LastFMSecret);
}
