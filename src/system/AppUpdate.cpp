/*
 * Drives the periodic update check from the user-interface thread. A timer tick reads the stored
 * last-check date and decides whether to start a check. StartCheck launches one background job
 * that updates youtube-dl, asks the update service for the latest build and downloads its package
 * when it is not already on disk. Each result goes back through the job token to YouTubeDLDone,
 * ShowProgress, NoUpdates, Ready or Failed, which set the status fields and emit Changed. FRunning
 * blocks overlapping checks and is cleared only by NoUpdates, Ready or Failed; only the first two
 * store the date.
 */
#include "system/AppUpdate.h"

#include "storage/DB.h"
#include "support/BackgroundJob.h"
#include "support/Clock.h"
#include "support/Errors.h"
#include "support/Log.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cmath>

int TAppUpdate::InstalledBuild()
{
    return TUNELARK_BUILD_NUMBER;
}

TAppUpdate::TConfig TAppUpdate::DefaultConfig()
{
    TConfig config;
    config.InstalledBuild = InstalledBuild();
    config.DownloadFolder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (config.DownloadFolder.isEmpty())
        config.DownloadFolder = QDir::tempPath();
    return config;
}

TAppUpdate::TAppUpdate(TDB *db, TConfig config, QObject *parent) : QObject(parent), FDB(db), FConfig(std::move(config))
{
    // This is the default opener; SetOpener replaces it.
    FOpener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    connect(&FTimer, &QTimer::timeout, this, &TAppUpdate::TimerTick);
}

TAppUpdate::~TAppUpdate() = default;

void TAppUpdate::StartTimer()
{
    FTimer.start(FConfig.FirstTickMs);
}

void TAppUpdate::TimerTick()
{
    // The first tick fires after FirstTickMs, and setting the interval here makes every later tick
    // come TickMs apart.
    FTimer.setInterval(FConfig.TickMs);
    const QString text = FDB->GetSetting(SettingsKeys::UpdateLastCheck);
    // With CheckEveryDays at 7, a check stored seven or more days before today starts a new one,
    // while one stored six days ago does not.
    const QDate last = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // A date that cannot be read is no reason to stop checking.
    if (!last.isValid() || Clock().Now().date().addDays(-CheckEveryDays) >= last)
        StartCheck();
}

void TAppUpdate::StartCheck()
{
    // A tick or a manual request that arrives while a job runs is ignored.
    if (FRunning)
        return;
    FRunning = true;
    FUpdateEnabled = false;
    FChangesVisible = false;
    FStatus = QStringLiteral("Обновления youtube-dl.exe...");
    FMarquee = true;
    WriteLog(QStringLiteral("Update youtube-dl.exe..."));
    emit Changed();

    // The job works on its own copy of the config, so the worker thread never reads FConfig.
    const TConfig config = FConfig;
    FJob = std::make_unique<TBackgroundJob>([this, config](TJobToken &token) {
        const TYouTubeDLUpdateResult tool = TYouTubeDLUpdate::Run(config.YouTubeDL, config.SystemPrefixes);
        // When Deliver returns false, the job ends before contacting the update service.
        if (!token.Deliver([&] { YouTubeDLDone(tool); }))
            return;
        try {
            const TUpdateInfo info = TUpdateService::Check(config.InstalledBuild);
            // An installed build equal to or newer than the service's version ends the check with
            // NoUpdates, without a download.
            if (config.InstalledBuild >= info.Version) {
                token.Deliver([&] { NoUpdates(); });
                return;
            }
            token.Deliver([&] {
                FChanges = info.Change;
                FChangesVisible = true;
                emit Changed();
            });
            const QString path = TUpdateService::PackagePath(config.DownloadFolder, info.Distrib, info.Version);
            // A package already at that path is reused instead of being downloaded again.
            if (!QFileInfo(path).isFile()) {
                // Starting at -2, which differs from every value percent can take (including -1
                // for an unknown size), makes the first callback always deliver.
                int shown = -2;
                TUpdateService::Download(
                    info.Distrib, path,
                    [&](qint64 expected, qint64 received) {
                        // One hand-back per percent, not per chunk.
                        const int percent = expected > 0 ? int(std::lround(100.0 * double(received) / double(expected))) : -1;
                        // With expected 1000, received 4 rounds to 0% and received 6 rounds to 1%,
                        // so only the second triggers another hand-back.
                        if (percent == shown)
                            return;
                        shown = percent;
                        token.Deliver([&] { ShowProgress(expected, received); });
                    },
                    [&] { return token.Stopped(); });
            }
            // Ready is delivered both after a download and when the package was already present.
            token.Deliver([&] { Ready(path); });
        } catch (const std::exception &e) {
            const QString message = QString::fromUtf8(e.what());
            // The message is copied out first, so the delivered lambda captures a QString rather
            // than the caught exception.
            token.Deliver([&] { Failed(message); });
        }
    });
}

void TAppUpdate::YouTubeDLDone(const TYouTubeDLUpdateResult &result)
{
    if (result.SystemPackage)
        WriteLog(QStringLiteral("youtube-dl ") + result.Version + QStringLiteral(" (") + result.Tool
                 + QStringLiteral(") is installed by the system, which updates it"));
    else
        WriteLog(result.Output.isEmpty() ? QStringLiteral("youtube-dl ") + result.Version : result.Output);
    FYouTubeDLText = TYouTubeDLUpdate::Describe(result);
    FStatus = QStringLiteral("Обновления Tunelark...");
    WriteLog(QStringLiteral("Update Tunelark..."));
    emit Changed();
}

void TAppUpdate::ShowProgress(qint64 expected, qint64 received)
{
    if (expected > 0) {
        const int percent = int(std::lround(100.0 * double(received) / double(expected)));
        FStatus = QStringLiteral("Доступна новая версия. Загрузка ") + QString::number(percent) + u'%';
        FProgress = percent;
        FMarquee = false;
    } else {
        // Without a size there is nothing to divide by: the bar keeps moving instead.
        FStatus = QStringLiteral("Доступна новая версия. Загрузка...");
        FMarquee = true;
    }
    emit Changed();
}

void TAppUpdate::NoUpdates()
{
    FStatus = QStringLiteral("Обновлений нет");
    WriteLog(QStringLiteral("No updates"));
    FProgress = 100;
    FMarquee = false;
    // Only a check that reached a result stores its date; the next tick measures CheckEveryDays
    // from it.
    StoreLastCheck();
    FRunning = false;
    emit Changed();
}

void TAppUpdate::Ready(const QString &path)
{
    const QString text = QStringLiteral("Новая версия скачена и готова к установки");
    FStatus = text;
    WriteLog(QStringLiteral("New version downloaded and ready for installation"));
    FProgress = 100;
    FMarquee = false;
    FPackagePath = path;
    FUpdateEnabled = true;
    emit Balloon(text);
    StoreLastCheck();
    FRunning = false;
    emit Changed();
}

void TAppUpdate::Failed(const QString &message)
{
    FStatus = QStringLiteral("Ошибка: ") + message;
    WriteLog(QStringLiteral("Update error: ") + message);
    FProgress = 100;
    FMarquee = false;
    // The last-check date is left as it was, so the next hourly tick starts another check.
    FRunning = false;
    emit Changed();
}

void TAppUpdate::StoreLastCheck()
{
    try {
        // A failure to store the date is only logged, so the check still completes, and the next
        // tick checks again.
        FDB->SetSetting(QString::fromLatin1(SettingsKeys::UpdateLastCheck.Key),
                        Clock().Now().date().toString(QStringLiteral("yyyy-MM-dd")));
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("Update error: ") + QString::fromUtf8(e.what()));
    }
}

bool TAppUpdate::OpenPackage()
{
    // Ready sets both the flag and the path; before that, or when the path is empty, nothing is
    // opened.
    if (!FUpdateEnabled || FPackagePath.isEmpty())
        return false;
    return FOpener(QUrl::fromLocalFile(FPackagePath));
}
