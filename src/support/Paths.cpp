#include "support/Paths.h"

#include "support/Log.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

// Set once at start-up, before any worker thread exists; read-only afterwards.
TPaths gPaths;

QString WithSlash(QString folder)
{
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}

} // namespace

const TPaths &Paths()
{
    return gPaths;
}

void SetPaths(const TPaths &paths)
{
    gPaths = paths;
}

TPaths ComputePaths(const QString &programFolder)
{
    TPaths p;
    p.ProgramFolder = WithSlash(programFolder);
    const QString overridden = qEnvironmentVariable("TUNELARK_DATA_DIR");
    if (!overridden.isEmpty()) {
        p.DataFolder = WithSlash(QDir(overridden).absolutePath());
    } else {
        QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (documents.isEmpty())
            documents = QDir::homePath();
        p.DataFolder = WithSlash(documents) + "Tunelark/";
    }
    p.DatabaseFile = p.DataFolder + "data";
    p.ArtistImageFolder = p.DataFolder + "image/artist/";
    p.AlbumImageFolder = p.DataFolder + "image/album/";
    p.LogFile = p.DataFolder + "Tunelark.log";
    return p;
}

void PrepareDataFolder(const TPaths &paths)
{
    QDir().mkpath(paths.DataFolder);
    // The folder holds account tokens and the remote-control password hash: the owner's only, whatever
    // the umask and whatever older versions left.
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    QFile::setPermissions(paths.DataFolder, owner | QFile::ExeOwner);
    if (!QFile::exists(paths.DatabaseFile))
        QFile::copy(paths.BlankDatabase(), paths.DatabaseFile); // keeps the read-only bits of the program folder
    // SQLite gives its -wal and -shm files the database's permissions.
    for (const char *suffix : {"", "-wal", "-shm"}) {
        const QString file = paths.DatabaseFile + QLatin1String(suffix);
        if (QFile::exists(file))
            QFile::setPermissions(file, owner);
    }
    QDir().mkpath(paths.ArtistImageFolder);
    QDir().mkpath(paths.AlbumImageFolder);
    SetPaths(paths);
    SetLogFile(paths.LogFile);
}
