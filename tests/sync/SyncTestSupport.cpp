/*
 * Support code for the synchronisation tests. TRecordedViews turns each view callback into a text
 * line appended under a mutex. WriteAudioFile copies an ffmpeg-made one-second template and tags
 * it through TagLib. TFakeMusicBrainz answers searches and browses on the loopback fake: the
 * routes read hash maps shared with Recording and Discography, and Releases registers fixed
 * replies per release. TSyncFixture builds a temporary data folder, redirects paths and the log
 * into it, copies in the blank database and connects, and points every listed web service at the
 * one fake until the fixture ends.
 */
#include "SyncTestSupport.h"

#include "storage/SqlQuery.h"
#include "support/Log.h"
#include "support/Paths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <fileref.h>
#include <tpropertymap.h>

// ---- recorded views

void TRecordedViews::Record(const QString &call)
{
    // Record, Calls and Clear share FMutex, so callbacks from worker threads append whole lines
    // without interleaving.
    std::lock_guard lock(FMutex);
    FCalls.append(call);
}

QStringList TRecordedViews::Calls() const
{
    std::lock_guard lock(FMutex);
    // Returns the list by value under the lock, so the caller can inspect it while recording goes
    // on.
    return FCalls;
}

void TRecordedViews::Clear()
{
    std::lock_guard lock(FMutex);
    FCalls.clear();
}

void TRecordedViews::ArtistsAdded(const QList<TNewArtist> &artists)
{
    // One downloading artist "Band X" records "ArtistsAdded Band X*"; several names are joined
    // with commas.
    QStringList names;
    for (const TNewArtist &a : artists)
        names.append(a.Name + (a.Downloading ? QStringLiteral("*") : QString()));
    Record(QStringLiteral("ArtistsAdded ") + names.join(u','));
}

void TRecordedViews::ArtistDownloadQueued(int id, const QString &mbid)
{
    Record(QStringLiteral("ArtistDownloadQueued %1 %2").arg(id).arg(mbid));
}

void TRecordedViews::ArtistAlbumsArrived(const QString &mbid, int id)
{
    Record(QStringLiteral("ArtistAlbumsArrived %1 %2").arg(mbid).arg(id));
}

void TRecordedViews::ArtistImageChanged(int id)
{
    Record(QStringLiteral("ArtistImageChanged %1").arg(id));
}

void TRecordedViews::AlbumArrived(int albumId, const QString &group)
{
    Record(QStringLiteral("AlbumArrived %1 %2").arg(albumId).arg(group));
}

void TRecordedViews::ChartLoaded(TChartKind kind)
{
    // The chart kind is recorded as its integer value.
    Record(QStringLiteral("ChartLoaded %1").arg(static_cast<int>(kind)));
}

void TRecordedViews::ChartFailed(TChartKind kind, const QString &message)
{
    Record(QStringLiteral("ChartFailed %1 %2").arg(static_cast<int>(kind)).arg(message));
}

// ---- audio files

namespace {

QString TemplateFile(const QString &kind)
{
    // The static folder lives for the whole process, so each kind is generated once and later
    // calls reuse the file.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("template.") + kind);
    if (!QFile::exists(path)) {
        // "mp3" gets a 32 kbit/s LAME encode; any other kind gets FLAC.
        const QStringList codec = kind == u"mp3" ? QStringList{"-c:a", "libmp3lame", "-b:a", "32k"} : QStringList{"-c:a", "flac"};
        QProcess ffmpeg;
        // A one-second 440 Hz mono sine at 8 kHz from ffmpeg's lavfi source keeps the template
        // tiny.
        ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000",
                                                           "-t", "1", "-ac", "1"} + codec + QStringList{path});
        // A timeout of 30 s, a process that never started or a nonzero exit all throw, so a test
        // fails loudly instead of tagging a missing file.
        if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0)
            throw std::runtime_error("ffmpeg could not make the audio template");
    }
    return path;
}

TagLib::String Tag(const QString &text)
{
    // Converting through UTF-8 keeps Cyrillic tag text intact.
    return TagLib::String(text.toStdString(), TagLib::String::UTF8);
}

} // namespace

void WriteAudioFile(const QString &path, const QString &artist, const QString &title, const QString &album, int track,
                    const QString &date)
{
    // Chosen by extension, case-insensitively: "a.FLAC" gives flac, and anything else, including
    // no extension, gives mp3.
    const QString kind = path.section(u'.', -1).toLower() == u"flac" ? QStringLiteral("flac") : QStringLiteral("mp3");
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QFile::copy does not overwrite, so an earlier file at this path is removed first.
    QFile::remove(path);
    if (!QFile::copy(TemplateFile(kind), path))
        throw std::runtime_error("cannot copy the audio template");
    // Makes the copy writable by its owner before TagLib saves into it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    TagLib::FileRef file(QFile::encodeName(path).constData());
    TagLib::PropertyMap tags;
    // Empty texts and a track of zero or less leave that tag out, so tests can make files that
    // lack it.
    if (!artist.isEmpty())
        tags["ARTIST"] = Tag(artist);
    if (!title.isEmpty())
        tags["TITLE"] = Tag(title);
    if (!album.isEmpty())
        tags["ALBUM"] = Tag(album);
    if (track > 0)
        tags["TRACKNUMBER"] = Tag(QString::number(track));
    if (!date.isEmpty())
        tags["DATE"] = Tag(date);
    file.file()->setProperties(tags);
    file.save();
}

// ---- fake MusicBrainz

namespace {

QByteArray Esc(const QString &text)
{
    // Escapes markup characters and encodes as UTF-8 so names with &, < or quotes keep the XML
    // well formed.
    return text.toHtmlEscaped().toUtf8();
}

QString Quoted(const QString &value)
{
    QString escaped = value;
    // Backslashes are doubled before quotes are escaped, so the added backslashes are not doubled
    // again: AC"DC becomes "AC\"DC".
    escaped.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\""));
    return u'"' + escaped + u'"';
}

TFakeReply Xml(const QByteArray &body)
{
    // Every fake reply is a 200 with an XML content type.
    return TFakeReply::Text(body, 200, "application/xml; charset=utf-8");
}

} // namespace

QByteArray TFakeMusicBrainz::Metadata(const QByteArray &inner)
{
    // The ext namespace is declared because recording replies carry ext:score.
    return R"(<?xml version="1.0" encoding="UTF-8"?><metadata xmlns="http://musicbrainz.org/ns/mmd-2.0#" )"
           R"(xmlns:ext="http://musicbrainz.org/ns/ext#-2.0">)"
        + inner + "</metadata>";
}

TFakeMusicBrainz::TFakeMusicBrainz(TFakeService &fake) : FFake(fake)
{
    // The handlers capture their own copies of the shared pointers, so they see entries added
    // later by Recording and Discography and keep the maps alive while the fake holds the routes.
    auto mutex = FMutex;
    auto recordings = FRecordings;
    auto groups = FGroups;
    FFake.Route("GET", "/ws/2/recording/", [mutex, recordings](const TFakeRequest &r) {
        std::lock_guard lock(*mutex);
        QByteArray inner = "<recording-list>";
        // Only an exact query text matches; any other search gets an empty recording list.
        const auto it = recordings->constFind(r.Param("query"));
        if (it != recordings->constEnd()) {
            inner += "<recording id=\"" + Esc(it->Id) + "\" ext:score=\"" + QByteArray::number(it->Score) + "\"><title>"
                + Esc(it->Title) + "</title><artist-credit><name-credit><artist id=\"" + Esc(it->ArtistId) + "\"><name>"
                + Esc(it->ArtistName) + "</name></artist></name-credit></artist-credit></recording>";
        }
        return Xml(Metadata(inner + "</recording-list>"));
    });
    // Search pages carry the statuses of the groups' releases, browse pages their dates.
    FFake.Route("GET", "/ws/2/release-group/", [mutex, groups](const TFakeRequest &r) {
        std::lock_guard lock(*mutex);
        // Drops the query's first five characters and looks up the rest as the artist id given to
        // Discography.
        const QString artist = r.Param("query").mid(5);
        QByteArray inner = "<release-group-list>";
        for (const TFakeGroup &g : groups->value(artist)) {
            // Each group gets one release "r-" plus its id, whose status is Official or Bootleg by
            // the group's flag.
            inner += "<release-group id=\"" + Esc(g.Id) + "\" type=\"" + Esc(g.Type) + "\"><title>" + Esc(g.Title)
                + "</title><release-list><release id=\"r-" + Esc(g.Id) + "\"><status>"
                + (g.Official ? "Official" : "Bootleg") + "</status></release></release-list></release-group>";
        }
        return Xml(Metadata(inner + "</release-group-list>"));
    });
    FFake.Route("GET", "/ws/2/release-group", [mutex, groups](const TFakeRequest &r) {
        std::lock_guard lock(*mutex);
        QByteArray inner = "<release-group-list>";
        // Browse requests name the artist directly in the artist parameter, with no prefix to
        // strip.
        for (const TFakeGroup &g : groups->value(r.Param("artist"))) {
            inner += "<release-group id=\"" + Esc(g.Id) + "\" type=\"" + Esc(g.Type) + "\"><title>" + Esc(g.Title)
                + "</title><first-release-date>" + Esc(g.Date) + "</first-release-date></release-group>";
        }
        return Xml(Metadata(inner + "</release-group-list>"));
    });
}

void TFakeMusicBrainz::Recording(const QString &title, const QString &artist, const TFakeRecording &recording)
{
    std::lock_guard lock(*FMutex);
    // Builds the key the same way the search route looks it up: title Song and artist Band give
    // recording:"Song" AND artist:"Band".
    FRecordings->insert(QStringLiteral("recording:") + Quoted(title) + QStringLiteral(" AND artist:") + Quoted(artist), recording);
}

void TFakeMusicBrainz::Discography(const QString &artistId, const QList<TFakeGroup> &groups)
{
    std::lock_guard lock(*FMutex);
    // Replaces any earlier list for that artist.
    FGroups->insert(artistId, groups);
}

void TFakeMusicBrainz::Releases(const QString &groupId, const QList<TFakeRelease> &releases)
{
    // Every release in the group listing is marked Official; these replies are fixed when
    // registered, not read from the shared maps.
    QByteArray list = "<release-group id=\"" + Esc(groupId) + "\"><release-list>";
    for (const TFakeRelease &release : releases) {
        list += "<release id=\"" + Esc(release.Id) + "\"><title>" + Esc(release.Title) + "</title><date>" + Esc(release.Date)
            + "</date><status>Official</status></release>";
        QByteArray media = "<release id=\"" + Esc(release.Id) + "\"><title>" + Esc(release.Title) + "</title><medium-list>";
        // Medium positions and track numbers start at 1 and restart on each medium: media of three
        // and two tracks give positions 1 and 2 and numbers 1–3 and 1–2.
        for (int m = 0; m < release.Media.size(); ++m) {
            media += "<medium><position>" + QByteArray::number(m + 1) + "</position><track-list>";
            for (int t = 0; t < release.Media[m].size(); ++t) {
                const TFakeTrack &track = release.Media[m][t];
                media += "<track id=\"t-" + Esc(track.RecordingId) + "\"><number>" + QByteArray::number(t + 1)
                    + "</number><length>" + QByteArray::number(track.LengthMs) + "</length><recording id=\""
                    + Esc(track.RecordingId) + "\"><title>" + Esc(track.Title) + "</title></recording></track>";
            }
            media += "</track-list></medium>";
        }
        // One reply per release holds its media and tracks; the group reply below lists the
        // releases with their dates.
        FFake.Route("GET", "/ws/2/release/" + release.Id, Xml(Metadata(media + "</medium-list></release>")));
    }
    FFake.Route("GET", "/ws/2/release-group/" + groupId, Xml(Metadata(list + "</release-list></release-group>")));
}

QStringList TFakeMusicBrainz::Searches() const
{
    QStringList searches;
    // Collects the query parameter of each recorded request to the recording search path.
    for (const TFakeRequest &r : FFake.Requests("/ws/2/recording/"))
        searches.append(r.Param("query"));
    return searches;
}

// ---- fixture

TSyncFixture::TSyncFixture() : FPreviousLog(LogFile())
{
    // DataFolder ends with a slash, so the paths below are plain concatenations.
    const QString data = DataFolder();
    QDir().mkpath(data + QStringLiteral("image/artist"));
    QDir().mkpath(data + QStringLiteral("image/album"));
    TPaths paths;
    paths.ProgramFolder = QStringLiteral(TUNELARK_TEST_PROGRAM_DIR "/");
    paths.DataFolder = data;
    paths.DatabaseFile = data + QStringLiteral("data");
    paths.ArtistImageFolder = data + QStringLiteral("image/artist/");
    paths.AlbumImageFolder = data + QStringLiteral("image/album/");
    paths.LogFile = data + QStringLiteral("Tunelark.log");
    SetPaths(paths);
    // The log moves into the data folder; the destructor restores the file captured in
    // FPreviousLog.
    SetLogFile(paths.LogFile);
    // Every fixture starts from its own copy of the blank database.
    if (!QFile::copy(paths.BlankDatabase(), paths.DatabaseFile))
        throw std::runtime_error("Resources/db_blank is missing: build the db_blank target");
    QFile::setPermissions(paths.DatabaseFile, QFile::ReadOwner | QFile::WriteOwner);
    DB = std::make_unique<TDB>(paths.DatabaseFile);
    DB->Connect();
    // Held until the fixture ends, so every request to these services reaches the fake.
    Endpoints = std::make_unique<TEndpointsScope>(
        TEndpointsScope::At(Fake, {"musicbrainz", "lastfm", "bandsintown", "amazon", "coverartarchive", "billboard", "wikidata",
                                   "commons", "wikipedia-ru", "wikipedia-en", "deezer"}));
}

TSyncFixture::~TSyncFixture()
{
    // Puts back the log file that was active before this fixture.
    SetLogFile(FPreviousLog);
}

TSyncContext TSyncFixture::Context()
{
    // Every view role points at the one recorder, so all callbacks land in a single ordered list.
    TSyncContext context;
    context.DB = DB.get();
    context.Ui = &Views;
    context.Artists = &Views;
    context.News = &Views;
    context.Tray = &Views;
    context.Albums = &Views;
    context.Charts = &Views;
    return context;
}

void TSyncFixture::Exec(const QString &sql)
{
    DB->Connection(TDbRole::Main).ExecDirect(sql);
}

QVariant TSyncFixture::Scalar(const QString &sql)
{
    TSqlQuery query(DB->Connection(TDbRole::Main), QStringLiteral("Scalar"), sql);
    query.Exec();
    // No rows give a null QVariant; otherwise the first column of the first row.
    return query.IsEmpty() ? QVariant() : query.Rows().Data.first().first();
}

int TSyncFixture::Count(const QString &table, const QString &where)
{
    // Count("Artist", "name = 'Twin'") runs SELECT count(*) FROM Artist WHERE name = 'Twin'; an
    // empty condition counts the whole table.
    return Scalar(QStringLiteral("SELECT count(*) FROM ") + table + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
        .toInt();
}

void TSyncFixture::ClearLog()
{
    const QString path = LogFile();
    // Detaches the logger before removing the file; reattaching it starts a new file at the same
    // path.
    SetLogFile(QString());
    QFile::remove(path);
    SetLogFile(path);
}

QStringList TSyncFixture::Log() const
{
    QFile file(LogFile());
    // A missing or unreadable log reads as no entries.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Lazily matches up to the first " hh:mm:ss " and removes it, so "<stamp> 12:00:00 Artist Band
    // X [] add in DB" becomes "Artist Band X [] add in DB".
    static const QRegularExpression stamp(QStringLiteral("^.*? \\d\\d:\\d\\d:\\d\\d "));
    QStringList lines;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
        lines.append(QString(line).remove(stamp));
    return lines;
}
