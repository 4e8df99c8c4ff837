#pragma once

#include <QByteArray>
#include <QString>

// Pictures that services serve for an artist or album they have no picture of: Last.fm's grey star
// (image id 2a96cbd8b46e442fc41c2b86b821562f, and c6f59c1e5e7240a4c0d427abd71f3dbb of its albums) and
// Deezer's silhouette (an empty image id, or the digest of nothing). Such a picture counts as none.

// True for the address of a known placeholder, and for an empty address.
bool IsPlaceholderPictureUrl(const QString &url);

// The content digest the placeholder table of the library keeps (SHA-1 of the bytes).
QByteArray PictureDigest(const QByteArray &bytes);
