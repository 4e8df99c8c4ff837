/*
 * TFileMask splits a semicolon list of masks into three parts: a match-all flag, a set of plain
 * lower-case extensions, and other wildcards matched as case-insensitive regular expressions.
 * ListFolder reads one folder with opendir and readdir. It resolves unknown and link entry types
 * with lstat and stat, filters files through the mask, and sorts both lists.
 */
#include "sync/FileList.h"

#include "support/FileNames.h"
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

TFileMask::TFileMask(const QString &masks)
{
    for (const QString &part : masks.split(u';', Qt::SkipEmptyParts)) {
        const QString mask = part.trimmed();
        // "*" or "*.*" sets FAll, which makes Matches ignore every other mask in the list.
        if (mask == u"*" || mask == u"*.*") {
            FAll = true;
        } else if (mask.startsWith(QLatin1String("*.")) && !mask.mid(1).contains(u'*') && !mask.contains(u'?')) {
            FExtensions.insert(mask.mid(1).toLower());
        } else if (!mask.isEmpty()) {
            FPatterns.append(mask);
        }
    }
}

bool TFileMask::Matches(const QString &name) const
{
    if (FAll)
        return true;
    const qsizetype dot = name.lastIndexOf(u'.');
    // The extension is taken from the last dot: "x.tar.flac" gives ".flac". A name without a dot
    // skips the set and goes straight to the patterns.
    if (dot >= 0 && FExtensions.contains(name.mid(dot).toLower()))
        return true;
    for (const QString &pattern : FPatterns) {
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                    QRegularExpression::CaseInsensitiveOption);
        if (re.match(name).hasMatch())
            return true;
    }
    return false;
}

namespace {

void SortIgnoringCase(QStringList &names)
{
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        // Names equal ignoring case are then ordered case-sensitively, so "A.mp3" and "a.mp3"
        // always come out in the same order.
        return c != 0 ? c < 0 : a < b;
    });
}

} // namespace

bool ListFolder(const QString &path, const TFileMask &fileMask, QStringList &folders, QStringList &files, QString *error)
{
    // Both lists are cleared first, so a folder that cannot be opened leaves them empty.
    folders.clear();
    files.clear();
    QByteArray base = EncodeFileName(path);
    DIR *dir = opendir(base.constData());
    if (!dir) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The separator is added once, so base + raw is a full path even for "/".
    if (!base.endsWith('/'))
        base += '/';
    while (const dirent *entry = readdir(dir)) {
        const char *raw = entry->d_name;
        // Only "." and ".." are skipped; hidden names such as ".cover" are still listed.
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            continue;
        unsigned char type = entry->d_type;
        // With an empty mask, regular files are dropped before any stat call. Links and unknown
        // types still go through lstat below.
        if (type == DT_REG && fileMask.MatchesNone())
            continue;
        if (type == DT_UNKNOWN || type == DT_LNK) {
            // The kind of a link is the kind of its target; a link to a folder is never entered.
            struct stat st;
            const QByteArray full = base + raw;
            if (lstat(full.constData(), &st) != 0)
                continue;
            if (S_ISLNK(st.st_mode)) {
                // stat follows the link. A broken link, or a link to a folder or anything else, is
                // dropped.
                if (stat(full.constData(), &st) != 0 || !S_ISREG(st.st_mode))
                    continue;
                type = DT_REG;
            } else {
                // Devices, sockets and other kinds become DT_UNKNOWN and are left out of both
                // lists.
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            }
        }
        if (type == DT_DIR) {
            folders.append(DecodeFileName(raw));
        } else if (type == DT_REG) {
            const QString name = DecodeFileName(raw);
            if (fileMask.Matches(name))
                files.append(name);
        }
    }
    closedir(dir);
    SortIgnoringCase(folders);
    SortIgnoringCase(files);
    return true;
}
