/*
 * Maps service names to base addresses. A built-in table is loaded lazily under gMutex and can be
 * overridden or extended by a file of "name=base" lines named by an environment variable.
 */
#include "support/Endpoints.h"

#include "support/Errors.h"
#include "support/Log.h"

#include <QFile>
#include <QHash>
#include <mutex>

namespace {

const struct {
    const char *Name;
    const char *Base;
} Defaults[] = {
    {"musicbrainz", "https://musicbrainz.org"},
    {"lastfm", "https://ws.audioscrobbler.com"},
    {"lastfm-web", "https://www.last.fm"},
    {"bandsintown", "https://rest.bandsintown.com"},
    {"amazon", "https://webservices.amazon.co.uk"},
    {"ozon", "https://www.ozon.ru"},
    {"vk-api", "https://api.vk.com"},
    {"vk-oauth", "https://oauth.vk.com"},
    {"vk-web", "https://vk.com"},
    {"microsoft-login", "https://login.live.com"},
    {"onedrive", "https://api.onedrive.com"},
    {"google-oauth", "https://accounts.google.com"},
    {"google-token", "https://www.googleapis.com"},
    {"google-drive", "https://www.googleapis.com"},
    {"dropbox-api", "https://api.dropboxapi.com"},
    {"dropbox-content", "https://content.dropboxapi.com"},
    {"dropbox-web", "https://www.dropbox.com"},
    {"youtube", "https://www.googleapis.com"},
    {"youtube-web", "https://www.youtube.com"},
    {"soundcloud", "https://api.soundcloud.com"},
    {"soundcloud-web", "https://soundcloud.com"},
    {"coverartarchive", "https://coverartarchive.org"},
    {"billboard", "https://www.billboard.com"},
    {"google-maps", "https://maps.googleapis.com"},
    {"google-maps-web", "https://www.google.com"},
    {"qr", "https://api.qrserver.com"},
    {"backend", "https://api.tunelark.app"},
    {"facebook", "https://www.facebook.com"},
    {"twitter", "https://twitter.com"},
    // Open services that need no key.
    {"wikidata", "https://www.wikidata.org"},
    {"commons", "https://commons.wikimedia.org"},
    {"wikipedia-ru", "https://ru.wikipedia.org"},
    {"wikipedia-en", "https://en.wikipedia.org"},
    {"deezer", "https://api.deezer.com"},
    {"listenbrainz", "https://api.listenbrainz.org"},
    {"radio-browser", "https://all.api.radio-browser.info"},
};

std::mutex gMutex;
QHash<QString, QString> gTable;
bool gLoaded = false;

QString WithoutTrailingSlash(QString base)
{
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

// Called with gMutex held.
void Load()
{
    gTable.clear();
    for (const auto &d : Defaults)
        gTable.insert(QLatin1String(d.Name), QLatin1String(d.Base));
    // The flag is set before the file is read, so a missing or unreadable file is logged once and
    // not retried until ReloadEndpoints.
    gLoaded = true;
    const QString path = qEnvironmentVariable("TUNELARK_ENDPOINTS");
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        WriteLog("Endpoints file " + path + " error: " + file.errorString());
        return;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // A line with no '=' or with an empty name is logged and skipped.
        if (eq <= 0) {
            WriteLog("Endpoints file " + path + " error: bad line \"" + line + "\"");
            continue;
        }
        // A later line for the same name replaces the earlier one, and trailing slashes are
        // removed so callers can append paths starting with '/'.
        gTable.insert(line.left(eq).trimmed(), WithoutTrailingSlash(line.mid(eq + 1).trimmed()));
    }
}

} // namespace

QString Endpoint(const QString &name)
{
    std::lock_guard lock(gMutex);
    if (!gLoaded)
        Load();
    const auto it = gTable.constFind(name);
    if (it == gTable.constEnd())
        throw EError("Unknown service endpoint \"" + name + "\".");
    return it.value();
}

void ReloadEndpoints()
{
    std::lock_guard lock(gMutex);
    // Load clears the table and starts again from the built-in entries, so an entry removed from
    // the file returns to its default.
    Load();
}

QStringList EndpointNames()
{
    QStringList names;
    // Only built-in names are listed; names added by the file are not.
    for (const auto &d : Defaults)
        names << QLatin1String(d.Name);
    return names;
}
