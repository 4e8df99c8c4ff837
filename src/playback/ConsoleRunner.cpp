/*
 * Runs a console tool through posix_spawn in a new process group, with standard input from
 * /dev/null and both output streams sent into one pipe. It reads that pipe until end of file, then
 * waits for and reaps the tool. FMutex guards FPid and FKillRequested, which Run shares with Kill
 * and with the time-limit watchdog. A kill sets the flag and signals the whole group. The read
 * loop notices the flag and then drains output only for a bounded time.
 */
#include "playback/ConsoleRunner.h"

#include "playback/ProcessKill.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <optional>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The parent's environment, handed unchanged to the tool.
extern char **environ;

namespace {

// After a kill, output still in flight is read this long; a grandchild that left the group and holds
// the pipe open cannot hold the run.
constexpr int DrainAfterKillMs = 2000;

// Owns both ends of a close-on-exec pipe. The destructor closes whichever ends are still open, so
// every early return from Run leaves no descriptor behind.
struct TPipe {
    int Read = -1;
    int Write = -1;
    bool Open()
    {
        int fds[2];
        // O_CLOEXEC keeps these ends out of every spawned process; the tool gets the write end
        // only through the dup2 actions.
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        Read = fds[0];
        Write = fds[1];
        return true;
    }
    void CloseWrite()
    {
        if (Write >= 0)
            ::close(Write);
        Write = -1;
    }
    ~TPipe()
    {
        CloseWrite();
        if (Read >= 0)
            ::close(Read);
    }
};

} // namespace

void TConsoleRunner::KillGroup()
{
    std::lock_guard lock(FMutex);
    // The flag is set even when no tool runs, so a Run about to spawn cancels. kill with -FPid
    // signals the whole group, whose id is the tool's pid because the spawn made it a group
    // leader.
    FKillRequested = true;
    // Reaping happens under the same lock, so the id still names our tool here.
    if (FPid > 0)
        ::kill(-FPid, SIGKILL);
}

void TConsoleRunner::Kill()
{
    KillGroup();
}

TToolResult TConsoleRunner::Run(const QString &tool, const QStringList &args, int timeOutMs, const QString &workDir)
{
    TToolResult result;
    // One pipe for both streams keeps their lines in the order the tool wrote them.
    TPipe out;
    if (!out.Open())
        return result;

    const QByteArray toolPath = tool.toUtf8();
    std::vector<QByteArray> argBytes;
    argBytes.push_back(toolPath);
    for (const QString &arg : args)
        argBytes.push_back(arg.toUtf8());
    std::vector<char *> argv;
    for (QByteArray &arg : argBytes)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    // Used only when the tool is given as a path; a bare name is searched on PATH and runs in the
    // current folder.
    const QByteArray folder = (workDir.isEmpty() ? QFileInfo(tool).absolutePath() : workDir).toUtf8();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.Write, 1);
    posix_spawn_file_actions_adddup2(&actions, out.Write, 2);
    if (tool.contains('/'))
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The tool starts with no blocked signals and with these four at their default action,
    // whatever the parent blocked or ignored.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Group 0 puts the child in a new group whose id equals its pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    int spawned;
    {
        std::lock_guard lock(FMutex);
        if (FKillRequested) {
            // A kill that came before the start cancels this run, and is used up by it.
            FKillRequested = false;
            spawned = ECANCELED;
        } else {
            // Spawning under the lock sets FPid before any Kill can read it, so no kill slips
            // between the start and the record.
            spawned = tool.contains('/')
                          ? posix_spawn(&pid, toolPath.constData(), &actions, &attributes, argv.data(), environ)
                          : posix_spawnp(&pid, toolPath.constData(), &actions, &attributes, argv.data(), environ);
            if (spawned == 0)
                FPid = pid;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent's copy of the write end must close, or the read loop would never see end of file
    // after the tool exits.
    out.CloseWrite();
    if (spawned != 0) {
        // ECANCELED marks the cancel before start; any other spawn failure leaves both Started and
        // Killed false.
        result.Killed = spawned == ECANCELED;
        return result;
    }
    result.Started = true;

    std::optional<TProcessKill> watchdog;
    // The watchdog's action is KillGroup, the same path as Kill, so a time-out also reaches the
    // whole group.
    if (timeOutMs > 0)
        watchdog.emplace([this] { KillGroup(); }, timeOutMs);

    QByteArray output;
    // Forever until the first pass that sees a kill; from then on the loop reads for at most
    // DrainAfterKillMs.
    QDeadlineTimer drainLimit(QDeadlineTimer::Forever);
    for (;;) {
        bool killed;
        {
            std::lock_guard lock(FMutex);
            killed = FKillRequested;
        }
        if (killed && drainLimit.isForever())
            drainLimit.setRemainingTime(DrainAfterKillMs);
        if (drainLimit.hasExpired())
            break;
        pollfd fd{out.Read, POLLIN, 0};
        // Polling in 100 ms steps lets the loop notice a kill even while the tool writes nothing.
        const int ready = ::poll(&fd, 1, 100);
        if (ready < 0 && errno != EINTR)
            break;
        // A poll time-out and EINTR both go round again.
        if (ready <= 0)
            continue;
        char buffer[4096];
        // Zero means every holder of the write end has closed it; a read error other than EINTR
        // also ends the loop.
        const ssize_t got = ::read(out.Read, buffer, sizeof(buffer));
        if (got > 0)
            output.append(buffer, got);
        else if (got == 0 || errno != EINTR)
            break;
    }

    // Wait for our tool alone, without reaping it yet: the watchdog may still need its id.
    siginfo_t info{};
    // WNOWAIT leaves the tool a zombie, so its pid cannot be reused while the watchdog might still
    // signal it.
    while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    if (watchdog) {
        watchdog->Stop();
        result.TimedOut = watchdog->Fired();
        watchdog.reset();
    }
    int status = 0;
    {
        std::lock_guard lock(FMutex);
        ::waitpid(pid, &status, 0);
        FPid = 0;
        // A time-out also sets the flag through KillGroup, so Killed counts only kills that did
        // not come from the watchdog. Clearing the flag lets the next Run start clean.
        result.Killed = FKillRequested && !result.TimedOut;
        FKillRequested = false;
    }
    // A tool ended by a signal keeps ExitCode at -1.
    if (WIFEXITED(status))
        result.ExitCode = WEXITSTATUS(status);
    // Decoded only after all reads, so a multibyte character split across two reads stays whole.
    result.Output = QString::fromUtf8(output);
    return result;
}
