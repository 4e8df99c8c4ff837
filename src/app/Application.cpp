#include "app/Application.h"

#include "app/DBUpdateWindow.h"
#include "app/FileAssocQuestion.h"
#include "app/MainWindow.h"
#include "app/MessageBox.h"
#include "app/SignalWatcher.h"
#include "app/SingleInstance.h"
#include "radio/RadioConfig.h"
#include "remote/HeadlessRemote.h"
#include "desktop/MprisService.h"
#include "desktop/QtTranslations.h"
#include "remote/RemoteControl.h"
#include "remote/RemoteControlModel.h"
#include "storage/ArtistInfoCache.h"
#include "storage/DB.h"
#include "storage/DatabaseError.h"
#include "support/Clock.h"
#include "support/FileNames.h"
#include "storage/SchemaUpgrade.h"
#include "storage/ServiceKeysStore.h"
#include "support/Log.h"
#include "support/Paths.h"
#include "system/AppUpdate.h"
#include "views/system/UpdateWindow.h"
#include "views/player/PlayerHost.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <unistd.h>

namespace {

QString ErrorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// A start-up failure ends the program: the user is told, the log and the terminal get a line, and
// the exit code says it failed.
[[noreturn]] void FailStartup(QWidget *owner, const QString &userText, const QString &logText)
{
    WriteLog(logText);
    std::cerr << logText.toStdString() << std::endl;
    ShowMessageBox(owner, QMessageBox::Critical, "Ошибка", userText);
    std::fflush(nullptr);
    ::_exit(1);
}

bool IsLocked(const std::exception &e)
{
    const auto *error = dynamic_cast<const EDatabaseError *>(&e);
    return error && error->IsLocked();
}

// A library locked by another process is waited for as the workers wait for it (a log line each
// 5 s), a few rounds, before the start gives up.
void WaitIfLocked(const char *what, const std::function<void()> &step)
{
    constexpr int Rounds = 4;
    for (int round = 1;; ++round) {
        try {
            step();
            return;
        } catch (const std::exception &e) {
            if (!IsLocked(e) || round == Rounds)
                throw;
            WriteLog(QStringLiteral("Start ") + QLatin1String(what) + QStringLiteral(" error: ") + ErrorText(e)
                     + QStringLiteral(", waiting"));
            Clock().Sleep(5000);
        }
    }
}

// What is left of the command line once the application has taken its own options.
QStringList FileArguments(int argc, char **argv)
{
    // The running instance may work in another folder: it gets whole paths. Names keep their bytes.
    QStringList files;
    for (int i = 1; i < argc; ++i)
        files << QFileInfo(DecodeFileName(argv[i])).absoluteFilePath();
    return files;
}

} // namespace

int RunTunelark(int argc, char **argv)
{
    // Exact, case-sensitive: "filassocreg" starts the program normally.
    if (argc > 1 && std::strcmp(argv[1], "FileAssocReg") == 0) {
        QCoreApplication app(argc, argv);
        PrepareDataFolder(ComputePaths(QCoreApplication::applicationDirPath()));
        RegisterFileAssociations();
        return 0;
    }

    // The sign-in windows' browser: shared GL contexts before the application exists, and no sandbox
    // for root, which the browser engine refuses to run with.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tunelark");
    QGuiApplication::setDesktopFileName(QStringLiteral("tunelark"));
    QApplication::setQuitOnLastWindowClosed(true);
    InstallQtTranslations(app);
    // Number parsing in C libraries (the playback engine among them) expects a "." separator.
    std::setlocale(LC_NUMERIC, "C");

    const TPaths paths = ComputePaths(QCoreApplication::applicationDirPath());
    PrepareDataFolder(paths);

    TSingleInstance instance(paths.DataFolder);
    if (!instance.Claim()) {
        if (!instance.HeldByAnother()) {
            // Not another instance: this process cannot write its own data folder.
            FailStartup(nullptr, "Нет доступа на запись к папке данных " + paths.DataFolder + ": " + instance.ClaimError(),
                        "Data folder " + paths.DataFolder + " is not writable: " + instance.ClaimError());
        }
        // The running instance restores its window; while it is still starting nothing happens.
        instance.NotifyRunning(FileArguments(argc, argv));
        return 0;
    }
    WriteLog("Start application");

    TDB db(paths.DatabaseFile);
    TfMain window(db);
    {
        TDBUpdate updateWindow(&window);
        try {
            WaitIfLocked("UpgradeSchema", [&] {
                // A stopped upgrade is finished here, once this instance has the data folder to itself.
                RecoverInterruptedUpgrade(paths.DatabaseFile, paths.BlankDatabase());
                UpgradeSchema(paths.DatabaseFile, &updateWindow);
            });
        } catch (const std::exception &e) {
            FailStartup(&window, "Ошибка при обновлении базы данных: " + ErrorText(e),
                        "Failed to update database. Еrror: " + ErrorText(e));
        }
    }
    try {
        WaitIfLocked("Connect", [&] { db.Connect(); });
        // The user's own service keys are in force before any client is made.
        LoadServiceKeys(db);
        // What the open services said about artists is kept in the library and asked once.
        InstallArtistInfoCache(std::make_shared<TArtistInfoCache>(paths.DatabaseFile));
        // What the synchronisation reads of the library at once (its sources' state) must be readable.
        WaitIfLocked("CreateSync", [&] { window.CreateSync(); });
    } catch (const std::exception &e) {
        FailStartup(&window, "Не удалось подключится к базе данных. Приложение будет закрыто. Ошибка: " + ErrorText(e),
                    "Unable to connect to database. Еrror: " + ErrorText(e));
    }
    window.RunStartupBlock();
    window.CreateRadio(TRadioConfig());
    // Created hidden; its timer checks weekly, and showing it checks at once.
    TAppUpdate update(&db);
    TfUpdate updateWindow(&update);
    QObject::connect(&update, &TAppUpdate::Balloon, &window, &TfMain::ShowBalloon);
    window.SetUpdateWindow(&updateWindow);
    update.StartTimer();
    // Created hidden; its server runs whether or not it is shown.
    TRemoteControl remoteControl(&db, window.Player());
    window.SetRemoteControl(&remoteControl);
    // "/set_video_toggle" enters and leaves the window's full screen.
    window.PlayerHost()->ConnectRemote(remoteControl.Model()->Player());
    // Without a screen the remote control is the way in: on for this run, its addresses printed.
    if (qEnvironmentVariableIsSet("TUNELARK_HEADLESS") && !StartHeadlessRemote(*remoteControl.Model(), std::cout, std::cerr))
        ::_exit(1);
    // Media keys and desktop widgets reach the player through the session bus, when there is one.
    TMprisService mpris(window.Player(), QDBusConnection::sessionBus());
    mpris.OnRaise = [&window] { window.RestoreFromOtherInstance({}); };
    mpris.OnQuit = [&window] { window.close(); };
    if (!mpris.Register())
        WriteLog(QStringLiteral("Media player interface not on the session bus: ") + mpris.ErrorText());
    window.SendFiles(FileArguments(argc, argv));
    window.ShowAsStored();
    // The first activation asks whether the program is to be the default player.
    QTimer::singleShot(0, &window, [&window, &db] { AskDefaultProgram(&window, db); });

    // Before the local server answers: whoever sees the program ready may already send a signal.
    TSignalWatcher terminationWatcher;
    QObject::connect(&terminationWatcher, &TSignalWatcher::TerminationRequested, &window, &QWidget::close);

    QObject::connect(&instance, &TSingleInstance::RestoreRequested, &window, &TfMain::RestoreFromOtherInstance);
    instance.Listen();

    QApplication::exec();
    WriteLog("Close application");
    // The background workers are not waited for: the master thread may be in its hourly pause and a
    // download in a web request. They end with the process, before anything they use is torn down.
    std::fflush(nullptr);
    ::_exit(0);
}
