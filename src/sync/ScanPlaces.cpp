/*
 * Works out where a file scan looks and what it skips: the standard user folders, the mount points
 * of user file systems read from /proc/self/mounts, and system folders. Mounts rereads the table
 * on each call. DefaultScanPlaces uses it to list mount points, and MountTypeOf uses it to find
 * the file system type that holds a path.
 */
#include "sync/ScanPlaces.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStandardPaths>

QString WithoutTrailingSlash(const QString &path)
{
    QString result = path;
    // A lone "/" is kept: "/home//" becomes "/home", and "//" becomes "/".
    while (result.size() > 1 && result.endsWith(u'/'))
        result.chop(1);
    return result;
}

QStringList ExcludedScanFolders()
{
    QStringList folders = {"/proc", "/sys", "/dev", "/run", "/usr", "/boot", "/etc", "/var/lib", "/snap", "/bin", "/sbin"};
    for (const QString &name : QDir(QStringLiteral("/")).entryList({"lib*"}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::System))
        folders.append(u'/' + name);
    // The parent of home is excluded, for example "/home" for "/home/user", unless home sits
    // directly under "/".
    const QString profiles = WithoutTrailingSlash(QFileInfo(QDir::homePath()).absolutePath());
    if (profiles != u"/")
        folders.append(profiles);
    return folders;
}

namespace {

// The file systems that hold the user's files, as opposed to the kernel's and the packages' own.
bool IsRealFileSystem(const QString &type)
{
    static const QSet<QString> types = {"ext2", "ext3", "ext4", "xfs", "btrfs", "zfs", "f2fs", "jfs", "reiserfs",
                                        "vfat", "exfat", "ntfs", "ntfs3", "fuseblk", "hfsplus", "nfs", "nfs4",
                                        "cifs", "smb3", "smbfs", "fuse.sshfs", "9p", "virtiofs"};
    return types.contains(type);
}

// Mount tables escape blanks and a few other characters as octal: "\040".
QString Unescape(const QByteArray &field)
{
    QByteArray out;
    for (int i = 0; i < field.size(); ++i) {
        // The check needs all three characters after the backslash to be present. For example,
        // "My\040Disk" becomes "My Disk", and a backslash not followed by three octal digits is
        // copied as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += static_cast<char>(code);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return QFile::decodeName(out);
}

struct TMount {
    QString Point;
    QString Type;
};

// The mount table, in the order of mounting.
QList<TMount> Mounts()
{
    QList<TMount> mounts;
    QFile table(QStringLiteral("/proc/self/mounts"));
    if (!table.open(QIODevice::ReadOnly))
        return mounts;
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The second field is the mount point and the third is the file system type. Short or
        // blank lines are skipped.
        if (fields.size() >= 3)
            mounts.append({WithoutTrailingSlash(Unescape(fields[1])), QString::fromLatin1(fields[2])});
    }
    return mounts;
}

} // namespace

QStringList DefaultUserFolders()
{
    QStringList folders;
    for (const auto location : {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation,
                                QStandardPaths::MusicLocation, QStandardPaths::MoviesLocation}) {
        const QString path = WithoutTrailingSlash(QStandardPaths::writableLocation(location));
        if (!path.isEmpty() && QFileInfo(path).isDir() && !folders.contains(path))
            folders.append(path);
    }
    return folders;
}

TScanPlaces DefaultScanPlaces()
{
    TScanPlaces places;
    places.UserFolders = DefaultUserFolders();
    // "/" always comes first. A point mounted more than once is listed only once.
    places.MountPoints.append(QStringLiteral("/"));
    for (const TMount &mount : Mounts()) {
        if (IsRealFileSystem(mount.Type) && !places.MountPoints.contains(mount.Point))
            places.MountPoints.append(mount.Point);
    }
    return places;
}

QString MountTypeOf(const QString &path)
{
    QString type;
    qsizetype longest = -1;
    for (const TMount &mount : Mounts()) {
        // "/" covers every path. Adding the slash keeps "/mnt/a" from matching "/mnt/ab". An
        // unreadable table leaves the type empty.
        const bool above = mount.Point == u"/" || path == mount.Point || path.startsWith(mount.Point + u'/');
        // The later of two mounts on one point is the one in force.
        if (above && mount.Point.size() >= longest) {
            longest = mount.Point.size();
            type = mount.Type;
        }
    }
    return type;
}
