#include "sync/FolderWatch.h"

#include "support/FileNames.h"
#include "sync/FileList.h"
#include "sync/ScanPlaces.h"

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// Everything a folder's watch is told: files closed after writing, entries created, deleted and moved,
// and the folder's own deletion and move. The end of a file's last name while it is still open
// (IN_EXCL_UNLINK) is of no interest.
constexpr uint32_t FolderEvents = IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_DELETE_SELF
    | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

bool Exists(const QString &path)
{
    struct stat st;
    return ::stat(EncodeFileName(path).constData(), &st) == 0;
}

QString Child(const QString &folder, const QString &name)
{
    return folder == u"/" ? folder + name : folder + u'/' + name;
}

} // namespace

bool FolderWithoutEvents(const QString &path)
{
    struct statfs fs;
    if (::statfs(EncodeFileName(path).constData(), &fs) != 0)
        return false;
    switch (static_cast<uint32_t>(fs.f_type)) {
    case 0x6969:     // NFS
    case 0x517B:     // SMB
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x01021997: // 9P
    case 0x00C36400: // Ceph
    case 0x5346414F: // AFS
    case 0x6B414653: // kAFS
    case 0x73757245: // Coda
    case 0x564C:     // NCP
        return true;
    case 0x65735546: // FUSE: a local disk's (ntfs-3g, exfat) is seen; sshfs and the like are not
        return MountTypeOf(path) != u"fuseblk";
    default:
        return false;
    }
}

TFolderWatch::TFolderWatch(TOptions options) : FOptions(std::move(options)), FBuffer(64 * 1024)
{
    if (!FOptions.NoEvents)
        FOptions.NoEvents = FolderWithoutEvents;
    for (const QString &folder : ExcludedScanFolders())
        FExcluded.insert(folder.toLower());
    FFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (FFd < 0)
        FOpenError = QString::fromLocal8Bit(std::strerror(errno));
}

TFolderWatch::~TFolderWatch()
{
    if (FFd >= 0)
        ::close(FFd);
}

bool TFolderWatch::Excluded(const QString &folder) const
{
    return FExcluded.contains(folder.toLower());
}

TFolderWatch::TAdded TFolderWatch::AddTree(const QString &path, bool listFiles)
{
    TAdded added;
    if (FFd < 0) {
        added.Missing = true;
        return added;
    }
    const TFileMask mask(listFiles ? AudioFileMask : QString());
    std::vector<QString> stack{WithoutTrailingSlash(path)};
    bool root = true;
    while (!stack.empty()) {
        const QString folder = std::move(stack.back());
        stack.pop_back();
        const bool isRoot = std::exchange(root, false);
        if (Excluded(folder))
            continue;
        if (FOptions.NoEvents(folder)) {
            added.WithoutEvents.append(folder);
            continue;
        }
        if (FOptions.MaxWatches > 0 && Count() >= FOptions.MaxWatches)
            added.LimitReached = true;
        if (!added.LimitReached) {
            // The chosen folder may be a link to the music; below it links are never followed.
            const uint32_t flags = FolderEvents | (isRoot ? 0 : IN_DONT_FOLLOW);
            const int wd = ::inotify_add_watch(FFd, EncodeFileName(folder).constData(), flags);
            if (wd < 0 && errno == ENOSPC) {
                added.LimitReached = true;
            } else if (wd < 0) {
                added.Missing = added.Missing || isRoot;
                continue; // gone meanwhile, or unreadable: nothing below it either
            } else {
                const auto known = FPaths.constFind(wd);
                if (known != FPaths.constEnd() && *known != folder) {
                    // The same folder by another path: inside itself through a bind mount (once is
                    // enough), or a folder moved while events were lost (the new path is the one).
                    if (Exists(*known))
                        continue;
                    FWds.remove(*known);
                }
                FPaths.insert(wd, folder);
                FWds.insert(folder, wd);
            }
        }
        if (added.LimitReached && !listFiles)
            break;
        QStringList folders;
        QStringList files;
        if (!ListFolder(folder, mask, folders, files))
            continue;
        for (const QString &name : files)
            added.Files.append(Child(folder, name));
        for (auto it = folders.crbegin(); it != folders.crend(); ++it)
            stack.push_back(Child(folder, *it));
    }
    return added;
}

void TFolderWatch::RemoveTree(const QString &path)
{
    const QString folder = WithoutTrailingSlash(path);
    QList<QString> gone;
    if (FWds.contains(folder))
        gone.append(folder);
    // "a/b/..." lies between "a/b/" and "a/b0" ('0' follows '/'), "a/b c" outside.
    for (auto it = FWds.lowerBound(folder + u'/'); it != FWds.end() && it.key() < folder + u'0'; ++it)
        gone.append(it.key());
    for (const QString &name : gone) {
        const int wd = FWds.take(name);
        FPaths.remove(wd);
        ::inotify_rm_watch(FFd, wd);
    }
}

void TFolderWatch::RenameTree(const QString &from, const QString &to)
{
    QList<QPair<QString, int>> moved;
    if (FWds.contains(from))
        moved.append({from, FWds.value(from)});
    for (auto it = FWds.lowerBound(from + u'/'); it != FWds.end() && it.key() < from + u'0'; ++it)
        moved.append({it.key(), it.value()});
    for (const auto &[name, wd] : moved)
        FWds.remove(name);
    for (const auto &[name, wd] : moved) {
        const QString now = to + name.mid(from.size());
        FWds.insert(now, wd);
        FPaths.insert(wd, now);
    }
}

void TFolderWatch::Read(std::vector<TFolderEvent> &events)
{
    if (FFd < 0)
        return;
    for (;;) {
        const ssize_t n = ::read(FFd, FBuffer.data(), FBuffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // EAGAIN: all read
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto *raw = reinterpret_cast<const inotify_event *>(FBuffer.data() + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + raw->len);
            TFolderEvent event;
            event.Mask = raw->mask;
            event.Cookie = raw->cookie;
            if (raw->mask & IN_Q_OVERFLOW) {
                events.push_back(std::move(event));
                continue;
            }
            const auto folder = FPaths.find(raw->wd);
            if (folder == FPaths.end())
                continue; // a watch removed here, its last events still on the way
            event.Path = raw->len > 0 && raw->name[0] ? Child(*folder, DecodeFileName(QByteArray(raw->name))) : *folder;
            if (raw->mask & IN_IGNORED) {
                if (FWds.value(*folder, -1) == raw->wd)
                    FWds.remove(*folder);
                FPaths.erase(folder);
            }
            events.push_back(std::move(event));
        }
    }
}

int TFolderWatch::Pending() const
{
    int bytes = 0;
    if (FFd < 0 || ::ioctl(FFd, FIONREAD, &bytes) != 0)
        return 0;
    return bytes;
}
