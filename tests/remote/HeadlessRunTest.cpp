#include "RemoteTestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <csignal>
#include <sqlite3.h>

namespace {

QString Setting(const QString &database, const char *key)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM Settings WHERE key=?", -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, key, -1, SQLITE_STATIC);
    QString value;
    if (sqlite3_step(statement) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

// The real program without a screen: the remote control on for the run, its addresses printed.
TEST(HeadlessRunTest, TheProgramPrintsWhereItsRemoteControlListens)
{
    QTemporaryDir data;
    const QString database = data.path() + QStringLiteral("/data");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TUNELARK_TEST_PROGRAM_DIR "/Resources/db_blank"), database));
    QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner);
    const int port = FreePort();
    {
        TSqlConnection connection(QStringLiteral("setup"), database, HelperOptions());
        connection.ExecDirect(QStringLiteral("INSERT INTO Settings (key, value) VALUES ('RemoteControlServerPort', %1)").arg(port));
    }

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TUNELARK_DATA_DIR"), data.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TUNELARK_NONINTERACTIVE"), QStringLiteral("1"));
    env.insert(QStringLiteral("TUNELARK_HEADLESS"), QStringLiteral("1"));
    // Every web service at a closed loopback port: the start-up's background work reaches nothing.
    const QString endpoints = data.path() + QStringLiteral("/endpoints");
    {
        QFile file(endpoints);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (const char *name : {"musicbrainz", "lastfm", "lastfm-web", "bandsintown", "amazon", "ozon", "vk-api", "vk-oauth",
                                 "vk-web", "microsoft-login", "onedrive", "google-oauth", "google-token", "google-drive",
                                 "dropbox-api", "dropbox-content", "dropbox-web", "youtube", "youtube-web", "soundcloud",
                                 "soundcloud-web", "coverartarchive", "billboard", "google-maps", "google-maps-web", "qr",
                                 "backend", "facebook", "twitter"})
            file.write(QByteArray(name) + "=http://127.0.0.1:9\n");
    }
    env.insert(QStringLiteral("TUNELARK_ENDPOINTS"), endpoints);
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(QStringLiteral(TUNELARK_TEST_PROGRAM_DIR "/tunelark"), {});
    ASSERT_TRUE(program.waitForStarted(10000));

    const QString loopback = QStringLiteral("http://127.0.0.1:%1").arg(port);
    QString out;
    QElapsedTimer timer;
    timer.start();
    while (!out.contains(loopback) && timer.elapsed() < 30000 && program.state() == QProcess::Running) {
        program.waitForReadyRead(200);
        out += QString::fromUtf8(program.readAllStandardOutput());
    }
    ASSERT_TRUE(out.contains(loopback)) << out.toStdString() << program.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral(":%1\n").arg(port)));
    EXPECT_EQ(Fetch(port, "/get_playlist").Body, "{\"playlist_id\": \"\",\"current_play_track\": -1,\"tracks\": []}");
    EXPECT_EQ(Fetch(port, "/img/album_blank.png").ContentType, "image/png");

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    EXPECT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0);
    // Switched on for that run only.
    EXPECT_EQ(Setting(database, "RemoteControlServerActive"), QString());
}

} // namespace
