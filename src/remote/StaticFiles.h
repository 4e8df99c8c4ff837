#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The files the remote control serves: the web folder and, by their local paths, the pictures of the
// artist and album image folders. Nothing else of the computer is reachable.
class TStaticFiles {
public:
    // root: the web folder; imageFolders: folders whose files are served by their absolute paths.
    TStaticFiles(const QString &root, const QStringList &imageFolders);

    const QString &Root() const { return FRoot; }

    // The local file for a decoded request path, or empty. A path ending in "/" names its "index.html".
    // Paths with "..", a NUL or a backslash are refused; a file must lie inside the web folder or, for
    // an absolute local path, inside an image folder (after resolving links).
    QString Resolve(const QString &path) const;

    // By the file's extension, compared case-sensitively; empty for the default type.
    static QByteArray ContentType(const QString &fileName);

    // How a picture's local path is written in a reply: the web interface requests it as it stands
    // when it begins with "/".
    static QString ReplyImagePath(const QString &localPath) { return localPath; }

private:
    static QString Inside(const QString &file, const QString &folder);

    QString FRoot;
    QStringList FImageFolders;
};
