/*
 * Holds a folder browser's state. SetPath lists a folder through ListFolder with the mask and
 * stores its subfolders, its matching files (unless only folders are shown) and the label. It also
 * records the folder as the process-wide last folder, guarded by gLastMutex. Open and Up navigate
 * through SetPath.
 */
#include "sync/LocalFilesBrowser.h"

#include "sync/FileList.h"
#include "sync/ScanPlaces.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <mutex>

namespace {

// Shared by every browser of the process; it is read and written only under gLastMutex.
std::mutex gLastMutex;
QString gLastFolder;

} // namespace

TLocalFilesBrowser::TLocalFilesBrowser(bool onlyFolders, const QString &filesMask, QObject *parent)
    : QObject(parent), FOnlyFolders(onlyFolders), FMask(filesMask)
{
}

QString TLocalFilesBrowser::LastFolder()
{
    std::lock_guard lock(gLastMutex);
    if (!gLastFolder.isEmpty())
        return gLastFolder;
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    // The music location is used only when it exists as a folder; otherwise the browser starts at
    // "/".
    return !music.isEmpty() && QFileInfo(music).isDir() ? WithoutTrailingSlash(music) : QStringLiteral("/");
}

bool TLocalFilesBrowser::SetPath(const QString &path)
{
    // cleanPath folds "." and ".." before the trailing slash is cut, so "/music/../a/" becomes
    // "/a".
    const QString folder = WithoutTrailingSlash(QDir::cleanPath(path));
    QStringList folders;
    QStringList files;
    QString error;
    if (!ListFolder(folder, TFileMask(FMask), folders, files, &error)) {
        FLabel = QStringLiteral("Ошибка при открытия папки: ") + error;
        return false;
    }
    FPath = folder;
    FFolders = folders;
    FFiles = FOnlyFolders ? QStringList() : files;
    if (FFolders.isEmpty() && FFiles.isEmpty())
        FLabel = FOnlyFolders ? QStringLiteral("Нет папок") : QStringLiteral("Нет аудио\\видео файлов");
    else
        FLabel.clear();
    {
        std::lock_guard lock(gLastMutex);
        gLastFolder = FPath;
    }
    emit PathChanged(FPath);
    return true;
}

bool TLocalFilesBrowser::Open(int row)
{
    if (row < 0 || row >= FFolders.size())
        return false;
    // The root is joined without a second slash: "/" plus "home" gives "/home", and "/home" plus
    // "x" gives "/home/x".
    return SetPath((FPath == u"/" ? FPath : FPath + u'/') + FFolders.at(row));
}

void TLocalFilesBrowser::Up()
{
    const QString parent = QFileInfo(FPath).absolutePath();
    // At "/" the parent is "/" again, so Up does nothing there.
    if (!FPath.isEmpty() && parent != FPath)
        SetPath(parent);
}
