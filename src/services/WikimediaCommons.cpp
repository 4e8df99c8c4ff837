/*
 * Builds Special:FilePath thumbnail addresses for Commons files on the "commons" endpoint,
 * normalising the file name the way wiki page names are written.
 */
#include "services/WikimediaCommons.h"

#include "support/Endpoints.h"
#include "support/UrlUtils.h"

QString CommonsThumbUrl(const QString &fileName, int width)
{
    QString name = fileName.trimmed();
    // A "File:" prefix in any letter case is dropped, so "file:The Fabs.JPG" and "The Fabs.JPG"
    // give the same address.
    if (name.startsWith(QStringLiteral("File:"), Qt::CaseInsensitive))
        name = name.mid(5);
    if (name.isEmpty())
        return QString();
    name.replace(u' ', u'_');
    return Endpoint(QStringLiteral("commons")) + QStringLiteral("/wiki/Special:FilePath/") + UrlEncode(name)
           + QStringLiteral("?width=") + QString::number(width);
}
