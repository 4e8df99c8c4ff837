/*
 * Builds and owns the synchronisation machinery. The constructor fills the shared context with the
 * database, download queue, identification and tokens, creates a TSourceSynchState per source and
 * folder lists for the drives, and connects each state's StartRequested to a forced one-shot run.
 * Load reads the tokens first and then the states of signed-in accounts only. StartSyncThread
 * starts two periodic threads, one running RunPass over charts, discographies, concerts and remote
 * sources, the other RunLocalFilesPass. Every step goes through Step, which logs an exception and
 * lets the pass go on. The destructor requests stops, waits for the workers, then frees the parts.
 */
#include "sync/LibrarySync.h"

#include "storage/DB.h"
#include "storage/SettingsKeys.h"
#include "support/Log.h"
#include "sync/ConcertSync.h"
#include "sync/DiscographySync.h"
#include "sync/DropBoxSync.h"
#include "sync/GoogleDriveSync.h"
#include "sync/LastFMLibrarySync.h"
#include "sync/LocalFilesSync.h"
#include "sync/OneDriveSync.h"
#include "sync/ScanPlaces.h"
#include "sync/VKSync.h"

TLibrarySync::TLibrarySync(TDB &db, const TSyncContext &views, QObject *parent, const TLocalFilesWatchOptions &watch)
    : QObject(parent), FContext(views)
{
    // The context is completed in order: DB before the queue is built, Queue before the
    // identification, and Identification before the charts. Each later object is thus handed a
    // context that already holds the earlier ones.
    FContext.DB = &db;
    FQueue = std::make_unique<TDownloadQueue>(FContext);
    FContext.Queue = FQueue.get();
    FIdentification = new TArtistIdentification(FContext, this);
    FContext.Identification = FIdentification;
    FCharts = std::make_unique<TPopularCharts>(FContext);
    // The local files' state is built apart from the accounts' states, because its folder list at
    // the next line needs it and Load reads it whether or not any account is signed in.
    FLocalFilesSynch = new TSourceSynchState(db, QString::fromLatin1(SettingsKeys::LocalFilesSynch.Key),
                                             QStringLiteral("LocalFiles synchronization audios"),
                                             SettingsKeys::LocalFilesSynch.Default, this);
    FLocalFilesFolders = new TLocalFilesFolders(db, *FLocalFilesSynch, this);
    FContext.Tokens = &FTokens;
    // Each remote source's state gets its settings key, log name and default, and is parented to
    // this object, so Qt deletes it along with it.
    const auto state = [&](const auto &key, const char *logName) {
        return new TSourceSynchState(db, QString::fromLatin1(key.Key), QString::fromLatin1(logName), key.Default, this);
    };
    FLastFMSynchLib = state(SettingsKeys::LastFMSynchLib, "Last.fm synchronization library");
    FVKSynchAudios = state(SettingsKeys::VKSynchAudios, "VK synchronization audios");
    FOneDriveSynchAudios = state(SettingsKeys::OneDriveSynchAudios, "OneDrive synchronization audios");
    FGoogleDriveSynchAudios = state(SettingsKeys::GoogleDriveSynchAudios, "GoogleDrive synchronization audios");
    FDropBoxSynchAudios = state(SettingsKeys::DropBoxSynchAudios, "DropBox synchronization audios");
    // OneDrive and DropBox get {} for the IDs key; only Google Drive keeps folder IDs beside the
    // names, and both passes hand these on to its step.
    FOneDriveFolders = new TDriveFolders(db, *FOneDriveSynchAudios, QString::fromLatin1(SettingsKeys::OneDriveFolders.Key), {}, this);
    FGoogleDriveFolders = new TDriveFolders(db, *FGoogleDriveSynchAudios, QString::fromLatin1(SettingsKeys::GoogleDriveFolders.Key),
                                            QString::fromLatin1(SettingsKeys::GoogleDriveFoldersIDs.Key), this);
    FDropBoxFolders = new TDriveFolders(db, *FDropBoxSynchAudios, QString::fromLatin1(SettingsKeys::DropBoxFolders.Key), {}, this);
    FLocalFilesWatch = new TLocalFilesWatch(FContext, watch, this);
    // Editing the folder list also scans newly added folders as they begin to be watched; flipping
    // the switch only resets which folders are watched.
    connect(FLocalFilesFolders, &TLocalFilesFolders::Changed, this, [this] { UpdateLocalFilesWatch(true); });
    connect(FLocalFilesSynch, &TSourceSynchState::Changed, this, [this] { UpdateLocalFilesWatch(false); });
    FOneShots = std::make_unique<TWorkerThreads>(FContext.Ui);
    // Both threads call back into this object, which is why the destructor stops and drops them
    // before anything their passes use.
    FSyncThread = std::make_unique<TSyncThread>([this] { RunPass(); }, FContext.Ui);
    FLocalFilesThread = std::make_unique<TSyncThread>([this] { RunLocalFilesPass(); }, FContext.Ui);
    connect(FLocalFilesSynch, &TSourceSynchState::StartRequested, this, &TLibrarySync::StartLocalFilesNow);
    connect(FLastFMSynchLib, &TSourceSynchState::StartRequested, this, &TLibrarySync::StartLastFMNow);
    connect(FVKSynchAudios, &TSourceSynchState::StartRequested, this, &TLibrarySync::StartVKNow);
    connect(FOneDriveSynchAudios, &TSourceSynchState::StartRequested, this, &TLibrarySync::StartOneDriveNow);
    connect(FGoogleDriveSynchAudios, &TSourceSynchState::StartRequested, this, &TLibrarySync::StartGoogleDriveNow);
    connect(FDropBoxSynchAudios, &TSourceSynchState::StartRequested, this, &TLibrarySync::StartDropBoxNow);
}

TLibrarySync::~TLibrarySync()
{
    // All three stops are requested before the wait, so none of them starts new work while the
    // others are being waited for.
    FSyncThread->RequestStop();
    FLocalFilesThread->RequestStop();
    FIdentification->RequestStop();
    // The workers hand results to this thread: wait for them here, turning its events, before any of
    // what they use goes.
    WaitIdle(-1);
    // The threads go before the watch, identification, one-shot workers, charts and queue that
    // their passes use; the queue, which the others were built over, goes last.
    FSyncThread.reset();
    FLocalFilesThread.reset();
    delete FLocalFilesWatch;
    FLocalFilesWatch = nullptr;
    delete FIdentification;
    FIdentification = nullptr;
    FOneShots.reset();
    FCharts.reset();
    FQueue.reset();
}

void TLibrarySync::Load()
{
    TDB &db = *FContext.DB;
    // Each token is stored as access token, refresh token and user, with {} for the parts an
    // account does not keep; tokens are set before the loop below asks SignedIn.
    FTokens.Set(TAccount::LastFM, {db.GetSetting(SettingsKeys::LastFMSessionKey), {}, db.GetSetting(SettingsKeys::LastFMSessionName)});
    FTokens.Set(TAccount::VK, {db.GetSetting(SettingsKeys::VKAccessToken), {}, db.GetSetting(SettingsKeys::VKUserID)});
    FTokens.Set(TAccount::OneDrive, {db.GetSetting(SettingsKeys::OneDriveAccessToken), db.GetSetting(SettingsKeys::OneDriveRefreshToken), {}});
    FTokens.Set(TAccount::Google, {db.GetSetting(SettingsKeys::GoogleAccessToken), db.GetSetting(SettingsKeys::GoogleRefreshToken), {}});
    FTokens.Set(TAccount::DropBox, {db.GetSetting(SettingsKeys::DropBoxAccessToken), {}, {}});
    // An account's switch and folders count only while it is connected.
    const struct {
        TAccount Account;
        TSourceSynchState *State;
        TDriveFolders *Folders;
    } accounts[] = {{TAccount::LastFM, FLastFMSynchLib, nullptr},
                    {TAccount::VK, FVKSynchAudios, nullptr},
                    {TAccount::OneDrive, FOneDriveSynchAudios, FOneDriveFolders},
                    {TAccount::Google, FGoogleDriveSynchAudios, FGoogleDriveFolders},
                    {TAccount::DropBox, FDropBoxSynchAudios, FDropBoxFolders}};
    for (const auto &account : accounts) {
        // A signed-out account keeps the switch and folder values its constructor gave it.
        if (!FTokens.SignedIn(account.Account))
            continue;
        account.State->Load();
        if (account.Folders)
            account.Folders->Load();
    }
    // The local files need no account and are always loaded.
    FLocalFilesSynch->Load();
    FLocalFilesFolders->Load();
}

void TLibrarySync::StartSyncThread()
{
    FSyncThread->Start();
    FLocalFilesThread->Start();
    // Set only after the threads start. Until then UpdateLocalFilesWatch returns at once, so
    // Changed signals raised by Load start no watch.
    FWatching = true;
    UpdateLocalFilesWatch(false);
}

void TLibrarySync::UpdateLocalFilesWatch(bool rescanNew)
{
    // No watch exists before StartSyncThread. With the switch off, an empty folder list is handed
    // to the watch.
    if (!FWatching || !FLocalFilesWatch)
        return;
    QStringList folders;
    if (FLocalFilesSynch->Switch()) {
        folders = FLocalFilesFolders->Folders();
        // Whole disks, which a run with no folder chosen scans as well, are left to the runs.
        if (folders.isEmpty())
            folders = DefaultUserFolders();
    }
    FLocalFilesWatch->SetFolders(folders, rescanNew);
}

void TLibrarySync::Step(const char *name, const std::function<void()> &step)
{
    // A failing step leaves the others to run; the next pass tries it again.
    try {
        // Only std::exception is caught; anything else thrown leaves the pass.
        step();
    } catch (const std::exception &e) {
        WriteLog(QString::fromLatin1(name) + QStringLiteral(" error: ") + QString::fromUtf8(e.what()));
    }
}

void TLibrarySync::RunPass()
{
    // The steps run in this fixed order on one thread, so a slow chart round delays every source
    // after it in the same pass.
    Step("PopularAlbums", [this] { FCharts->RoundStep(TChartKind::Albums); });
    Step("PopularTracks", [this] { FCharts->RoundStep(TChartKind::Tracks); });
    Step("PopularArtists", [this] { FCharts->RoundStep(TChartKind::Artists); });
    Step("MusicBrainzSynch", [this] { TDiscographySync(FContext).Run(); });
    Step("BandsInTownSynch", [this] { TConcertSync(FContext).Run(); });
    // Scheduled runs pass forced as false; the Start…Now slots below pass true for the same step.
    Step("LastFMSynchLib", [this] { TLastFMLibrarySync::Step(FContext, *FLastFMSynchLib, false); });
    Step("VKSynchAudios", [this] { TVKSync::Step(FContext, *FVKSynchAudios, false); });
    Step("OneDriveSynchAudios", [this] { TOneDriveSync::Step(FContext, *FOneDriveSynchAudios, FOneDriveFolders->Folders(), false); });
    Step("GoogleDriveSynchAudios", [this] {
        TGoogleDriveSync::Step(FContext, *FGoogleDriveSynchAudios, FGoogleDriveFolders->Folders(), FGoogleDriveFolders->IDs(), false);
    });
    Step("DropBoxSynchAudios", [this] { TDropBoxSync::Step(FContext, *FDropBoxSynchAudios, FDropBoxFolders->Folders(), false); });
    // Artists left waiting by an outage or a refused search are tried again.
    FIdentification->Start();
}

void TLibrarySync::RunLocalFilesPass()
{
    // This pass runs on the local files' own thread; its failures are logged the same way.
    Step("LocalFilesSynch", [this] { TLocalFilesSync::Step(FContext, *FLocalFilesSynch, FLocalFilesFolders->Folders(), false); });
    // Folders that could not be watched (not there, the watch limit) are tried again.
    FLocalFilesWatch->Retry();
}

void TLibrarySync::StartLocalFilesNow()
{
    // Runs on a FOneShots thread with forced true, not on the periodic threads. The lambda
    // captures this, which is why the destructor waits for FOneShots before freeing anything.
    FOneShots->Start([this] { TLocalFilesSync::Step(FContext, *FLocalFilesSynch, FLocalFilesFolders->Folders(), true); });
}

void TLibrarySync::StartLastFMNow()
{
    FOneShots->Start([this] { TLastFMLibrarySync::Step(FContext, *FLastFMSynchLib, true); });
}

void TLibrarySync::StartVKNow()
{
    FOneShots->Start([this] { TVKSync::Step(FContext, *FVKSynchAudios, true); });
}

void TLibrarySync::StartOneDriveNow()
{
    FOneShots->Start([this] { TOneDriveSync::Step(FContext, *FOneDriveSynchAudios, FOneDriveFolders->Folders(), true); });
}

void TLibrarySync::StartGoogleDriveNow()
{
    FOneShots->Start([this] {
        TGoogleDriveSync::Step(FContext, *FGoogleDriveSynchAudios, FGoogleDriveFolders->Folders(), FGoogleDriveFolders->IDs(), true);
    });
}

void TLibrarySync::StartDropBoxNow()
{
    FOneShots->Start([this] { TDropBoxSync::Step(FContext, *FDropBoxSynchAudios, FDropBoxFolders->Folders(), true); });
}

// Short-circuits: the first part that is not idle within timeoutMs ends the wait with false, and
// the later parts are not waited for. Each part gets the full timeout, so the total can reach four
// times it; the destructor passes -1.
bool TLibrarySync::WaitIdle(int timeoutMs)
{
    return FOneShots->WaitIdle(timeoutMs) && FCharts->Workers().WaitIdle(timeoutMs) && FIdentification->WaitIdle(timeoutMs)
        && FQueue->WaitIdle(timeoutMs);
}
