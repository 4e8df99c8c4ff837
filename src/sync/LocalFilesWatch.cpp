/*
 * Runs a single worker thread, the TWorker, that owns the inotify watch and turns folder events
 * into library changes. The TLocalFilesWatch methods only set command flags under FMutex and write
 * to an eventfd to wake it. On each loop the worker takes the commands, publishes the settled
 * number and watch count, and polls both descriptors with a timeout taken from the gathering
 * window. It then reads events into FChanges, applies a batch once the folders are quiet or the
 * batch is old, and rescans after lost events or newly added folders. Results flow back through
 * FStats, FSettled and the notice fields, which the user-interface thread reads.
 */
#include "sync/LocalFilesWatch.h"

#include "support/Log.h"
#include "sync/FailureMessage.h"
#include "sync/LocalFilesChanges.h"
#include "sync/LocalFilesSync.h"
#include "sync/ScanPlaces.h"

#include <QElapsedTimer>
#include <QHash>
#include <algorithm>
#include <memory>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

const QString LogName = QStringLiteral("LocalFiles watch");

bool Below(const QString &path, const QString &folder)
{
    // The trailing slash keeps "/music2" from counting as below "/music"; for "/" every absolute
    // path is below.
    return folder == u"/" ? path.startsWith(folder) : path.startsWith(folder + u'/');
}

} // namespace

// The thread's own state: the inotify watches, the folders followed and the batch being gathered.
class TLocalFilesWatch::TWorker {
public:
    explicit TWorker(TLocalFilesWatch &owner) : F(owner) {}
    void Run();

private:
    bool TakeCommands(quint64 &settleAsked);
    bool Stopped() const;
    void SetRoots(const QStringList &folders, bool rescanNew);
    void AddRoot(const QString &root, bool rescan);
    void LoseRoot(const QString &root);
    void RetryRoots();
    QString RootOf(const QString &path) const;
    void Note(const QString &root, const TFolderWatch::TAdded &added);
    void NewFolder(const QString &path);
    void Handle(const std::vector<TFolderEvent> &events);
    void ApplyBatch();
    void Rescan();
    void Publish();

    // The owner holds the shared command flags, mutex and options; the worker itself lives only as
    // long as Run, on the thread's stack.
    TLocalFilesWatch &F;
    std::unique_ptr<TFolderWatch> FWatch;
    QStringList FWanted; // the folders asked for
    QStringList FRoots;  // the ones followed
    // For each chosen root: whether it is watched, whether the watch limit was hit inside it, and
    // its folders without events. Publish reads these.
    QHash<QString, TRoot> FRootState;
    TLocalFilesChanges FChanges;
    QElapsedTimer FFirst; // the batch's first event
    QElapsedTimer FLast;  // and its latest
    QStringList FRescans; // folders to scan once the batch is in
    bool FOverflow = false;
};

void TLocalFilesWatch::TWorker::Run()
{
    for (;;) {
        quint64 asked = 0;
        // Returns false once FStop is set, which ends the thread.
        if (!TakeCommands(asked))
            return;
        // Every change made before the last WaitSettled began is in: the events were all read (the
        // kernel queues them before the call that made them returns) and applied.
        if (FChanges.IsEmpty() && !FOverflow && FRescans.isEmpty() && (!FWatch || FWatch->Pending() == 0)) {
            // Every WaitSettled caller whose number is at most asked is released by notify_all.
            std::lock_guard lock(F.FMutex);
            F.FSettled = std::max(F.FSettled, asked);
            F.FStats.Watches = FWatch ? FWatch->Count() : 0;
            F.FChanged.notify_all();
        }
        int timeout = -1;
        if (!FChanges.IsEmpty()) {
            // Wakes when the first of two limits runs out: GatherMs of quiet since the last event,
            // or MaxGatherMs since the first. With 200 and 1000, a last event 50 ms ago and a
            // first 900 ms ago give min(150, 100) = 100 ms. Negative values clamp to 0.
            const qint64 quiet = F.FOptions.GatherMs - FLast.elapsed();
            const qint64 age = F.FOptions.MaxGatherMs - FFirst.elapsed();
            timeout = static_cast<int>(std::max<qint64>(0, std::min(quiet, age)));
        } else if (FOverflow || !FRescans.isEmpty()) {
            // Pending rescans are due at once, so poll only checks for events; with nothing to do
            // the wait is unlimited (-1).
            timeout = 0;
        }
        // poll ignores a descriptor of -1, so without a watch only the wake-up descriptor counts.
        pollfd fds[2] = {{F.FWakeFd, POLLIN, 0}, {FWatch ? FWatch->Fd() : -1, POLLIN, 0}};
        ::poll(fds, 2, timeout);
        uint64_t wakes = 0;
        // The eventfd is non-blocking; reading until it fails empties the counter, so the next
        // poll does not wake at once.
        while (::read(F.FWakeFd, &wakes, sizeof wakes) > 0) {
        }
        if (FWatch) {
            std::vector<TFolderEvent> events;
            FWatch->Read(events);
            Handle(events);
        }
        if (!FChanges.IsEmpty() && (FLast.elapsed() >= F.FOptions.GatherMs || FFirst.elapsed() >= F.FOptions.MaxGatherMs))
            ApplyBatch();
        // Rescans wait until the gathered changes are applied, so a rescan starts with none left
        // in the batch.
        if (FChanges.IsEmpty() && (FOverflow || !FRescans.isEmpty()))
            Rescan();
    }
}

bool TLocalFilesWatch::TWorker::TakeCommands(quint64 &settleAsked)
{
    QStringList folders;
    bool foldersChanged = false;
    bool rescanNew = false;
    bool retry = false;
    {
        // All commands are copied and cleared under the lock, then acted on outside it, so callers
        // are not blocked while the watches are set up.
        std::lock_guard lock(F.FMutex);
        if (F.FStop)
            return false;
        settleAsked = F.FSettleAsked;
        foldersChanged = std::exchange(F.FFoldersChanged, false);
        rescanNew = std::exchange(F.FRescanNew, false);
        folders = F.FFolders;
        retry = std::exchange(F.FRetry, false);
    }
    if (foldersChanged)
        SetRoots(folders, rescanNew);
    if (retry)
        RetryRoots();
    return true;
}

bool TLocalFilesWatch::TWorker::Stopped() const
{
    std::lock_guard lock(F.FMutex);
    return F.FStop;
}

void TLocalFilesWatch::TWorker::SetRoots(const QStringList &folders, bool rescanNew)
{
    // Kept even when the watch cannot be opened, so RetryRoots can call SetRoots with it again.
    FWanted = folders;
    QStringList roots;
    for (const QString &folder : folders) {
        // Normalised and deduplicated: "/a/" and "/a" become one root.
        const QString root = WithoutTrailingSlash(folder);
        if (!root.isEmpty() && !roots.contains(root))
            roots.append(root);
    }
    // A folder inside another one is watched with it.
    roots.removeIf([&](const QString &root) {
        // With "/m" and "/m/x" chosen, "/m/x" is dropped because it lies below "/m".
        return std::any_of(roots.begin(), roots.end(), [&](const QString &other) { return other != root && Below(root, other); });
    });
    // With no roots everything is dropped, the inotify descriptor too, so the thread waits only on
    // the wake-up descriptor.
    if (roots.isEmpty()) {
        FWatch.reset();
        FRoots.clear();
        FRootState.clear();
        FChanges = TLocalFilesChanges();
        FRescans.clear();
        FOverflow = false;
        Publish();
        return;
    }
    if (!FWatch) {
        FWatch = std::make_unique<TFolderWatch>(F.FOptions.Watch);
        if (FWatch->Fd() < 0) {
            WriteLog(LogName + QStringLiteral(" error: ") + FWatch->OpenError());
            FWatch.reset();
            return; // the scheduled runs go on; a later change of the folders tries again
        }
    }
    // Removed first: a folder that gives way to one inside it, or the other way round, is watched anew.
    for (const QString &root : std::as_const(FRoots)) {
        if (!roots.contains(root)) {
            FWatch->RemoveTree(root);
            FRootState.remove(root);
            FRescans.removeAll(root);
        }
    }
    // Only new roots are added, so roots kept from before keep their watches and state.
    const QStringList before = FRoots;
    FRoots = roots;
    for (const QString &root : roots) {
        if (!before.contains(root))
            AddRoot(root, rescanNew);
    }
    Publish();
}

void TLocalFilesWatch::TWorker::AddRoot(const QString &root, bool rescan)
{
    TRoot &state = FRootState[root];
    // Reset so that a root removed and added again starts with no limit flag or no-event folders
    // left over.
    state = TRoot();
    const TFolderWatch::TAdded added = FWatch->AddTree(root, false);
    // A missing root is only recorded; RetryRoots adds it once it appears.
    state.Watched = !added.Missing;
    Note(root, added);
    if (!state.Watched)
        WriteLog(LogName + QStringLiteral(": ") + root + QStringLiteral(" is not there; watched once it is"));
    else if (rescan && !FRescans.contains(root))
        FRescans.append(root);
}

void TLocalFilesWatch::TWorker::LoseRoot(const QString &root)
{
    // Deleted, moved away or unmounted: what it held stays in the library (a disk comes back); the
    // hourly retry watches it again once it is there.
    FWatch->RemoveTree(root);
    // Kept in FRootState as unwatched, so RetryRoots picks it up; the log line is written only on
    // the first loss.
    TRoot &state = FRootState[root];
    if (state.Watched)
        WriteLog(LogName + QStringLiteral(": ") + root + QStringLiteral(" is gone; watched again once it is back"));
    state.Watched = false;
}

void TLocalFilesWatch::TWorker::RetryRoots()
{
    if (!FWatch) {
        // The descriptor could not be made (the instances of this user are all taken): tried anew.
        if (!FWanted.isEmpty())
            SetRoots(FWanted, false);
        return;
    }
    for (const QString &root : std::as_const(FRoots)) {
        TRoot &state = FRootState[root];
        // Only roots that are unwatched or were cut short by the limit are tried again.
        if (state.Watched && !state.Limit)
            continue;
        const bool limit = state.Limit;
        state.Limit = false;
        const TFolderWatch::TAdded added = FWatch->AddTree(root, false);
        if (added.Missing) {
            // Restored so the notice stays as it was while the root is still missing.
            state.Limit = limit;
            continue;
        }
        state.Watched = true;
        Note(root, added);
        // Whatever changed while it was not watched.
        if (!state.Limit && !FRescans.contains(root))
            FRescans.append(root);
    }
    Publish();
}

QString TLocalFilesWatch::TWorker::RootOf(const QString &path) const
{
    // Returns the first root that holds the path; after SetRoots no root lies below another, so at
    // most one matches.
    for (const QString &root : FRoots) {
        if (path == root || Below(path, root))
            return root;
    }
    return {};
}

void TLocalFilesWatch::TWorker::Note(const QString &root, const TFolderWatch::TAdded &added)
{
    TRoot &state = FRootState[root];
    // Logged once per root: Limit stays set until RetryRoots clears it.
    if (added.LimitReached && !state.Limit) {
        state.Limit = true;
        WriteLog(LogName + QStringLiteral(": the watch limit (fs.inotify.max_user_watches) is reached in ") + root
                 + QStringLiteral("; the scheduled runs find the rest"));
    }
    for (const QString &folder : added.WithoutEvents) {
        if (state.WithoutEvents.contains(folder))
            continue;
        state.WithoutEvents.append(folder);
        WriteLog(LogName + QStringLiteral(": ") + folder + QStringLiteral(" is on a file system without change events; the scheduled runs find its changes"));
    }
    Publish();
}

void TLocalFilesWatch::TWorker::NewFolder(const QString &path)
{
    // Watched at once, so that what is written into it from now on is seen; what it holds already
    // (moved in whole, or written before the watch began) comes from the walk.
    const TFolderWatch::TAdded added = FWatch->AddTree(path, true);
    // Files found by the walk are noted as written, so the batch imports them like new files.
    for (const QString &file : added.Files)
        FChanges.Written(file);
    Note(RootOf(path), added);
}

void TLocalFilesWatch::TWorker::Handle(const std::vector<TFolderEvent> &events)
{
    for (const TFolderEvent &event : events) {
        const uint32_t mask = event.Mask;
        // Events were lost; the flag leads to a full rescan once the batch is applied.
        if (mask & IN_Q_OVERFLOW) {
            FOverflow = true;
            continue;
        }
        const bool folder = mask & IN_ISDIR;
        if (mask & (IN_IGNORED | IN_UNMOUNT | IN_MOVE_SELF)) {
            // The end of a folder's watch: told to its parent as a deletion or a move as well, except
            // for a chosen folder itself, and for a disk unmounted under it (whose files stay).
            if (FRoots.contains(event.Path))
                LoseRoot(event.Path);
            else if (mask & IN_UNMOUNT)
                FWatch->RemoveTree(event.Path);
            continue;
        }
        if (mask & IN_DELETE_SELF)
            continue;
        // The timers start only here, after the control events, so only real changes open or
        // extend a batch.
        if (FChanges.IsEmpty())
            FFirst.start();
        FLast.start();
        if (mask & IN_CREATE) {
            if (folder)
                NewFolder(event.Path);
            else
                FChanges.Created(event.Path);
        } else if (mask & IN_CLOSE_WRITE) {
            FChanges.Written(event.Path);
        } else if (mask & IN_DELETE) {
            FChanges.Removed(event.Path, folder);
        } else if (mask & IN_MOVED_FROM) {
            FChanges.MovedFrom(event.Cookie, event.Path, folder);
        } else if (mask & IN_MOVED_TO) {
            // MovedTo returns the source path of a matched move. An empty result means the folder
            // came from outside the watched trees, so it is walked as new; otherwise its watches
            // are renamed in place.
            const QString from = FChanges.MovedTo(event.Cookie, event.Path, folder);
            if (folder && from.isEmpty())
                NewFolder(event.Path);
            else if (folder)
                FWatch->RenameTree(from, event.Path);
        }
    }
}

void TLocalFilesWatch::TWorker::ApplyBatch()
{
    // The folders that CloseMoves hands back have their watches removed before the batch is
    // applied.
    for (const QString &folder : FChanges.CloseMoves())
        FWatch->RemoveTree(folder);
    TLocalFilesChanges::TResult result;
    try {
        // Apply is given Stopped, the same flag that ends the thread.
        result = FChanges.Apply(F.FContext, F.FOptions.Reader, [this] { return Stopped(); });
    } catch (const std::exception &e) {
        // The scheduled run brings in what this batch could not.
        WriteLog(LogName + QStringLiteral(" error: ") + FailureMessage(e));
        // On failure the gathered changes are dropped, not retried.
        FChanges = TLocalFilesChanges();
    }
    if (result.Imported + result.Moved + result.Removed > 0)
        WriteLog(LogName + QStringLiteral(": %1 imported, %2 moved, %3 removed").arg(result.Imported).arg(result.Moved).arg(result.Removed));
    // These counters are shared with Stats on other threads, hence the lock.
    std::lock_guard lock(F.FMutex);
    ++F.FStats.Batches;
    F.FStats.Transactions += result.Transactions;
    F.FStats.Imported += result.Imported;
    F.FStats.Moved += result.Moved;
    F.FStats.Removed += result.Removed;
}

void TLocalFilesWatch::TWorker::Rescan()
{
    QStringList roots = FRescans;
    if (FOverflow) {
        // Events were lost: every folder is walked again, its new folders watched, and the source
        // scanned as a run does it.
        WriteLog(LogName + QStringLiteral(": events were lost; the folders are scanned again"));
        // Pending single-root rescans are folded into the full one.
        roots.clear();
        for (const QString &root : std::as_const(FRoots)) {
            if (FRootState.value(root).Watched) {
                Note(root, FWatch->AddTree(root, false));
                roots.append(root);
            }
        }
    }
    // Cleared before the scan, so an overflow during it schedules another rescan.
    FOverflow = false;
    FRescans.clear();
    if (roots.isEmpty())
        return;
    try {
        // The scan runs on this thread; events that arrive meanwhile wait in the kernel queue
        // until the loop reads again.
        TLocalFilesSync sync(F.FContext, LogName, [this] { return Stopped(); }, F.FOptions.Reader);
        sync.Run(roots);
    } catch (const std::exception &e) {
        WriteLog(LogName + QStringLiteral(" error: ") + FailureMessage(e));
    }
    std::lock_guard lock(F.FMutex);
    ++F.FStats.Rescans;
}

void TLocalFilesWatch::TWorker::Publish()
{
    bool limit = false;
    QStringList withoutEvents;
    for (const QString &root : std::as_const(FRoots)) {
        // value() on a missing root gives a default TRoot, with no limit and no folders.
        const TRoot state = FRootState.value(root);
        limit = limit || state.Limit;
        withoutEvents += state.WithoutEvents;
    }
    // Only the union over the current roots is published, so a dropped root's notices disappear.
    F.PublishNotice(limit, withoutEvents);
}

TLocalFilesWatch::TLocalFilesWatch(const TSyncContext &context, TOptions options, QObject *parent)
    : QObject(parent), FContext(context), FOptions(std::move(options)), FThread(context.Ui)
{
    // Without the eventfd no thread is started; WaitSettled then returns false at once and Wake
    // does nothing.
    FWakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (FWakeFd < 0) {
        WriteLog(LogName + QStringLiteral(" error: no wake-up descriptor"));
        return;
    }
    FThread.Start([this] { TWorker(*this).Run(); });
}

TLocalFilesWatch::~TLocalFilesWatch()
{
    {
        std::lock_guard lock(FMutex);
        // Set before waking, so the thread's next TakeCommands sees it and returns.
        FStop = true;
    }
    Wake();
    FThread.WaitIdle(-1);
    // The eventfd is closed only after the thread is done with it.
    if (FWakeFd >= 0)
        ::close(FWakeFd);
}

void TLocalFilesWatch::Wake()
{
    if (FWakeFd < 0)
        return;
    const uint64_t one = 1;
    // Writing 1 adds to the eventfd counter, which makes the descriptor readable for poll.
    [[maybe_unused]] const ssize_t written = ::write(FWakeFd, &one, sizeof one);
}

void TLocalFilesWatch::SetFolders(const QStringList &folders, bool rescanNew)
{
    {
        std::lock_guard lock(FMutex);
        // An unchanged list is not sent again, unless an earlier change is still waiting to be
        // taken.
        if (folders == FFolders && !FFoldersChanged)
            return;
        FFolders = folders;
        FFoldersChanged = true;
        // OR-ed, so a rescan asked for by one call survives a later call without it, as long as
        // the thread has not taken them yet.
        FRescanNew = FRescanNew || rescanNew;
    }
    Wake();
}

void TLocalFilesWatch::Retry()
{
    {
        std::lock_guard lock(FMutex);
        FRetry = true;
    }
    Wake();
}

bool TLocalFilesWatch::WaitSettled(int timeoutMs)
{
    quint64 target = 0;
    {
        std::lock_guard lock(FMutex);
        // Each call gets a number. The thread raises FSettled to the latest number it has seen at
        // a quiet moment, which releases this caller and every earlier one.
        target = ++FSettleAsked;
    }
    if (FWakeFd < 0)
        return false; // no thread
    Wake();
    // The batch may hand new artists' tiles to this very thread.
    std::unique_lock lock(FMutex);
    return WaitTurningEvents(lock, FChanged, FContext.Ui, timeoutMs, [&] { return FSettled >= target; });
}

TLocalFilesWatch::TStats TLocalFilesWatch::Stats() const
{
    std::lock_guard lock(FMutex);
    return FStats;
}

QString TLocalFilesWatch::LimitNotice()
{
    return QStringLiteral("Достигнут предел слежения за папками (fs.inotify.max_user_watches): изменения в части папок "
                          "появятся в библиотеке после плановой синхронизации");
}

QString TLocalFilesWatch::NoEventsNotice(const QStringList &folders)
{
    return QStringLiteral("Изменения в папках на сетевых дисках появятся в библиотеке после плановой синхронизации: ")
        + folders.join(QStringLiteral(", "));
}

QString TLocalFilesWatch::Notice() const
{
    std::lock_guard lock(FMutex);
    QStringList lines;
    if (FLimit)
        lines.append(LimitNotice());
    if (!FWithoutEvents.isEmpty())
        lines.append(NoEventsNotice(FWithoutEvents));
    return lines.join(u'\n');
}

void TLocalFilesWatch::PublishNotice(bool limit, const QStringList &withoutEvents)
{
    {
        std::lock_guard lock(FMutex);
        // Unchanged notices send no signal.
        if (limit == FLimit && withoutEvents == FWithoutEvents)
            return;
        FLimit = limit;
        FWithoutEvents = withoutEvents;
    }
    // Queued to this object's thread, so NoticeChanged is emitted there even though the worker
    // calls this.
    QMetaObject::invokeMethod(this, [this] { emit NoticeChanged(); }, Qt::QueuedConnection);
}
