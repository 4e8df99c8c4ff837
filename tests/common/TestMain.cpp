#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The desktop entry, the MIME defaults and the downloads of the program and of every program a
    // test starts land in a folder of this run, never in the user's own.
    QTemporaryDir desktop;
    const QString config = desktop.path() + "/config";
    QDir().mkpath(config);
    QFile userDirs(config + "/user-dirs.dirs");
    if (userDirs.open(QIODevice::WriteOnly))
        userDirs.write("XDG_DOWNLOAD_DIR=\"" + (desktop.path() + "/downloads").toUtf8() + "\"\n");
    userDirs.close();
    qputenv("XDG_DATA_HOME", (desktop.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
