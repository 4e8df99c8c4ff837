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

// "/a/b/" -> "/a/b"; "/" stays "/".
QString WithoutTrailingSlash(const QString &path);
