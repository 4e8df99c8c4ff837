#pragma once

#include "playback/ConsoleRunner.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <thread>

// Runs the youtube-dl tool (yt-dlp) on a worker and hands its trimmed output to a handler on the
// user-interface thread. Starts at once; destroying it cancels it: the tool is killed and no handler
// is called afterwards. The handler may destroy the resolver.
class TYouTubeDL : public QObject {
    Q_OBJECT
public:
    using TOnResult = std::function<void(TYouTubeDL *resolver)>;
    static constexpr int DefaultTimeOutMs = 30000;

    // target: when given, the handler runs only while it exists. The resolver belongs to the
    // user-interface thread, where the handler runs. toolPath empty: ToolPath().
    TYouTubeDL(const QStringList &cmd, TOnResult onResult, QObject *target, QString toolPath = {},
               int timeOutMs = DefaultTimeOutMs);
    ~TYouTubeDL() override;

    // The tool's output without leading and trailing blanks and line breaks: a media address when it
    // begins with "http", else the tool's error text. Empty when the tool could not be started.
    QString Result() const { return FResult; }
    // The worker has finished (the handler may not have run yet).
    bool Finished() const { return FFinished; }

    // Arguments that ask for the direct media address of a page in a format ("22", "18",
    // "bestaudio"). The address comes after "--" so that it is never read as an option.
    static QStringList GetUrlArgs(const QString &format, const QString &pageUrl);

    // The tool: $TUNELARK_YOUTUBE_DL, else what SetToolPath gave, else yt-dlp on the PATH.
    static QString ToolPath();
    static void SetToolPath(const QString &path);

private:
    void Work();

    QStringList FCMD;
    QString FYouTubeDLFileName;
    int FTimeOut;
    TOnResult FOnResult;
    QPointer<QObject> FTarget;
    bool FHasTarget;
    TConsoleRunner FRunner;
    std::atomic_bool FAbort{false};
    std::atomic_bool FFinished{false};
    QString FResult;
    std::thread FWorker;
};
