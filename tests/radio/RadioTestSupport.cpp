#include "RadioTestSupport.h"

#include "player/FindArtistMBID.h"
#include "services/MusicBrainz.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

QString FFInfoTool()
{
    return QStringLiteral(TUNELARK_TEST_PROGRAM_DIR "/ffinfo");
}

QString MakeTool(const QTemporaryDir &folder, const QString &name, const QByteArray &body)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // The body is wrapped in a sh shebang and made executable by the owner only.
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QString FFInfoAnswering(const QTemporaryDir &folder, const QByteArray &metadataJson)
{
    // The static counter gives each call its own file, so scripts from earlier calls are never
    // overwritten. Each run appends its first argument, the URL, to ffinfo-runs.
    static int n = 0;
    return MakeTool(folder, QStringLiteral("ffinfo-%1").arg(++n),
                    "echo \"$1\" >> \"$(dirname \"$0\")/ffinfo-runs\"\ncat <<'END'\n{\"metadata\": " + metadataJson + "}\nEND");
}

TIcyStation::TIcyStation(const QByteArray &name, const QByteArray &title)
{
    QFile file(TestMedia().Radio);
    file.open(QIODevice::ReadOnly);
    const QByteArray mp3 = file.readAll();
    FServer = std::make_unique<TLoopbackServer>([mp3, name, title](const QByteArray &request) {
        TLoopbackReply reply;
        reply.Head = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name: " + name + "\r\nicy-br: 128";
        reply.Body = mp3;
        // Inline titles are sent only when the request asks for them with icy-metadata: 1, in any
        // letter case. They are inserted every 4096 bytes of MP3.
        if (request.toLower().contains("icy-metadata: 1")) {
            reply.Head += "\r\nicy-metaint: 4096";
            reply.IcyMetaInt = 4096;
            reply.IcyMetadata = "StreamTitle='" + title + "';";
        } else {
            reply.IcyMetaInt = 0;
        }
        return reply;
    });
}

TSilentStation::TSilentStation()
{
    FServer = std::make_unique<TLoopbackServer>([](const QByteArray &) {
        TLoopbackReply reply;
        reply.Silent = true;
        return reply;
    });
}

TRadioTest::TRadioTest()
{
    Db.Connect();
    // Recording searches return nothing, so the player never asks MusicBrainz for recordings
    // during these tests.
    TFindArtistMBID::SetRecordingSearch([](const QString &) { return std::vector<TMBRecording>(); });
    TEngineConfig engine;
    engine.AudioOutput = "null";
    engine.Video = TVideoRenderer::None;
    Player = std::make_unique<TPlayerFrame>(&Db, engine);
    Player->SetVisible(true);
    Player->SetLastFMKeys("test-key", "test-secret");
    Radio = std::make_unique<TRadio>(&Db, Player.get(), Config());
}

TRadioTest::~TRadioTest()
{
    // Radio is released before Player because it holds Player's pointer, and then the default
    // recording search is restored.
    Radio.reset();
    Player.reset();
    TFindArtistMBID::SetRecordingSearch({});
}

TRadioConfig TRadioTest::Config() const
{
    TRadioConfig config;
    config.FFInfoTool = FFInfoTool();
    config.LastFMKey = "test-key";
    config.LastFMSecret = "test-secret";
    config.CatalogueSalt = "abcde12345";
    // This path names a file that is never created, so resolving a TuneIn page fails unless a test
    // builds its own tool.
    config.YouTubeDLTool = Tools.filePath("no-yt-dlp");
    return config;
}

void TRadioTest::ServeArtistPicture(const QString &artist, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QString path = "/pictures/" + QString(artist).replace(' ', '_') + ".png";
    Fake.Route("GET", path, TFakeReply::Text(png, 200, "image/png"));
    // The small image URL has no route on the fake. Only the extralarge one, stored under the
    // artist's name with spaces as underscores, serves the PNG.
    const QByteArray info = R"({"artist": {"name": ")" + artist.toUtf8() + R"(", "image": [)"
                            R"({"#text": ")" + Fake.BaseUrl().toUtf8() + "/small.png" + R"(", "size": "small"},)"
                            R"({"#text": ")" + Fake.BaseUrl().toUtf8() + path.toUtf8() + R"(", "size": "extralarge"}]}})";
    Fake.Route("GET", "/2.0/", TFakeReply::Text(info, 200, "application/json"), {{"method", "artist.getinfo"}, {"artist", artist}});
}
