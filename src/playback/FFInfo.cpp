/*
 * Runs the ffinfo tool on one stream through a TConsoleRunner and parses the line that starts with
 * {"metadata" as a JSON object. FRunning, guarded by FMutex, counts GetMetadata calls under way.
 * Cancel kills only while that count is positive. The destructor kills the tool, then waits on
 * FIdle until the count drops to zero.
 */
#include "playback/FFInfo.h"

#include "support/Errors.h"
#include "support/Paths.h"

#include <QCoreApplication>

TFFInfo::TFFInfo(QString toolPath, int timeOutMs)
    : FToolPath(toolPath.isEmpty() ? DefaultToolPath() : std::move(toolPath)), FTimeOut(timeOutMs)
{
}

TFFInfo::~TFFInfo()
{
    FRunner.Kill();
    std::unique_lock lock(FMutex);
    FIdle.wait(lock, [this] { return FRunning == 0; });
}

QString TFFInfo::DefaultToolPath()
{
    QString folder = Paths().ProgramFolder;
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath() + "/";
    return folder + "ffinfo";
}

void TFFInfo::Cancel()
{
    // Only a call under way is cancelled; an idle cancel must not spoil the next call.
    std::lock_guard lock(FMutex);
    if (FRunning > 0)
        FRunner.Kill();
}

TJsonObject TFFInfo::GetMetadata(const QString &stream)
{
    {
        std::lock_guard lock(FMutex);
        ++FRunning;
    }
    // Lowers the count and wakes a waiting destructor on every way out, thrown errors included.
    struct TLeave {
        TFFInfo *Self;
        ~TLeave()
        {
            std::lock_guard lock(Self->FMutex);
            --Self->FRunning;
            Self->FIdle.notify_all();
        }
    } leave{this};

    // An argument list reaches the tool as it is: the address needs no quoting.
    const TToolResult run = FRunner.Run(FToolPath, {stream}, FTimeOut);
    if (!run.Started)
        throw EError(run.Killed ? QString("ffinfo was cancelled") : QString(TConsoleRunner::CouldNotExecute));

    const QString &output = run.Output;
    // The line is searched anywhere in the output, so anything the tool printed before it is
    // skipped.
    const qsizetype start = output.indexOf(QLatin1String("{\"metadata\""));
    if (start < 0) {
        // These checks run only when no metadata line was found, so a tool killed after printing
        // it still gives its result.
        if (run.TimedOut)
            throw EError(QString("ffinfo did not answer within %1 s").arg(FTimeOut / 1000.0));
        if (run.Killed)
            throw EError("ffinfo was cancelled");
        if (output.trimmed().isEmpty())
            throw EError(QString("ffinfo ended without output (exit code %1)").arg(run.ExitCode));
        throw EError(output);
    }
    qsizetype end = output.indexOf('\n', start);
    if (end < 0)
        end = output.size();
    QString line = output.mid(start, end - start);
    // A CRLF line end leaves a carriage return, removed before parsing.
    if (line.endsWith('\r'))
        line.chop(1);
    return ParseJsonObject(line.toUtf8());
}
