#pragma once

#include <QStringList>

// Folders a scan never enters, with everything below them: the system's own folders, and the folder
// that holds the users' home folders (a user's own places are scanned on their own, so they are not
// met a second time through it). Paths without a trailing "/".
QStringList ExcludedScanFolders();

// Where a scan with an empty folder list looks, in order: the desktop, documents, music and videos
// folders that exist, then the mount points of the real file systems ("/" first).
struct TScanPlaces {
    QStringList UserFolders;
    QStringList MountPoints;
};
TScanPlaces DefaultScanPlaces();
// Of those, the user's own folders only (what the folder watch follows when no folder is chosen).
QStringList DefaultUserFolders();

// The type of the file system a path lies on, as the mount table names it ("ext4", "fuse.sshfs"):
// that of the longest mount point above it. Empty when the table cannot be read.
QString MountTypeOf(const QString &path);

// "/a/b/" -> "/a/b"; "/" stays "/".
QString WithoutTrailingSlash(const QString &path);
