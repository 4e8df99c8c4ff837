// The real program with saved stations: one on a loopback ICY station, one that never answers.
#include "RadioTestSupport.h"

#include "app/SingleInstance.h"
#include "support/Endpoints.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTemporaryFile>
#include <QThread>
#include <csignal>

namespace {

void RunTool(const QString &program, const QStringList &args)
{
    QProcess tool;
    tool.start(program, args);
    tool.waitForFinished(10000);
}

TEST(RadioProgram, ItsStationsAreAskedWhatTheyPlayWhileTheProgramStaysResponsive)
{
    TIcyStation station("Test FM", "Kino - Gruppa krovi");
    TSilentStation silent;
    QTemporaryDir data;
    const QString database = data.filePath("data");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TUNELARK_TEST_PROGRAM_DIR "/Resources/db_blank"), database));
    QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner);
    {
        TSqlConnection connection("setup", database);
        connection.ExecDirect(QStringLiteral("INSERT INTO Radio (id_type, name, stream) VALUES (2, 'Silent FM', '%1'), "
                                             "(2, 'Test FM', '%2'), (1, 'Kino', NULL); "
                                             "INSERT INTO Settings (key, value) VALUES ('MainFormState', 2)")
                                  .arg(silent.Url(), station.Url()));
    }
    // Every web service meets a closed port.
    QTemporaryFile endpoints;
    ASSERT_TRUE(endpoints.open());
    for (const QString &name : EndpointNames())
        endpoints.write((name + "=http://127.0.0.1:1\n").toUtf8());
    endpoints.flush();

    const bool onScreen = QGuiApplication::platformName() == "xcb";
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TUNELARK_DATA_DIR", data.path() + "/");
    env.insert("TUNELARK_ENDPOINTS", endpoints.fileName());
    env.insert("TUNELARK_NONINTERACTIVE", "1");
    env.insert("QT_QPA_PLATFORM", onScreen ? "xcb" : "offscreen");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(TUNELARK_TEST_PROGRAM_DIR "/tunelark"));
    ASSERT_TRUE(program.waitForStarted(10000));

    // The window is up while the silent station's lookup waits for its answer: a later instance is
    // answered at once.
    QElapsedTimer timer;
    timer.start();
    bool answered = false;
    while (!answered && timer.elapsed() < 30000 && program.state() == QProcess::Running) {
        QLocalSocket socket;
        socket.connectToServer(TSingleInstance::ServerNameFor(data.path() + "/"));
        answered = socket.waitForConnected(200);
        if (!answered)
            QThread::msleep(50);
    }
    ASSERT_TRUE(answered);
    // The tile's lookup asks the station for its title (ffinfo sends the ICY request).
    EXPECT_TRUE(WaitUntil([&] { return station.Requests() >= 1; }, 20000)) << "the station was never asked";
    QLocalSocket restore;
    restore.connectToServer(TSingleInstance::ServerNameFor(data.path() + "/"));
    EXPECT_TRUE(restore.waitForConnected(2000)) << "the program stopped answering";

    if (onScreen) {
        // The keyboard reaches the section switch first: the third Tab lands on "Радио".
        RunTool("xdotool", {"search", "--sync", "--name", "Tunelark v", "windowactivate", "--sync"});
        QTest::qWait(1000);
        RunTool("xdotool", {"key", "Tab", "Tab", "Tab", "space"});
        QTest::qWait(4000);
        QDir().mkpath(TUNELARK_TEST_ARTEFACTS);
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString(TUNELARK_TEST_ARTEFACTS) + "/program-radio.png");
    }
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitCode(), 0);
}

} // namespace
