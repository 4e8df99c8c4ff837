// The desktop entry, the icon and the MIME defaults, always in a home of the test's own.
#include "app/FileAssocQuestion.h"
#include "playback/TestMedia.h"
#include "storage/StorageTestSupport.h"
#include "system/FileAssociations.h"
#include "system/MimeAppsList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A missing file and an empty one both read as an empty array, so the checks treat them alike.
QByteArray Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parent folders are created first so a test can write into a fresh home. A failed open fails the
// test, but ASSERT_TRUE only returns from this helper, not from its caller.
void Write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// XDG_DATA_HOME and XDG_CONFIG_HOME point into a folder of the test for its lifetime.
class THomeScope {
public:
    // The previous values are saved before they are replaced, and the destructor writes them back,
    // so later tests see the environment unchanged.
    THomeScope() : FData(qgetenv("XDG_DATA_HOME")), FConfig(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_DATA_HOME", (Dir.path() + "/share").toUtf8());
        qputenv("XDG_CONFIG_HOME", (Dir.path() + "/config").toUtf8());
    }
    ~THomeScope()
    {
        qputenv("XDG_DATA_HOME", FData);
        qputenv("XDG_CONFIG_HOME", FConfig);
    }
    // Both variables point below this folder, so everything the code under test writes there goes
    // away with the scope.
    QTemporaryDir Dir;

private:
    QByteArray FData, FConfig;
};

// A stand-in for update-desktop-database that counts its runs.
QString CountingTool(const QString &folder)
{
    // Each run appends its first argument and a newline to refresh-runs beside the script. Runs
    // counts those lines, and the file also shows which folder was passed.
    const QString path = folder + "/refresh-tool";
    Write(path, "#!/bin/sh\necho \"$1\" >> \"" + (folder + "/refresh-runs").toUtf8() + "\"\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Gives zero when the tool never ran, because Read returns an empty array for a missing file.
int Runs(const QString &folder)
{
    return int(Read(folder + "/refresh-runs").count('\n'));
}

// Gives an empty string only when the validator exits with 0 and prints nothing, so comparing with
// "" rules out warnings as well. A timeout or a failed start gives a message, and a non-zero exit
// gives the code with the merged output.
QString Validate(const QString &desktopFile)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start("desktop-file-validate", {desktopFile});
    if (!tool.waitForFinished(20000))
        return "desktop-file-validate did not run";
    return tool.exitCode() == 0 ? QString::fromUtf8(tool.readAll()).trimmed() : "exit " + QString::number(tool.exitCode()) + ": " + tool.readAll();
}

TEST(FileAssociations, RegisterWritesAValidEntryAndIconOnceAndRefreshesTheDatabaseOnlyThen)
{
    THomeScope home;
    // The program path has a space, which the Exec line must quote. The expected paths show that
    // ForUser takes the applications folder from XDG_DATA_HOME and mimeapps.list from
    // XDG_CONFIG_HOME.
    const TDesktopPaths paths = TDesktopPaths::ForUser("/opt/Tune Lark/tunelark");
    EXPECT_EQ(paths.ApplicationsFolder, home.Dir.path() + "/share/applications/");
    EXPECT_EQ(paths.MimeAppsList, home.Dir.path() + "/config/mimeapps.list");
    TFileAssociations associations(paths);
    associations.SetDatabaseTool(CountingTool(home.Dir.path()));
    EXPECT_FALSE(associations.Registered());

    // True means something was written. The entry lists nine MIME types and names the icon by
    // plain name, and the SVG must exist under the hicolor theme folder of the data home.
    EXPECT_TRUE(associations.Register());
    const QString entry = QString::fromUtf8(Read(associations.DesktopFile()));
    EXPECT_TRUE(entry.contains("\nExec=\"/opt/Tune Lark/tunelark\" %F\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nMimeType=audio/mpeg;audio/flac;audio/ogg;video/mp4;audio/mp4;audio/x-m4b;"
                               "audio/x-ms-wma;audio/x-wav;audio/x-ape;\n"))
        << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nIcon=tunelark\n"));
    EXPECT_EQ(Validate(associations.DesktopFile()), "");
    QImage icon;
    EXPECT_TRUE(icon.load(home.Dir.path() + "/share/icons/hicolor/scalable/apps/tunelark.svg")) << "the icon is no picture";
    EXPECT_TRUE(associations.Registered());
    // The database tool ran exactly once, and its argument was the applications folder.
    EXPECT_EQ(Runs(home.Dir.path()), 1);
    EXPECT_EQ(Read(home.Dir.path() + "/refresh-runs").trimmed(), (home.Dir.path() + "/share/applications/").toUtf8());

    // A second run finds everything in place: no file is touched and the database is not refreshed.
    const QDateTime written = QFileInfo(associations.DesktopFile()).lastModified();
    // False means nothing needed writing, and the unchanged modification time shows the file was
    // not rewritten.
    EXPECT_FALSE(associations.Register());
    EXPECT_EQ(QFileInfo(associations.DesktopFile()).lastModified(), written);
    EXPECT_EQ(Runs(home.Dir.path()), 1);

    // A changed entry (an older program elsewhere) is written again.
    Write(associations.DesktopFile(), entry.toUtf8().replace("/opt/Tune Lark/", "/old/"));
    EXPECT_TRUE(associations.Register());
    EXPECT_EQ(Read(associations.DesktopFile()), entry.toUtf8());
    EXPECT_EQ(Runs(home.Dir.path()), 2);
}

TEST(FileAssociations, TheDesktopDatabaseToolLearnsTheTypes)
{
    // This test uses the real tool rather than the counting script, so it is skipped where that
    // tool is missing. The cache it builds must map the last of the nine types to the entry.
    if (QStandardPaths::findExecutable("update-desktop-database").isEmpty())
        GTEST_SKIP() << "update-desktop-database is not installed";
    THomeScope home;
    TFileAssociations associations(TDesktopPaths::ForUser("/usr/local/bin/tunelark"));
    ASSERT_TRUE(associations.Register());
    const QByteArray cache = Read(home.Dir.path() + "/share/applications/mimeinfo.cache");
    EXPECT_TRUE(cache.contains("audio/x-ape=tunelark.desktop;")) << cache.constData();
}

TEST(FileAssociations, ProgramPathsWithReservedCharactersStayValid)
{
    // Each case pairs a path with the expected Exec value. The path is put in double quotes, and %
    // is doubled. Each of $, " and backslash gets a backslash before it, and that escape is
    // doubled again by the general escaping of desktop-entry values, so one backslash in the path
    // becomes four.
    struct TCase {
        QString Path;
        QString Exec;
    } cases[] = {
        {"/home/u/Tunelark/tunelark", R"("/home/u/Tunelark/tunelark")"},
        {"/home/u/50% off/tunelark", R"("/home/u/50%% off/tunelark")"},
        {"/home/u/$HOME \"q\"/tunelark", R"("/home/u/\\$HOME \\"q\\"/tunelark")"},
        {"/home/u/back\\slash/tunelark", R"("/home/u/back\\\\slash/tunelark")"},
    };
    THomeScope home;
    // All cases share one home. The result of Register is not checked here, only that each written
    // entry validates.
    for (const TCase &c : cases) {
        EXPECT_EQ(DesktopExecArgument(c.Path), c.Exec);
        TFileAssociations associations(TDesktopPaths::ForUser(c.Path));
        associations.SetDatabaseTool(CountingTool(home.Dir.path()));
        associations.Register();
        EXPECT_EQ(Validate(associations.DesktopFile()), "") << c.Path.toStdString();
    }
}

TEST(MimeAppsList, DefaultsAreReadAndPutFirstWithoutLosingOtherLines)
{
    // The cases show how the defaults group is handled. Without a file, a new group is made.
    // Without the group, one is appended after a blank line, keeping the missing final line end. A
    // spaced value is rewritten with t.desktop first. A new type goes inside the existing group,
    // before the blank line. An entry already first is kept, and others lose nothing.
    struct TCase {
        const char *Name;
        QString Before;
        QString After;
    } cases[] = {
        {"no file", "", "[Default Applications]\naudio/mpeg=t.desktop;\naudio/flac=t.desktop;\n"},
        {"no such group, no final line end", "[Added Associations]\naudio/mpeg=vlc.desktop;",
         "[Added Associations]\naudio/mpeg=vlc.desktop;\n\n[Default Applications]\naudio/mpeg=t.desktop;\naudio/flac=t.desktop;"},
        {"another program first, a later group",
         "# mine\n[Default Applications]\ntext/html=firefox.desktop\naudio/mpeg = vlc.desktop;mpv.desktop;\n\n"
         "[Removed Associations]\naudio/flac=t.desktop;\n",
         "# mine\n[Default Applications]\ntext/html=firefox.desktop\naudio/mpeg=t.desktop;vlc.desktop;mpv.desktop;\n"
         "audio/flac=t.desktop;\n\n[Removed Associations]\naudio/flac=t.desktop;\n"},
        {"already first", "[Default Applications]\naudio/mpeg=t.desktop;vlc.desktop;\naudio/flac=x.desktop;t.desktop\n",
         "[Default Applications]\naudio/mpeg=t.desktop;vlc.desktop;\naudio/flac=t.desktop;x.desktop;\n"},
    };
    for (const TCase &c : cases) {
        TMimeAppsList list(c.Before);
        list.SetDefault({"audio/mpeg", "audio/flac"}, "t.desktop");
        EXPECT_EQ(list.Text(), c.After) << c.Name;
        // Reading the written text back must list t.desktop first for audio/flac, so Text and the
        // parser agree with each other.
        EXPECT_EQ(TMimeAppsList(list.Text()).Defaults("audio/flac").value(0), "t.desktop") << c.Name;
    }
    // Only the group of defaults counts.
    const TMimeAppsList other("[Added Associations]\naudio/mpeg=t.desktop;\n[Default Applications]\naudio/ogg=a;b;\n");
    // The same type under Added Associations is ignored. Values split on semicolons, with the
    // empty piece after the last one dropped.
    EXPECT_TRUE(other.Defaults("audio/mpeg").isEmpty());
    EXPECT_EQ(other.Defaults("audio/ogg"), QStringList({"a", "b"}));
}

TEST(FileAssociations, DefaultCheckIsExactAndMakingDefaultKeepsTheRestOfTheFile)
{
    THomeScope home;
    TFileAssociations associations(TDesktopPaths::ForUser("/usr/local/bin/tunelark"));
    associations.SetDatabaseTool(CountingTool(home.Dir.path()));
    EXPECT_FALSE(associations.IsDefault()) << "no mimeapps.list at all";

    // Eight of the nine types are not enough.
    QString eight = "[Default Applications]\n";
    // The first eight of the nine types point at the entry, but IsDefault still says no, so it
    // needs every type.
    for (const QString &type : TFileAssociations::MimeTypes().mid(0, 8))
        eight += type + "=tunelark.desktop;\n";
    Write(associations.Paths().MimeAppsList, eight.toUtf8());
    EXPECT_FALSE(associations.IsDefault());

    // Another entry is already the default for audio/x-ape. Making the program default must put it
    // in front and keep the other entry after it.
    const QByteArray someoneElses = "# the user's own line\n[Added Associations]\naudio/mpeg=vlc.desktop;\n\n"
                                    "[Default Applications]\ntext/html=firefox.desktop\naudio/x-ape=deadbeef.desktop;\n\n"
                                    "[Removed Associations]\nvideo/mp4=totem.desktop;\n";
    Write(associations.Paths().MimeAppsList, someoneElses);
    EXPECT_FALSE(associations.IsDefault());
    associations.MakeDefault();
    EXPECT_TRUE(associations.IsDefault());
    const QString after = QString::fromUtf8(Read(associations.Paths().MimeAppsList));
    // Every old line except the x-ape one must still be there, including the comment and the other
    // groups. The x-ape line is checked below in its rewritten form.
    for (const QString &line : QString::fromUtf8(someoneElses).split('\n')) {
        if (!line.startsWith("audio/x-ape=")) {
            EXPECT_TRUE(after.contains(line)) << "lost: " << line.toStdString() << "\n" << after.toStdString();
        }
    }
    EXPECT_TRUE(after.contains("audio/x-ape=tunelark.desktop;deadbeef.desktop;\n"));
    // The new defaults go into the existing Default Applications group, which comes before Removed
    // Associations, rather than into a new group at the end.
    EXPECT_TRUE(after.indexOf("audio/mpeg=tunelark.desktop;") < after.indexOf("[Removed Associations]"));
}

// What the main window's question and the settings button do, on the real start-up functions.
TEST(FileAssociations, StartupQuestionMakesTheProgramTheDefaultUnlessSwitchedOff)
{
    THomeScope home;
    TTempLibrary library;
    TDB db(library.Path());
    db.Connect();
    // The paths come from the running binary, the same program the start-up code registers, so the
    // checks below look at what it wrote.
    TFileAssociations associations(TDesktopPaths::ForUser(QCoreApplication::applicationFilePath()));

    db.SetSetting("FileAssocCheck", false);
    AskDefaultProgram(nullptr, db);
    // With the switch off, the call must do nothing. The short wait gives any queued work a chance
    // to run before the check, since the next call shows the work finishes after the call returns.
    QTest::qWait(200);
    EXPECT_FALSE(associations.Registered()) << "the switch is off: nothing may happen";

    db.SetSetting("FileAssocCheck", true);
    // Non-interactive runs answer with the default button, "Да".
    AskDefaultProgram(nullptr, db);
    // Registration finishes after AskDefaultProgram returns, so the test waits up to 20 s for all
    // types to point at the entry.
    ASSERT_TRUE(WaitUntil([&] { return associations.IsDefault(); }, 20000));
    EXPECT_TRUE(associations.Registered());
    EXPECT_EQ(Validate(associations.DesktopFile()), "");
}

// The real program in its registration mode: no window, no log line, the entry in place.
TEST(FileAssociations, RegistrationModeOfTheProgram)
{
    THomeScope home;
    QTemporaryDir data;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The data folder is a temporary one, so the log the program writes there can be checked
    // afterwards and must be empty.
    env.insert("TUNELARK_DATA_DIR", data.path() + "/");
    program.setProcessEnvironment(env);
    const QString executable = QStringLiteral(TUNELARK_TEST_PROGRAM_DIR "/tunelark");
    // The program runs twice. The second run finds the entry already in place and must still exit
    // with 0.
    for (int run = 0; run < 2; ++run) {
        program.start(executable, {"FileAssocReg"});
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitCode(), 0);
    }
    TFileAssociations associations(TDesktopPaths::ForUser(QFileInfo(executable).absoluteFilePath()));
    EXPECT_TRUE(associations.Registered());
    // The file matches DesktopEntryText for the absolute executable path, so the program
    // registered itself by the path it was started from.
    EXPECT_EQ(Read(associations.DesktopFile()), associations.DesktopEntryText().toUtf8());
    EXPECT_EQ(Read(data.path() + "/Tunelark.log"), "");
}

} // namespace
