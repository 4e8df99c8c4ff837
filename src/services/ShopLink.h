#pragma once

#include <QString>

// The web shop's album search for an artist and album title.
QString AlbumShopUrl(const QString &artist, const QString &album);
// Opens AlbumShopUrl in the user's browser.
void OpenAlbumShop(const QString &artist, const QString &album);
