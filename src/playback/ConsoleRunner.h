#pragma once

#include <QString>
#include <QStringList>
#include <mutex>
#include <sys/types.h>

// What a console tool left behind.
struct TToolResult {
    bool Started = false;
    bool TimedOut = false; // killed by the time limit
    bool Killed = false;   // killed through Kill()
    int ExitCode = -1;     // -1 unless the tool exited by itself
    QString Output;        // standard output and error in the order written, decoded as UTF-8 once
};

// Runs a console tool with an argument list (no shell), standard input from /dev/null, its output
// and error captured, within a time limit. The tool runs in its own process group, and a kill takes
// the whole group, so a helper it started cannot keep the pipes open. Only the tool's own process
// is ever waited for.
class TConsoleRunner {
public:
    static constexpr const char *CouldNotExecute = "Could not execute command line!";

    // timeOutMs <= 0: no limit. workDir empty: the tool's folder.
    TToolResult Run(const QString &tool, const QStringList &args, int timeOutMs, const QString &workDir = {});
    // Kills the running tool, from any thread; the run then returns soon. Also stops a run that is
    // about to start.
    void Kill();

private:
    void KillGroup();

    std::mutex FMutex;
    pid_t FPid = 0;        // the running tool, until it has been reaped
    bool FKillRequested = false;
};
