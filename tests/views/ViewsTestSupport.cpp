/*
 * Shared support for the views tests: a fixture on top of the sync fixture that points the listed
 * extra services at one loopback fake, routes captured Last.fm and YouTube replies there with
 * their picture addresses rewritten to fake paths, and answers each such path with a generated
 * picture. Library rows are added through the database helper or plain SQL, picture files are
 * written straight into the data folders, and a player is built on first use. The destructor
 * releases the player, waits for picture workers and only then clears the service keys. Free
 * helpers pump the event loop until a condition holds and save widget screenshots.
 */
#include "ViewsTestSupport.h"

#include "support/Paths.h"
#include "support/ServiceKeys.h"
#include "views/common/PictureJob.h"
#include "views/common/ViewServices.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QBuffer>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>
#include <QThread>
#include <QWidget>

// Polls cond between short slices of event processing, so queued signals and worker replies are
// delivered while waiting. cond is checked before the deadline, so a condition already true
// returns true even with timeoutMs 0.
bool WaitFor(const std::function<bool()> &cond, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!cond()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns as soon as nothing is pending, so the short sleep keeps the loop
        // from spinning at full speed.
        QThread::msleep(2);
    }
    return true;
}

// The folder comes from the TUNELARK_VIEWS_ARTEFACTS build definition and is created on demand
// (mkpath also succeeds when it exists); the returned path is folder/name.png, for the caller to
// report.
QString SaveArtefact(QWidget *widget, const QString &name)
{
    const QString folder = QStringLiteral(TUNELARK_VIEWS_ARTEFACTS);
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name + QStringLiteral(".png");
    widget->grab().save(path, "PNG");
    return path;
}

TViewsFixture::TViewsFixture()
{
    // Held in a member so these services stay routed to Fake for as long as the fixture lives.
    FMoreEndpoints = std::make_unique<TEndpointsScope>(
        TEndpointsScope::At(Fake, {"youtube", "youtube-web", "google-maps", "google-maps-web", "wikidata", "commons",
                                   "wikipedia-ru", "wikipedia-en", "deezer"}));
    // Keys for Last.fm and YouTube; the destructor clears them with ResetServiceKeys.
    SetServiceKey(QStringLiteral("lastfm-key"), QStringLiteral("0123456789abcdef0123456789abcdef"));
    SetServiceKey(QStringLiteral("lastfm-secret"), QStringLiteral("fedcba9876543210fedcba9876543210"));
    SetServiceKey(QStringLiteral("youtube-key"), QStringLiteral("test-youtube-key"));
    // Any static map request is answered with a 298x157 PNG, whatever its parameters.
    Fake.Route("GET", "/maps/api/staticmap", TFakeReply::Text(EncodedImage(298, 157, "PNG"), 200, "image/png"));
}

TViewsFixture::~TViewsFixture()
{
    // Reset explicitly so the player is gone before the wait on picture workers and the key reset
    // below, instead of at member destruction afterwards.
    FPlayer.reset();
    // Workers still running must not outlive the fake they talk to unnoticed.
    TPictureJob::WaitIdle(20000);
    // Keys are cleared only after the picture workers have gone idle.
    ResetServiceKeys();
}

void TViewsFixture::LastFM(const QString &method, const QString &fixture, const QString &pictureExtension)
{
    const QString base = Fake.BaseUrl();
    QByteArray body = TFakeService::ReadFixture(fixture);
    // The capture's pictures lie on Last.fm's hosts: here they come from the fake.
    for (const char *host : {"http://userserve-ak.last.fm/serve/", "https://lastfm-img2.akamaized.net/i/u/"})
        body.replace(host, (base + QStringLiteral("/pictures/")).toUtf8());
    // Only an extension directly before a closing quote is swapped, so only picture addresses
    // ending a JSON string change; this is how tests serve addresses such as .webp.
    if (!pictureExtension.isEmpty()) {
        body.replace(".jpg\"", pictureExtension.toUtf8() + '"');
        body.replace(".png\"", pictureExtension.toUtf8() + '"');
    }
    // Every rewritten address, from /pictures/ up to its closing quote, gets a route; a path
    // listed twice is routed twice with identical bytes.
    static const QRegularExpression picture(QStringLiteral("/pictures/[^\"]+"));
    for (const QRegularExpressionMatch &match : picture.globalMatch(QString::fromUtf8(body))) {
        const QString path = match.captured(0);
        // The extension picks the encoding: png in any case gives a PNG with image/png, anything
        // else, webp included, a JPEG with image/jpeg.
        const QString ext = path.section(u'.', -1).toLower();
        // The same path always gives the same seed below 997, so a picture keeps its colours while
        // different paths usually differ.
        const int seed = int(qHash(path) % 997);
        Fake.Route("GET", path, ext == u"png" ? TFakeReply::Text(VariedPicture(300, 200, seed, "PNG"), 200, "image/png")
                                              : TFakeReply::Text(VariedPicture(300, 200, seed, "JPG"), 200, "image/jpeg"));
    }
    // The parameter filter lets several captures share /2.0/, one route per method.
    Fake.Route("GET", "/2.0/", TFakeReply::Text(body, 200, "application/json"), {{"method", method}});
}

int TViewsFixture::AddArtist(const QString &name, const QString &mbid)
{
    return DB->AddArtist(name, mbid);
}

int TViewsFixture::AddAlbum(int artistId, const QString &title, const QString &date, int type, const QString &group,
                            bool queued)
{
    // A queued album also gets a Download row with id_type 1 and the album id as its text value.
    const int id = DB->AddAlbum2(artistId, title, date, type, group, false);
    if (queued)
        Exec(QStringLiteral("INSERT INTO Download (id_type, value) VALUES (1, '%1')").arg(id));
    return id;
}

int TViewsFixture::AddRelease(int albumId, const QString &title, const QString &date, const QString &discid)
{
    // The three texts go through one multi-argument arg call after %1 is filled, so a % sequence
    // inside one of them is not replaced again.
    Exec(QStringLiteral("INSERT INTO AlbumRelease (id_album, title, date, discid) VALUES (%1, '%2', '%3', '%4')")
             .arg(albumId)
             .arg(title, date, discid));
    // The new id is read back as the largest id in the table.
    return Scalar(QStringLiteral("SELECT max(id) FROM AlbumRelease")).toInt();
}

int TViewsFixture::AddTrack(int releaseId, int number, const QString &title, int seconds, const QString &recording)
{
    // Each single arg call fills the lowest placeholder left, so the calls must stay in the order
    // %1 to %5; %5 has no quotes in the template.
    Exec(QStringLiteral("INSERT INTO Track (id_album_release, number, title, time, recording_mbid) VALUES (%1, '%2', '%3', %4, %5)")
             .arg(releaseId)
             .arg(number)
             .arg(title)
             .arg(seconds)
             .arg(recording.isEmpty() ? QStringLiteral("NULL") : u'\'' + recording + u'\''));
    return Scalar(QStringLiteral("SELECT max(id) FROM Track")).toInt();
}

QByteArray VariedPicture(int width, int height, int seed, const char *format)
{
    // The hue steps 47 degrees per seed and wraps at 360: seed 3 gives a background from hue 141
    // to 201 and a disc of hue 321, so neighbouring seeds look clearly different.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient back(0, 0, width, height);
    back.setColorAt(0, QColor::fromHsv((seed * 47) % 360, 110, 200));
    back.setColorAt(1, QColor::fromHsv((seed * 47 + 60) % 360, 160, 90));
    painter.fillRect(image.rect(), back);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsv((seed * 47 + 180) % 360, 90, 235, 200));
    // A centred, half-transparent disc with a radius of a third of the shorter side: 66 pixels for
    // 300x200.
    painter.drawEllipse(QPoint(width / 2, height / 2), std::min(width, height) / 3, std::min(width, height) / 3);
    // Painting must be finished before the image is encoded below.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encodes into the byte array in memory; format names a Qt image writer such as PNG or JPG,
    // and an unknown one leaves the result empty.
    image.save(&buffer, format);
    return bytes;
}

void TViewsFixture::WriteArtistPicture(int artistId, const char *format)
{
    // The extension is the format lower-cased, so JPG gives <id>.jpg; the artist id itself is the
    // seed, so each artist gets its own colours.
    const QString ext = QString::fromLatin1(format).toLower();
    QFile file(Paths().ArtistImageFolder + QString::number(artistId) + u'.' + ext);
    file.open(QIODevice::WriteOnly);
    file.write(VariedPicture(400, 300, artistId, format));
}

void TViewsFixture::WriteAlbumPicture(int albumId)
{
    QFile file(Paths().AlbumImageFolder + QString::number(albumId) + QStringLiteral(".jpg"));
    file.open(QIODevice::WriteOnly);
    // Album pictures are always JPEGs seeded with albumId + 3, so album 4 paints with seed 7 and
    // looks unlike artist 4's picture.
    file.write(VariedPicture(300, 300, albumId + 3, "JPG"));
}

void TViewsFixture::YouTubeSearch()
{
    // The thumbnail host is rewritten to the fake's /pictures/ paths, the search reply answers any
    // query, and only default.jpg thumbnails get a 120x90 JPEG route.
    QByteArray body = TFakeService::ReadFixture(QStringLiteral("youtube/search.list-keywords-videos.json"));
    body.replace("https://i.ytimg.com/", (Fake.BaseUrl() + QStringLiteral("/pictures/")).toUtf8());
    Fake.Route("GET", "/youtube/v3/search", TFakeReply::Text(body, 200, "application/json"));
    static const QRegularExpression thumbnail(QStringLiteral("/pictures/vi/[^/]+/default.jpg"));
    for (const QRegularExpressionMatch &match : thumbnail.globalMatch(QString::fromUtf8(body)))
        Fake.Route("GET", match.captured(0), TFakeReply::Text(EncodedImage(120, 90, "JPG"), 200, "image/jpeg"));
}

TPlayerFrame *TViewsFixture::Player()
{
    // Built on the first call and kept, so all calls in a test share one player; audio goes to the
    // null output, no video is rendered, and the frame works on the fixture's database.
    if (!FPlayer) {
        TEngineConfig engine;
        engine.AudioOutput = QStringLiteral("null");
        engine.Video = TVideoRenderer::None;
        FPlayer = std::make_unique<TPlayerFrame>(DB.get(), engine);
    }
    return FPlayer.get();
}
