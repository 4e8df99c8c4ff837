/*
 * Derives where the program's files live from the executable's folder and the environment, keeps
 * the result in one process-wide value, and sets up the data folder. ComputePaths only builds
 * strings. PrepareDataFolder then creates the folders, sets owner-only permissions and seeds the
 * database from the blank copy. Only after that does it install the paths and bind the log, so the
 * log file is set once its folder exists.
 */
#include "support/Paths.h"

#include "support/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

namespace {

// Set once at start-up, before any worker thread exists; read-only afterwards.
TPaths gPaths;

// Adds a trailing slash only when missing, so 'a/b' and 'a/b/' both become 'a/b/' and a file name
// can be appended by plain concatenation.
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
        // A relative override is made absolute against the current directory.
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

QList<TRevisionBackup> RevisionBackups(const QString &databaseFile)
{
    const QFileInfo database(databaseFile);
    const QString prefix = database.fileName() + QStringLiteral(".rev");
    QList<TRevisionBackup> backups;
    for (const QFileInfo &file : database.dir().entryInfoList({prefix + u'*'}, QDir::Files | QDir::Hidden)) {
        bool ok = false;
        // Only suffixes written exactly as the number count: 'data.rev12' gives 12, while
        // 'data.rev012' parses to 12 but differs from "12" and is skipped.
        const int revision = file.fileName().mid(prefix.size()).toInt(&ok);
        if (ok && revision >= 0 && file.fileName().mid(prefix.size()) == QString::number(revision))
            backups.append({revision, file.filePath()});
    }
    std::sort(backups.begin(), backups.end(), [](const auto &a, const auto &b) { return a.Revision > b.Revision; });
    return backups;
}

void PrepareDataFolder(const TPaths &paths)
{
    QDir().mkpath(paths.DataFolder);
    // The folder holds account tokens and the remote-control password hash: the owner's only, whatever
    // the umask and whatever older versions left.
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    QFile::setPermissions(paths.DataFolder, owner | QFile::ExeOwner);
    // Either a leftover '.new' file or any '.revN' backup marks an upgrade that stopped midway.
    const bool interruptedUpgrade = QFile::exists(paths.DatabaseFile + QStringLiteral(".new"))
        || !RevisionBackups(paths.DatabaseFile).isEmpty();
    if (!QFile::exists(paths.DatabaseFile) && !interruptedUpgrade)
        QFile::copy(paths.BlankDatabase(), paths.DatabaseFile); // keeps the read-only bits of the program folder
    // SQLite gives its -wal and -shm files the database's permissions.
    for (const char *suffix : {"", "-wal", "-shm"}) {
        // The empty suffix covers the database file itself.
        const QString file = paths.DatabaseFile + QLatin1String(suffix);
        if (QFile::exists(file))
            QFile::setPermissions(file, owner);
    }
    QDir().mkpath(paths.ArtistImageFolder);
    QDir().mkpath(paths.AlbumImageFolder);
    SetPaths(paths);
    SetLogFile(paths.LogFile);
}
