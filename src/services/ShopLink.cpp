/*
 * Builds a web shop's album search address, with artist and album joined by a space and encoded as
 * one text parameter, and opens it in the desktop browser.
 */
#include "services/ShopLink.h"

#include "support/Endpoints.h"
#include "support/UrlUtils.h"

#include <QDesktopServices>
#include <QUrl>

QString AlbumShopUrl(const QString &artist, const QString &album)
{
    return Endpoint(QStringLiteral("ozon")) + QStringLiteral("/?context=search&group=div_music&text=")
        + UrlEncode(artist + u' ' + album) + QStringLiteral("&partner=tunelark");
}

void OpenAlbumShop(const QString &artist, const QString &album)
{
    QDesktopServices::openUrl(QUrl(AlbumShopUrl(artist, album)));
}
