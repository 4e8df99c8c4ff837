/*
 * Maps request paths to local files. The path is screened for unwanted characters, then tried
 * under the web root, then tried as an absolute path inside each image folder in order.
 * Containment is tested on canonical paths, so links are followed before the prefix comparison.
 * ContentType picks a type from a fixed extension table.
 */
#include "remote/StaticFiles.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString CanonicalFolder(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // The trailing slash stops a sibling such as /web2 from matching the prefix /web. An empty
    // result, for a folder that does not exist, makes Inside refuse.
    return canonical.isEmpty() ? QString() : canonical + u'/';
}

} // namespace

TStaticFiles::TStaticFiles(const QString &root, const QStringList &imageFolders) : FRoot(root)
{
    // Trailing slashes are dropped so that the root joined with a path starting with '/' has a
    // single slash; a lone '/' is kept.
    while (FRoot.endsWith(u'/') && FRoot.size() > 1)
        FRoot.chop(1);
    FImageFolders = imageFolders;
}

QString TStaticFiles::Inside(const QString &file, const QString &folder)
{
    const QFileInfo info(file);
    if (!info.exists() || !info.isFile())
        return {};
    const QString canonical = info.canonicalFilePath();
    const QString base = CanonicalFolder(folder);
    if (base.isEmpty() || !canonical.startsWith(base))
        return {};
    return canonical;
}

QString TStaticFiles::Resolve(const QString &path) const
{
    if (path.isEmpty() || !path.startsWith(u'/') || path.contains(QStringLiteral("..")) || path.contains(QChar(0))
        || path.contains(u'\\'))
        return {};
    QString relative = path;
    // A directory request such as /player/ becomes /player/index.html before either lookup.
    if (relative.endsWith(u'/'))
        relative += QStringLiteral("index.html");
    const QString inRoot = Inside(FRoot + relative, FRoot);
    if (!inRoot.isEmpty())
        return inRoot;
    // Pictures are named in the replies by their local paths.
    for (const QString &folder : FImageFolders) {
        // Here the request path itself is the local path, so /home/u/art/a.jpg is accepted only if
        // its canonical form lies under a canonical image folder.
        const QString inImages = Inside(relative, folder);
        if (!inImages.isEmpty())
            return inImages;
    }
    return {};
}

QByteArray TStaticFiles::ContentType(const QString &fileName)
{
    static const struct {
        const char *Extension;
        const char *Type;
    } types[] = {
        {".css", "text/css"},   {".jpg", "image/jpeg"},      {".png", "image/png"}, {".gif", "image/gif"},
        {".mp3", "audio/mpeg"}, {".ogg", "audio/ogg"},       {".js", "text/javascript"},
    };
    const QString name = fileName.mid(fileName.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    const QString extension = name.mid(dot);
    for (const auto &t : types)
        if (extension == QLatin1String(t.Extension))
            return t.Type;
    return {};
}
