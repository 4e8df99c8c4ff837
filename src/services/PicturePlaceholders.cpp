/*
 * Recognises placeholder picture addresses by fixed image ids anywhere in the address and by the
 * id segment after a picture-kind marker, and digests picture bytes with SHA-1.
 */
#include "services/PicturePlaceholders.h"

#include <QCryptographicHash>

namespace {

const char *const LastFMPlaceholderIds[] = {"2a96cbd8b46e442fc41c2b86b821562f", "c6f59c1e5e7240a4c0d427abd71f3dbb"};

} // namespace

bool IsPlaceholderPictureUrl(const QString &url)
{
    const QString address = url.trimmed();
    // A blank or whitespace-only address counts as a placeholder, so it is treated as no picture.
    if (address.isEmpty())
        return true;
    for (const char *id : LastFMPlaceholderIds) {
        if (address.contains(QLatin1String(id), Qt::CaseInsensitive))
            return true;
    }
    // Deezer's picture ids are the digest of the picture: none, or the digest of no bytes at all.
    for (const char *kind : {"/images/artist/", "/images/cover/"}) {
        const qsizetype at = address.indexOf(QLatin1String(kind));
        if (at < 0)
            continue;
        const QString rest = address.mid(at + qsizetype(qstrlen(kind)));
        // The id runs up to the next slash, and left(-1) keeps the whole rest when none is left;
        // "/images/cover//500x500.jpg" yields an empty id.
        const QString id = rest.left(rest.indexOf(u'/'));
        if (id.isEmpty() || id.compare(QLatin1String("d41d8cd98f00b204e9800998ecf8427e"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray PictureDigest(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}
