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
    if (!QFile::exists(paths.DatabaseFile)) {
        if (QFile::copy(paths.BlankDatabase(), paths.DatabaseFile))
            // The copy keeps the read-only bits of an installed program folder.
            QFile::setPermissions(paths.DatabaseFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                          | QFile::ReadOther);
    }
    QDir().mkpath(paths.ArtistImageFolder);
    QDir().mkpath(paths.AlbumImageFolder);
    SetPaths(paths);
    SetLogFile(paths.LogFile);
}
