/*
 * Starts the real program without a screen through QProcess and checks its remote control from
 * outside. THeadlessData builds a private data folder holding a copy of the blank library and an
 * endpoints file, and Start launches the program on it with the environment that selects headless
 * mode and the port. The test reads standard output for the printed address and password, signs in
 * over HTTP, and starts a second copy on the same port to watch it fail. It then stops the first
 * program and reads its settings back with Setting.
 */
#include "RemoteTestSupport.h"
#include "support/Endpoints.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <csignal>
#include <sqlite3.h>

namespace {

// Reads one value from the Settings table of a database file, opened read-only; a missing key
// gives an empty QString.
QString Setting(const QString &database, const char *key)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM Settings WHERE key=?", -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, key, -1, SQLITE_STATIC);
    QString value;
    // Only the first matching row is read.
    if (sqlite3_step(statement) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

// A data folder with a blank library, the web services at a closed loopback port.
struct THeadlessData {
    THeadlessData()
    {
        EXPECT_TRUE(QFile::copy(QStringLiteral(TUNELARK_TEST_PROGRAM_DIR "/Resources/db_blank"), Database));
        // Owner read and write permissions, so the program can change the copied library.
        QFile::setPermissions(Database, QFile::ReadOwner | QFile::WriteOwner);
        QFile file(Endpoints);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        for (const QString &name : EndpointNames())
            file.write(name.toUtf8() + "=http://127.0.0.1:9\n");
    }
    void Start(QProcess &program, int port) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TUNELARK_DATA_DIR"), Folder.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TUNELARK_NONINTERACTIVE"), QStringLiteral("1"));
        env.insert(QStringLiteral("TUNELARK_HEADLESS"), QStringLiteral("1"));
        // The test shows this variable wins over the port stored in Settings.
        env.insert(QStringLiteral("TUNELARK_REMOTE_PORT"), QString::number(port));
        env.insert(QStringLiteral("TUNELARK_ENDPOINTS"), Endpoints);
        program.setProcessEnvironment(env);
        // Separate channels keep the printed address and password on standard output, apart from
        // error text on standard error.
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.start(QStringLiteral(TUNELARK_TEST_PROGRAM_DIR "/tunelark"), {});
    }

    QTemporaryDir Folder;
    // Folder is declared first, so its path exists when Database and Endpoints are built from it.
    QString Database = Folder.path() + QStringLiteral("/data");
    QString Endpoints = Folder.path() + QStringLiteral("/endpoints");
};

// The real program without a screen: the remote control on for the run, on the port the variable
// names, with a password of its own; its addresses and the password printed.
TEST(HeadlessRunTest, TheProgramPrintsWhereItsRemoteControlListensAndItsPassword)
{
    THeadlessData data;
    const int port = FreePort();
    {
        // The variable wins over the stored port.
        TSqlConnection connection(QStringLiteral("setup"), data.Database, HelperOptions());
        // A different free port goes into the stored settings; the program must still listen on
        // port, the one named in the environment.
        connection.ExecDirect(QStringLiteral("INSERT INTO Settings (key, value) VALUES ('RemoteControlServerPort', %1)").arg(FreePort()));
    }
    QProcess program;
    data.Start(program, port);
    ASSERT_TRUE(program.waitForStarted(10000));

    // Twelve lowercase letters or digits followed by a newline, so a line that is only partly read
    // cannot match.
    const QRegularExpression password(QStringLiteral("Password for this run: ([a-z0-9]{12})\n"));
    QString out;
    QElapsedTimer timer;
    timer.start();
    // Reads in 200 ms waits until the line appears, 30 s have passed, or the program has exited.
    while (!password.match(out).hasMatch() && timer.elapsed() < 30000 && program.state() == QProcess::Running) {
        program.waitForReadyRead(200);
        out += QString::fromUtf8(program.readAllStandardOutput());
    }
    ASSERT_TRUE(password.match(out).hasMatch()) << out.toStdString() << program.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("http://127.0.0.1:%1\n").arg(port)));

    // Nothing without the password.
    EXPECT_EQ(Fetch(port, "/get_playlist").Location, "/auth.html");
    // Even the blank picture needs the password.
    EXPECT_EQ(Fetch(port, "/img/album_blank.png").Location, "/auth.html");
    // Posts the printed password as a form field; the cookie from the reply opens both routes.
    const THttpResult signIn =
        Exchange(port, RequestText(port, "POST", "/auth.html", {}, "pass=" + password.match(out).captured(1).toStdString()));
    ASSERT_EQ(signIn.Status, 302);
    const std::string cookie = signIn.SetCookie.substr(0, signIn.SetCookie.find(';'));
    EXPECT_EQ(Fetch(port, "/get_playlist", cookie).Body, "{\"playlist_id\": \"\",\"current_play_track\": -1,\"tracks\": []}");
    EXPECT_EQ(Fetch(port, "/img/album_blank.png", cookie).ContentType, "image/png");

    // A second program on the same port says so and how to choose another.
    THeadlessData other;
    QProcess second;
    other.Start(second, port);
    // The second program must exit by itself, with code 1, on its own fresh data folder.
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 1);
    const QString error = QString::fromUtf8(second.readAllStandardError());
    EXPECT_TRUE(error.contains(QStringLiteral("Ошибка при запуске сервера: Не удалось занять порт %1").arg(port))) << error.toStdString();
    // The message suggests the next port up, port + 1.
    EXPECT_TRUE(error.contains(QStringLiteral("TUNELARK_REMOTE_PORT=%1").arg(port + 1))) << error.toStdString();

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    EXPECT_TRUE(program.waitForFinished(30000));
    // SIGTERM ends the first program with exit code 0; only then are its stored settings read.
    EXPECT_EQ(program.exitCode(), 0);
    // Switched on, and the password made, for that run only.
    EXPECT_EQ(Setting(data.Database, "RemoteControlServerActive"), QString());
    EXPECT_EQ(Setting(data.Database, "RemoteControlServerPassword"), QString());
}

} // namespace
