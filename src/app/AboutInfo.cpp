/*
 * Formats the four version numbers as the about panel's version line, and fills the about data
 * from values defined at build time.
 */
#include "app/AboutInfo.h"

#include "app/AboutConfig.h"

QString TAboutInfo::VersionText() const
{
    return QString::asprintf("Версия: %d.%d.%d.%d", Version[0], Version[1], Version[2], Version[3]);
}

TAboutInfo TAboutInfo::BuiltIn()
{
    TAboutInfo info;
    info.Version = TUNELARK_ABOUT_VERSION;
    info.Site = QStringLiteral(TUNELARK_MAKER_SITE);
    info.Social = QStringLiteral(TUNELARK_MAKER_SOCIAL);
    info.Email = QStringLiteral(TUNELARK_MAKER_EMAIL);
    return info;
}
