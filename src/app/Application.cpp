#include "app/Application.h"

#include "app/DBUpdateWindow.h"
#include "app/MainWindow.h"
#include "app/MessageBox.h"
#include "app/SignalWatcher.h"
#include "app/SingleInstance.h"
#include "desktop/MprisService.h"
#include "desktop/QtTranslations.h"
#include "remote/RemoteControl.h"
#include "remote/RemoteControlModel.h"
#include "storage/DB.h"
#include "storage/SchemaUpgrade.h"
#include "support/Log.h"
#include "support/Paths.h"
#include "views/PlayerHost.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <unistd.h>

namespace {

QString ErrorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// The two start-up failures that end the program: tell the user, log, and leave at once.
[[noreturn]] void FailStartup(QWidget *owner, const QString &userText, const QString &logText)
{
    ShowMessageBox(owner, QMessageBox::Critical, "Ошибка", userText);
    WriteLog(logText);
    ::_exit(0);
}

QStringList FileArguments(const QStringList &arguments)
{
    // The running instance may work in another folder: it gets whole paths.
    QStringList files;
    for (const QString &argument : arguments.mid(1))
        files << QFileInfo(argument).absoluteFilePath();
    return files;
}

} // namespace

int RunTunelark(int argc, char **argv)
{
    // Exact, case-sensitive: "filassocreg" starts the program normally.
    if (argc > 1 && std::strcmp(argv[1], "FileAssocReg") == 0) {
        QCoreApplication app(argc, argv);
        PrepareDataFolder(ComputePaths(QCoreApplication::applicationDirPath()));
        // Registering the file associations arrives with the shell integration.
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName("Tunelark");
    QApplication::setQuitOnLastWindowClosed(true);
    InstallQtTranslations(app);
    // Number parsing in C libraries (the playback engine among them) expects a "." separator.
    std::setlocale(LC_NUMERIC, "C");

    const TPaths paths = ComputePaths(QCoreApplication::applicationDirPath());
    PrepareDataFolder(paths);

    TSingleInstance instance(paths.DataFolder);
    if (!instance.Claim()) {
        // The running instance restores its window; while it is still starting nothing happens.
        instance.NotifyRunning(FileArguments(QCoreApplication::arguments()));
        return 0;
    }
    WriteLog("Start application");

    TDB db(paths.DatabaseFile);
    TfMain window(db);
    {
        TDBUpdate updateWindow(&window);
        try {
            UpgradeSchema(paths.DatabaseFile, &updateWindow);
        } catch (const std::exception &e) {
            FailStartup(&window, "Ошибка при обновлении базы данных: " + ErrorText(e),
                        "Failed to update database. Еrror: " + ErrorText(e));
        }
    }
    try {
        db.Connect();
    } catch (const std::exception &e) {
        FailStartup(&window, "Не удалось подключится к базе данных. Приложение будет закрыто. Ошибка: " + ErrorText(e),
                    "Unable to connect to database. Еrror: " + ErrorText(e));
    }
    // Where the sources window is created: the synchronisation reads the state of its sources.
    window.CreateSync();
    window.RunStartupBlock();
    // Created hidden; its server runs whether or not it is shown.
    TRemoteControl remoteControl(&db, window.Player());
    window.SetRemoteControl(&remoteControl);
    // "/set_video_toggle" enters and leaves the window's full screen.
    window.PlayerHost()->ConnectRemote(remoteControl.Model()->Player());
    if (qEnvironmentVariableIsSet("TUNELARK_HEADLESS")) {
        // Without a screen the remote control is the way in: on for this run, its addresses printed.
        TRemoteControlModel *remote = remoteControl.Model();
        if (!remote->Running())
            remote->SetActive(true, false);
        if (!remote->Running()) {
            std::cerr << remote->ErrorText().toStdString() << std::endl;
            WriteLog(QStringLiteral("Headless start without the remote control: ") + remote->ErrorText());
            ::_exit(1);
        }
        std::cout << "Tunelark runs without a screen. Open the remote control in a browser:" << std::endl;
        for (const QString &address : remote->ReachableAddresses())
            std::cout << "  " << address.toStdString() << std::endl;
    }
    // Media keys and desktop widgets reach the player through the session bus, when there is one.
    TMprisService mpris(window.Player(), QDBusConnection::sessionBus());
    mpris.OnRaise = [&window] { window.RestoreFromOtherInstance({}); };
    mpris.OnQuit = [&window] { window.close(); };
    if (!mpris.Register())
        WriteLog(QStringLiteral("Media player interface not on the session bus: ") + mpris.ErrorText());
    window.SendFiles(FileArguments(QCoreApplication::arguments()));
    window.ShowAsStored();

    QObject::connect(&instance, &TSingleInstance::RestoreRequested, &window, &TfMain::RestoreFromOtherInstance);
    instance.Listen();

    TSignalWatcher terminationWatcher;
    QObject::connect(&terminationWatcher, &TSignalWatcher::TerminationRequested, &window, &QWidget::close);

    QApplication::exec();
    WriteLog("Close application");
    // The background workers are not waited for: the master thread may be in its hourly pause and a
    // download in a web request. They end with the process, before anything they use is torn down.
    std::fflush(nullptr);
    ::_exit(0);
}
