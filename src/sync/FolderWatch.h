#pragma once

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

// Whether a folder lies on a file system whose changes this machine's kernel does not see as they
// happen: network mounts (NFS, SMB/CIFS, 9P, Ceph, AFS, Coda) and FUSE file systems other than a local
// disk's (sshfs and the like). Read from statfs's f_type (and the mount table's type for FUSE).
bool FolderWithoutEvents(const QString &path);

// One thing the kernel reports about a watched folder, with its full path: the entry the event is
// about, or the watched folder itself for its own deletion, move, unmount and the end of its watch
// (IN_IGNORED). Empty for IN_Q_OVERFLOW, when events were lost.
struct TFolderEvent {
    uint32_t Mask = 0;   // IN_* bits
    uint32_t Cookie = 0; // pairs an IN_MOVED_FROM with its IN_MOVED_TO
    QString Path;
};

struct TFolderWatchOptions {
    // At most this many watches; 0: only the system's own limit (fs.inotify.max_user_watches).
    int MaxWatches = 0;
    // Folders whose file system sends no events; empty: FolderWithoutEvents.
    std::function<bool(const QString &)> NoEvents;
};

// Linux inotify on whole folder trees: one watch per folder, for files closed after writing, entries
// created, deleted and moved, and the folder's own deletion and move. Links are never followed (a link
// loop costs nothing), folders a scan never enters are left out, and a folder reached twice (a bind
// mount of a folder inside itself) is watched once. Used by one thread.
class TFolderWatch {
public:
    using TOptions = TFolderWatchOptions;
    // What adding a tree met.
    struct TAdded {
        bool Missing = false;      // the folder itself is not there (or cannot be read)
        bool LimitReached = false; // some folders are left unwatched: the watch limit
        QStringList WithoutEvents; // folders left unwatched, with everything below them: no events there
        QStringList Files;         // the audio files found in the tree, when asked for
    };

    explicit TFolderWatch(TOptions options = {});
    ~TFolderWatch();
    TFolderWatch(const TFolderWatch &) = delete;
    TFolderWatch &operator=(const TFolderWatch &) = delete;

    // The inotify descriptor (non-blocking), -1 when it could not be made (OpenError says why).
    int Fd() const { return FFd; }
    const QString &OpenError() const { return FOpenError; }

    // Watches the folder and every folder below it, walking it once; listFiles: also returns the audio
    // files found there (a folder that arrives with its files, whose writes were never seen).
    TAdded AddTree(const QString &path, bool listFiles);
    // Stops watching the folder and every folder below it.
    void RemoveTree(const QString &path);
    // A watched folder was renamed: its watches stay (they follow the folder), the paths change.
    void RenameTree(const QString &from, const QString &to);
    bool Watches(const QString &folder) const { return FWds.contains(folder); }
    int Count() const { return static_cast<int>(FPaths.size()); }

    // Appends every event waiting now, without blocking. A watch the kernel ended (its folder deleted
    // or unmounted) is forgotten here.
    void Read(std::vector<TFolderEvent> &events);
    // Bytes of events waiting to be read.
    int Pending() const;

private:
    bool Excluded(const QString &folder) const;

    TOptions FOptions;
    int FFd = -1;
    QString FOpenError;
    QHash<int, QString> FPaths; // watch descriptor -> folder
    QMap<QString, int> FWds;    // folder -> watch descriptor, sorted: a tree is one range
    QSet<QString> FExcluded;    // lower case
    std::vector<char> FBuffer;
};
