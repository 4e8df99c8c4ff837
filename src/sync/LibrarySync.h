#pragma once

#include "services/AccountTokens.h"
#include "sync/ArtistIdentification.h"
#include "sync/DownloadQueue.h"
#include "sync/DriveFolders.h"
#include "sync/LocalFilesFolders.h"
#include "sync/LocalFilesWatch.h"
#include "sync/PopularCharts.h"
#include "sync/SourceSynchState.h"
#include "sync/SyncContext.h"
#include "sync/SyncThread.h"
#include "sync/WorkerThreads.h"

#include <QObject>
#include <memory>

class TDB;

// Everything that keeps the library up to date, as the main window owns it: the download queue, the
// identification of new artists, the charts, the state of each source's synchronisation with its
// settings, the master thread, the local files' own thread and the one-shot runs the user starts. Lives
// on the user-interface thread.
class TLibrarySync : public QObject {
    Q_OBJECT
public:
    // views: the views to report to (its DB and Queue are filled in here); watch: the folder watch's
    // settings (tests lower its limit).
    TLibrarySync(TDB &db, const TSyncContext &views, QObject *parent = nullptr, const TLocalFilesWatchOptions &watch = {});
    // Stops the master thread at its next step and waits for every worker. The program itself never
    // gets here with workers running: they end with the process.
    ~TLibrarySync() override;

    // Reads the sources' switches and folder lists from the settings (before the master thread starts).
    void Load();
    // Starts the master thread and the local files' thread (once): a pass of each right away, then hourly.
    void StartSyncThread();
    // One pass of the master thread's steps: the three charts, discographies, concerts, the remote
    // sources; then the identification of the artists still waiting for it resumes.
    void RunPass();
    // One pass of the local files (their own thread, so that no web service they do not use, such as a
    // stalled chart server, holds them up).
    void RunLocalFilesPass();
    // "Синхронизировать сейчас" of the local files: a forced run on a new thread.
    void StartLocalFilesNow();
    // The same for the remote sources.
    void StartLastFMNow();
    void StartVKNow();
    void StartOneDriveNow();
    void StartGoogleDriveNow();
    void StartDropBoxNow();
    // Waits for the one-shot runs, the chart workers and the download worker (not the master thread).
    bool WaitIdle(int timeoutMs);

    const TSyncContext &Context() const { return FContext; }
    TDownloadQueue &Queue() { return *FQueue; }
    TPopularCharts &Charts() { return *FCharts; }
    TSourceSynchState &LocalFilesSynch() { return *FLocalFilesSynch; }
    TLocalFilesFolders &LocalFilesFolders() { return *FLocalFilesFolders; }
    // The watch of the local files' folders while the source is switched on (from StartSyncThread on):
    // the chosen folders, or the user's own places when none is chosen.
    TLocalFilesWatch &LocalFilesWatch() { return *FLocalFilesWatch; }
    TSyncThread &SyncThread() { return *FSyncThread; }
    TSyncThread &LocalFilesThread() { return *FLocalFilesThread; }
    // The identification of artists imported by their tags: its progress ("Определено 120 из 500
    // исполнителей") and its per-artist results for the views.
    TArtistIdentification &Identification() { return *FIdentification; }
    // The accounts' tokens, read from the settings by Load.
    TAccountTokens &Tokens() { return FTokens; }
    TSourceSynchState &LastFMSynchLib() { return *FLastFMSynchLib; }
    TSourceSynchState &VKSynchAudios() { return *FVKSynchAudios; }
    TSourceSynchState &OneDriveSynchAudios() { return *FOneDriveSynchAudios; }
    TSourceSynchState &GoogleDriveSynchAudios() { return *FGoogleDriveSynchAudios; }
    TSourceSynchState &DropBoxSynchAudios() { return *FDropBoxSynchAudios; }
    TDriveFolders &OneDriveFolders() { return *FOneDriveFolders; }
    TDriveFolders &GoogleDriveFolders() { return *FGoogleDriveFolders; }
    TDriveFolders &DropBoxFolders() { return *FDropBoxFolders; }

private:
    void Step(const char *name, const std::function<void()> &step);
    // rescanNew: a folder the user just added is scanned as it begins to be watched.
    void UpdateLocalFilesWatch(bool rescanNew);

    TSyncContext FContext;
    std::unique_ptr<TDownloadQueue> FQueue;
    TArtistIdentification *FIdentification;
    std::unique_ptr<TPopularCharts> FCharts;
    TAccountTokens FTokens;
    TSourceSynchState *FLocalFilesSynch;
    TSourceSynchState *FLastFMSynchLib;
    TSourceSynchState *FVKSynchAudios;
    TSourceSynchState *FOneDriveSynchAudios;
    TSourceSynchState *FGoogleDriveSynchAudios;
    TSourceSynchState *FDropBoxSynchAudios;
    TDriveFolders *FOneDriveFolders;
    TDriveFolders *FGoogleDriveFolders;
    TDriveFolders *FDropBoxFolders;
    TLocalFilesFolders *FLocalFilesFolders;
    TLocalFilesWatch *FLocalFilesWatch;
    bool FWatching = false;
    std::unique_ptr<TWorkerThreads> FOneShots;
    std::unique_ptr<TSyncThread> FSyncThread;
    std::unique_ptr<TSyncThread> FLocalFilesThread;
};
