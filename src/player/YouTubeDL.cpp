/*
 * Runs an external downloader tool once per object, on its own thread, and hands the result back
 * through the application's event queue. The constructor starts the worker, Work runs the tool and
 * posts the handler, and the destructor kills the tool and joins. FAbort is the flag both threads
 * read to decide whether anything is still logged or delivered.
 */
#include "player/YouTubeDL.h"

#include "support/Log.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <mutex>

namespace {

// Guards the configured tool path, which SetToolPath may change while workers read it in ToolPath.
std::mutex ToolMutex;
QString &ConfiguredTool()
{
    static QString path;
    return path;
}

} // namespace

TYouTubeDL::TYouTubeDL(const QStringList &cmd, TOnResult onResult, QObject *target, QString toolPath, int timeOutMs)
    : FCMD(cmd), FYouTubeDLFileName(toolPath.isEmpty() ? ToolPath() : std::move(toolPath)), FTimeOut(timeOutMs),
      FOnResult(std::move(onResult)), FTarget(target), FHasTarget(target != nullptr)
{
    // The worker starts in the body, after every member is initialised, because Work reads those
    // members at once.
    FWorker = std::thread([this] { Work(); });
}

TYouTubeDL::~TYouTubeDL()
{
    // FAbort is set before the kill so that Work, once the killed tool returns, neither logs a
    // start failure nor posts the handler.
    FAbort = true;
    FRunner.Kill();
    FWorker.join();
}

QStringList TYouTubeDL::GetUrlArgs(const QString &format, const QString &pageUrl)
{
    return {"-f", format, "--no-warnings", "--no-cache-dir", "--get-url", "--", pageUrl};
}

QString TYouTubeDL::ToolPath()
{
    const QString fromEnvironment = qEnvironmentVariable("TUNELARK_YOUTUBE_DL");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    {
        std::lock_guard lock(ToolMutex);
        if (!ConfiguredTool().isEmpty())
            return ConfiguredTool();
    }
    const QString found = QStandardPaths::findExecutable("yt-dlp");
    return found.isEmpty() ? QString("yt-dlp") : found;
}

void TYouTubeDL::SetToolPath(const QString &path)
{
    std::lock_guard lock(ToolMutex);
    ConfiguredTool() = path;
}

void TYouTubeDL::Work()
{
    QString result;
    if (!FAbort) {
        const TToolResult run = FRunner.Run(FYouTubeDLFileName, FCMD, FTimeOut, QCoreApplication::applicationDirPath());
        if (!run.Started) {
            if (!FAbort)
                WriteLog(QString("youtube-dl error: %1 %2").arg(TConsoleRunner::CouldNotExecute, FYouTubeDLFileName));
        } else if (run.TimedOut) {
            // With the default 30000 ms this reads "youtube-dl did not answer within 30 s".
            result = QString("youtube-dl did not answer within %1 s").arg(FTimeOut / 1000.0);
        } else {
            result = run.Output.trimmed();
        }
    }
    FResult = result;
    // FFinished is raised only after FResult is written, so Finished() returning true means
    // Result() already holds the final text.
    FFinished = true;
    if (FAbort)
        return;
    // Delivered through the application's queue rather than the resolver's own, because the handler
    // may free the resolver; both guards are read on the user-interface thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self = QPointer<TYouTubeDL>(this)] {
            if (!self || self->FAbort || (self->FHasTarget && !self->FTarget))
                return;
            // The handler is copied out first because it may delete the resolver, which would
            // destroy FOnResult while it runs.
            const TOnResult handler = self->FOnResult;
            if (handler)
                handler(self.data());
        },
        Qt::QueuedConnection);
}
