#include "sync/LibrarySync.h"

#include "storage/SettingsKeys.h"
#include "support/Log.h"
#include "sync/ConcertSync.h"
#include "sync/DiscographySync.h"
#include "sync/LocalFilesSync.h"

TLibrarySync::TLibrarySync(TDB &db, const TSyncContext &views, QObject *parent) : QObject(parent), FContext(views)
{
    FContext.DB = &db;
    FQueue = std::make_unique<TDownloadQueue>(FContext);
    FContext.Queue = FQueue.get();
    FCharts = std::make_unique<TPopularCharts>(FContext);
    FLocalFilesSynch = new TSourceSynchState(db, QString::fromLatin1(SettingsKeys::LocalFilesSynch.Key),
                                             QStringLiteral("LocalFiles synchronization audios"),
                                             SettingsKeys::LocalFilesSynch.Default, this);
    FLocalFilesFolders = new TLocalFilesFolders(db, *FLocalFilesSynch, this);
    FOneShots = std::make_unique<TWorkerThreads>(FContext.Ui);
    FSyncThread = std::make_unique<TSyncThread>([this] { RunPass(); }, FContext.Ui);
    connect(FLocalFilesSynch, &TSourceSynchState::StartRequested, this, &TLibrarySync::StartLocalFilesNow);
}

TLibrarySync::~TLibrarySync()
{
    FSyncThread->RequestStop();
    // The workers hand results to this thread: wait for them here, turning its events, before any of
    // what they use goes.
    WaitIdle(-1);
    FSyncThread.reset();
    FOneShots.reset();
    FCharts.reset();
    FQueue.reset();
}

void TLibrarySync::Load()
{
    FLocalFilesSynch->Load();
    FLocalFilesFolders->Load();
}

void TLibrarySync::StartSyncThread()
{
    FSyncThread->Start();
}

void TLibrarySync::Step(const char *name, const std::function<void()> &step)
{
    // A failing step leaves the others to run; the next pass tries it again.
    try {
        step();
    } catch (const std::exception &e) {
        WriteLog(QString::fromLatin1(name) + QStringLiteral(" error: ") + QString::fromUtf8(e.what()));
    }
}

void TLibrarySync::RunPass()
{
    Step("PopularAlbums", [this] { FCharts->RoundStep(TChartKind::Albums); });
    Step("PopularTracks", [this] { FCharts->RoundStep(TChartKind::Tracks); });
    Step("PopularArtists", [this] { FCharts->RoundStep(TChartKind::Artists); });
    Step("MusicBrainzSynch", [this] { TDiscographySync(FContext).Run(); });
    Step("BandsInTownSynch", [this] { TConcertSync(FContext).Run(); });
    // The Last.fm library, VK and cloud drive sources join here, before the local files.
    Step("LocalFilesSynch", [this] {
        TLocalFilesSync::Step(FContext, *FLocalFilesSynch, FLocalFilesFolders->Folders(), false);
    });
}

void TLibrarySync::StartLocalFilesNow()
{
    FOneShots->Start([this] { TLocalFilesSync::Step(FContext, *FLocalFilesSynch, FLocalFilesFolders->Folders(), true); });
}

bool TLibrarySync::WaitIdle(int timeoutMs)
{
    return FOneShots->WaitIdle(timeoutMs) && FCharts->Workers().WaitIdle(timeoutMs) && FQueue->WaitIdle(timeoutMs);
}
