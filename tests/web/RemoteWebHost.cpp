// The program side of the browser test: a library with one album whose tracks are generated tones, the
// player on the engine without a sound device, and the remote-control window with its server switched
// on and a password set. Prints "PORT=<port>" once listening; ends when its standard input closes.

#include "player/PlayerFrame.h"
#include "player/SourceKinds.h"
#include "remote/RemoteControl.h"
#include "remote/RemoteControlModel.h"
#include "remote/RemotePassword.h"
#include "storage/DB.h"
#include "storage/SqlQuery.h"
#include "support/Paths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <cstdio>
#include <iostream>
#include <thread>

namespace {

// Generates a sine tone with ffmpeg at the given frequency and length, resampled to 8000 Hz, and
// returns the file path. If ffmpeg cannot start, runs past 60 s or exits non-zero, its merged
// output is printed and the host exits with code 2.
QString Tone(const QString &folder, const QString &name, int seconds, int frequency)
{
    const QString path = folder + u'/' + name;
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                  QStringLiteral("-i"), QStringLiteral("sine=frequency=%1:duration=%2").arg(frequency).arg(seconds),
                  QStringLiteral("-ar"), QStringLiteral("8000"), path});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        std::cerr << "ffmpeg failed: " << ffmpeg.readAll().toStdString() << std::endl;
        std::exit(2);
    }
    return path;
}

// Gets an unused IPv4 port by listening on port 0 and reading the assigned port, then closes the
// probe so the remote server can bind it.
int FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::AnyIPv4, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

int main(int argc, char **argv)
{
    // Defaults to the offscreen platform so windows can be created without a display, while a
    // platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The optional first argument is the remote password. Without it, an empty password setting is
    // stored.
    const QString password = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    QTemporaryDir data;
    // The data, database, image and log paths are redirected into the temporary directory, which
    // is removed when the host exits.
    TPaths paths = ComputePaths(QStringLiteral(TUNELARK_TEST_PROGRAM_DIR) + u'/');
    paths.DataFolder = data.path() + u'/';
    paths.DatabaseFile = paths.DataFolder + QStringLiteral("data");
    paths.ArtistImageFolder = paths.DataFolder + QStringLiteral("image/artist/");
    paths.AlbumImageFolder = paths.DataFolder + QStringLiteral("image/album/");
    paths.LogFile = paths.DataFolder + QStringLiteral("Tunelark.log");
    QDir().mkpath(paths.ArtistImageFolder);
    QDir().mkpath(paths.AlbumImageFolder);
    if (!QFile::copy(paths.BlankDatabase(), paths.DatabaseFile)) {
        std::cerr << "no blank database at " << paths.BlankDatabase().toStdString() << std::endl;
        return 2;
    }
    // The copy may carry the source file's permissions, so owner read and write are set before the
    // database is opened.
    QFile::setPermissions(paths.DatabaseFile, QFile::ReadOwner | QFile::WriteOwner);
    PrepareDataFolder(paths);

    TDB db(paths.DatabaseFile);
    db.Connect();
    db.Connection(TDbRole::Main).ExecDirect(QStringLiteral(R"SQL(
INSERT INTO Artist (id, name, mbid) VALUES (1, 'Кино', 'mbid-kino'), (2, 'Аквариум', NULL);
INSERT INTO Album (id, id_artist, title, date, id_type, mbid_group) VALUES (1, 1, 'Группа крови', '1988-01-05', 1, 'group-blood');
INSERT INTO AlbumRelease (id, id_album, title, date) VALUES (1, 1, 'Группа крови', '1988');
INSERT INTO Track (id, id_album_release, number, title, time) VALUES (1, 1, '1', 'Группа крови', 40), (2, 1, '2', 'Закрой за мной дверь', 30);
)SQL"));
    const QString first = Tone(data.path(), QStringLiteral("blood.wav"), 40, 440);
    const QString second = Tone(data.path(), QStringLiteral("door.wav"), 30, 660);
    // Each track gets one source row that points at its generated tone file, with the source name
    // in "artist - title" form.
    for (const auto &[track, name, stream] :
         {std::tuple{1, QStringLiteral("Кино - Группа крови"), first}, std::tuple{2, QStringLiteral("Кино - Закрой за мной дверь"), second}})
        TSqlQuery(db.Connection(TDbRole::Main), QStringLiteral("add"),
                  QStringLiteral("INSERT INTO TrackSources (id_track, source_name, id_source_from, stream) VALUES (:t, :n, 7, :s)"))
            .Bind(QStringLiteral("t"), track)
            .Bind(QStringLiteral("n"), name)
            .Bind(QStringLiteral("s"), stream)
            .Exec();

    // The port, the active flag and the password are stored as settings before the remote-control
    // window is created.
    const int port = FreePort();
    db.SetSetting(QString::fromLatin1(SettingsKeys::RemoteControlServerPort.Key), port);
    db.SetSetting(QString::fromLatin1(SettingsKeys::RemoteControlServerActive.Key), true);
    db.SetSetting(QString::fromLatin1(SettingsKeys::RemoteControlServerPassword.Key),
                  // The form older versions stored: the page's sign-in replaces it.
                  password.isEmpty() ? QString() : RemotePasswordMd5Form(password));

    // Sources come from the library only: no web search.
    TSourceKinds::Instance().SetSearches({});
    // A null audio output and no video renderer let the player run without a sound device or
    // display.
    TEngineConfig engine;
    engine.AudioOutput = "null";
    engine.Video = TVideoRenderer::None;
    TPlayerFrame player(&db, engine);
    player.SetVisible(true);
    TRemoteControl window(&db, &player);
    // If the server is not running, its error text is printed and the host exits with code 3.
    if (!window.Model()->Running()) {
        std::cerr << window.Model()->ErrorText().toStdString() << std::endl;
        return 3;
    }
    // std::endl flushes the line, so a parent reading the pipe sees the port at once.
    std::cout << "PORT=" << port << std::endl;

    // A detached thread reads standard input until end of file or an error, then queues quit on
    // the application's event loop. Closing the parent's end of the pipe therefore ends the host.
    std::thread([&app] {
        char buffer[256];
        while (std::fread(buffer, 1, sizeof(buffer), stdin) > 0) {
        }
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    }).detach();
    const int code = app.exec();
    // Restores the web searches that were emptied at start-up before returning.
    TSourceKinds::Instance().ResetSearches();
    return code;
}
