#pragma once

#include "system/UpdateService.h"
#include "system/YouTubeDLUpdate.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

class TBackgroundJob;
class TDB;

// The update check: first the youtube-dl tool, then the backend's latest build, whose package is
// downloaded into the download folder and opened through the desktop with one button. The update
// window shows this state; the timer runs a check when the last completed one is a week old. One
// check at a time; the work runs on a worker and every change comes back to the user-interface thread.
class TAppUpdate : public QObject {
    Q_OBJECT
public:
    static constexpr int FirstTickMs = 10000;
    static constexpr int TickMs = 3600000;
    static constexpr int CheckEveryDays = 7;

    struct TConfig {
        int InstalledBuild = 0;
        QString DownloadFolder;   // where packages are kept
        QString YouTubeDL;        // empty: the configured tool
        QStringList SystemPrefixes = TYouTubeDLUpdate::DefaultSystemPrefixes();
        int FirstTickMs = TAppUpdate::FirstTickMs;
        int TickMs = TAppUpdate::TickMs;
    };
    // This build, the XDG download folder (a temporary folder when there is none).
    static TConfig DefaultConfig();
    static int InstalledBuild();

    explicit TAppUpdate(TDB *db, TConfig config = DefaultConfig(), QObject *parent = nullptr);
    ~TAppUpdate() override;

    // Starts the timer: the first tick after FirstTickMs, then every TickMs.
    void StartTimer();
    // A tick: a check when the last completed one is CheckEveryDays old (or never happened).
    void TimerTick();
    // Starts a check unless one runs.
    void StartCheck();

    bool Running() const { return FRunning; }
    QString StatusText() const { return FStatus; }
    int Progress() const { return FProgress; }
    bool Marquee() const { return FMarquee; }
    QString Changes() const { return FChanges; }
    bool ChangesVisible() const { return FChangesVisible; }
    bool UpdateEnabled() const { return FUpdateEnabled; }
    QString PackagePath() const { return FPackagePath; }
    QString YouTubeDLText() const { return FYouTubeDLText; }
    const TConfig &Config() const { return FConfig; }

    // "Обновить": hands the package to the desktop. False when none is ready or the desktop refused.
    bool OpenPackage();
    // How the desktop opens the package (tests replace it).
    void SetOpener(std::function<bool(const QUrl &)> opener) { FOpener = std::move(opener); }

signals:
    void Changed();
    // The tray balloon of the main window.
    void Balloon(const QString &text);

private:
    void YouTubeDLDone(const TYouTubeDLUpdateResult &result);
    void ShowProgress(qint64 expected, qint64 received);
    void NoUpdates();
    void Ready(const QString &path);
    void Failed(const QString &message);
    void StoreLastCheck();

    TDB *FDB;
    TConfig FConfig;
    QTimer FTimer;
    std::unique_ptr<TBackgroundJob> FJob;
    std::function<bool(const QUrl &)> FOpener;
    bool FRunning = false;
    QString FStatus;
    int FProgress = 0;
    bool FMarquee = false;
    QString FChanges;
    bool FChangesVisible = false;
    bool FUpdateEnabled = false;
    QString FPackagePath;
    QString FYouTubeDLText;
};
