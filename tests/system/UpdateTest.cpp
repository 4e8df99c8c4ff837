// The update check against a fake backend, with a stand-in for the youtube-dl tool.
#include "fakes/EndpointsScope.h"
#include "fakes/FakeService.h"
#include "playback/LoopbackServer.h"
#include "playback/TestMedia.h"
#include "storage/StorageTestSupport.h"
#include "system/AppUpdate.h"
#include "system/UpdateService.h"
#include "views/system/UpdateWindow.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The installed build. The backend route answers only requests carrying ver=7, and a reply with
// version 8 counts as newer.
constexpr int Build = 7;

QByteArray Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes are deterministic and depend only on the size, so the downloaded file can be compared
// byte for byte with what was served.
QByteArray Package(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + i / 251);
    return bytes;
}

// Each test gets a script in the tool's place, a backend service, a download folder and captured
// log messages.
class TUpdateTest : public TLibraryFixture, public ::testing::Test {
protected:
    TUpdateTest()
    {
        // The script lies under a user folder that SystemPrefixes (/usr/bin/ here) does not match,
        // so the update code treats it as a copy it may update.
        QDir().mkpath(Tools.path() + "/user");
        Tool = Tools.path() + "/user/yt-dlp";
        QFile script(Tool);
        script.open(QIODevice::WriteOnly);
        // The script logs each call's arguments to calls and prints the version file for
        // --version. -U overwrites that file, so a later --version shows whether the update ran.
        script.write("#!/bin/sh\n"
                     "here=$(dirname \"$0\")\n"
                     "echo \"$@\" >> \"$here/calls\"\n"
                     "case \"$1\" in\n"
                     "  --version) cat \"$here/version\" ;;\n"
                     "  -U) echo 2099.01.01 > \"$here/version\"; echo \"Updated yt-dlp to 2099.01.01\" ;;\n"
                     "esac\n");
        script.close();
        QFile::setPermissions(Tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile version(Tools.path() + "/user/version");
        version.open(QIODevice::WriteOnly);
        version.write("2024.04.09\n");
        Config.InstalledBuild = Build;
        Config.DownloadFolder = Downloads.path();
        Config.YouTubeDL = Tool;
        Config.SystemPrefixes = {"/usr/bin/"};
    }

    void Reply(const QByteArray &json, int status = 200)
    {
        // The route matches only with id=4, ver equal to Build and lang=ru, so a request with
        // other parameters does not reach this reply.
        Backend.Route("GET", "/api/apps.php", TFakeReply::Text(json, status, "application/json"),
                      {{"id", "4"}, {"ver", QString::number(Build)}, {"lang", "ru"}});
    }
    QByteArray Newer(const QString &distrib) const
    {
        // A reply announcing build 8, with the package address given and a change text that
        // Changes and the window must show.
        return R"({"version": 8, "distrib": ")" + distrib.toUtf8() + R"(", "change": "Радио и обновления"})";
    }
    // Runs a check to its end; the statuses it went through are recorded.
    void Check(TAppUpdate &update)
    {
        // A status is recorded only when it differs from the last one, because Changed fires many
        // times during a download. A second Check on the same object adds another connection, and
        // this comparison keeps the list from doubling.
        QObject::connect(&update, &TAppUpdate::Changed, &update, [&] {
            if (Statuses.isEmpty() || Statuses.last() != update.StatusText())
                Statuses << update.StatusText();
            if (update.Marquee())
                SawMarquee = true;
        });
        update.StartCheck();
        // The check runs in the background. If it is still running after 60 s, the failure message
        // shows the statuses seen so far.
        ASSERT_TRUE(WaitUntil([&] { return !update.Running(); }, 60000)) << Statuses.join(" | ").toStdString();
    }
    // "never" is what the read gives when no UpdateLastCheck setting is stored, so a test can tell
    // a missing value from a stored one.
    QString LastCheck() { return FDb.GetSettingStr("UpdateLastCheck", "never"); }
    // One entry per script call, in call order.
    QStringList Calls() const { return QString::fromUtf8(Read(Tools.path() + "/user/calls")).split('\n', Qt::SkipEmptyParts); }
    QStringList Downloaded() const { return QDir(Downloads.path()).entryList(QDir::Files); }

    TLogCapture Log;
    TFakeService Backend;
    // Backend is declared above this member, so it is already built when this initializer calls
    // Backend.BaseUrl(). Members are built in declaration order.
    TEndpointsScope Scope{"backend", Backend.BaseUrl()};
    QTemporaryDir Tools;
    QTemporaryDir Downloads;
    QString Tool;
    TAppUpdate::TConfig Config;
    QStringList Statuses;
    bool SawMarquee = false;
};

TEST_F(TUpdateTest, NewerBuildIsDownloadedOnceAndOpenedThroughTheDesktop)
{
    const QByteArray package = Package(300000);
    Backend.Route("GET", "/files/Tunelark-8.deb", TFakeReply::Text(package, 200, "application/octet-stream"));
    Reply(Newer(Backend.BaseUrl() + "/files/Tunelark-8.deb"));
    TAppUpdate update(&FDb, Config);
    QSignalSpy balloons(&update, &TAppUpdate::Balloon);
    QList<QUrl> opened;
    // The opener records the URL instead of launching anything and reports success.
    update.SetOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    // OpenPackage fails while no package has been downloaded.
    EXPECT_FALSE(update.OpenPackage()) << "nothing to open before a check";
    Check(update);

    const QString path = Downloads.path() + "/Tunelark-8.deb";
    // Only the finished package may be in the folder. The partial file named by PartialPath must
    // be gone.
    EXPECT_EQ(Downloaded(), QStringList({"Tunelark-8.deb"})) << "no .download file may stay";
    EXPECT_EQ(Read(path), package);
    EXPECT_EQ(update.StatusText(), "Новая версия скачена и готова к установки");
    // The order is: the tool update first, then the program check, then the download starting at 0
    // %.
    EXPECT_EQ(Statuses.mid(0, 3), QStringList({"Обновления youtube-dl.exe...", "Обновления Tunelark...", "Доступна новая версия. Загрузка 0%"}));
    EXPECT_TRUE(Statuses.contains("Доступна новая версия. Загрузка 100%"));
    EXPECT_TRUE(update.ChangesVisible());
    EXPECT_EQ(update.Changes(), "Радио и обновления");
    EXPECT_TRUE(update.UpdateEnabled());
    EXPECT_EQ(update.Progress(), 100);
    ASSERT_EQ(balloons.count(), 1);
    EXPECT_EQ(balloons[0][0].toString(), "Новая версия скачена и готова к установки");
    // The day of this completed check is stored. It is the same fixed day the timer test counts
    // back from.
    EXPECT_EQ(LastCheck(), "2026-01-15");
    EXPECT_TRUE(update.OpenPackage());
    EXPECT_EQ(opened, QList<QUrl>({QUrl::fromLocalFile(path)}));
    const QStringList log = Log.Messages();
    // The log holds English messages in the order of the status texts, with the tool's own output
    // line between them.
    EXPECT_EQ(log.mid(0, 3), QStringList({"Update youtube-dl.exe...", "Updated yt-dlp to 2099.01.01", "Update Tunelark..."}));
    EXPECT_EQ(log.last(), "New version downloaded and ready for installation");

    // The package is there already: the next check offers it without downloading again.
    Statuses.clear();
    // The same object checks again. The package is already on disk, so in total it was requested
    // only once.
    Check(update);
    EXPECT_EQ(Backend.Requests("/files/Tunelark-8.deb").size(), 1);
    EXPECT_TRUE(update.UpdateEnabled());
}

TEST_F(TUpdateTest, SameBuildHasNoUpdatesAndTheUsersToolUpdatesItself)
{
    // Version equals Build, so nothing is downloaded and the distrib address is never fetched.
    Reply(R"({"version": 7, "distrib": "http://127.0.0.1:1/never.deb"})");
    TAppUpdate update(&FDb, Config);
    Check(update);
    EXPECT_EQ(update.StatusText(), "Обновлений нет");
    EXPECT_EQ(update.Progress(), 100);
    EXPECT_FALSE(update.Marquee());
    EXPECT_FALSE(update.ChangesVisible());
    EXPECT_FALSE(update.UpdateEnabled());
    EXPECT_EQ(LastCheck(), "2026-01-15");
    EXPECT_TRUE(Downloaded().isEmpty());
    // The tool is asked for its version, updated, and asked again, and YouTubeDLText shows the
    // version after the update.
    EXPECT_EQ(Calls(), QStringList({"--version", "-U", "--version"}));
    EXPECT_EQ(update.YouTubeDLText(), "youtube-dl 2099.01.01");
    EXPECT_EQ(Log.Messages().last(), "No updates");
    EXPECT_EQ(Backend.Requests("/api/apps.php").size(), 1);
}

TEST_F(TUpdateTest, TheSystemsToolIsLeftToTheSystem)
{
    // An empty distrib is enough, because the version is not newer.
    Reply(R"({"version": 7, "distrib": ""})");
    // SystemPrefixes now matches the script's folder, so the tool counts as the system's. It is
    // only asked for its version, and the text says it is updated with the system.
    Config.SystemPrefixes = {Tools.path() + "/user/"};
    TAppUpdate update(&FDb, Config);
    Check(update);
    EXPECT_EQ(Calls(), QStringList({"--version"})) << "the system's copy must not be asked to update itself";
    EXPECT_EQ(update.YouTubeDLText(), "youtube-dl 2024.04.09: установлен системой и обновляется вместе с ней");
    EXPECT_EQ(update.StatusText(), "Обновлений нет");

    // A missing tool is only logged; the program's own check goes on.
    Config.YouTubeDL = Tools.path() + "/missing/yt-dlp";
    TAppUpdate without(&FDb, Config);
    Check(without);
    EXPECT_TRUE(without.YouTubeDLText().startsWith("youtube-dl недоступен")) << without.YouTubeDLText().toStdString();
    EXPECT_EQ(without.StatusText(), "Обновлений нет");
}

TEST_F(TUpdateTest, PackageWithoutASizeShowsNoPercentage)
{
    const QByteArray package = Package(200000);
    TLoopbackServer server([&](const QByteArray &) {
        TLoopbackReply reply;
        // The reply has no Content-Length and closes the connection, so the size is unknown until
        // the end. The status then shows the plain download text with no percentage.
        reply.Head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close";
        reply.Body = package;
        return reply;
    });
    Reply(Newer(server.Url("/pkg/Tunelark-8.AppImage")));
    TAppUpdate update(&FDb, Config);
    Check(update);
    EXPECT_EQ(update.StatusText(), "Новая версия скачена и готова к установки");
    EXPECT_EQ(Read(Downloads.path() + "/Tunelark-8.AppImage"), package);
    EXPECT_TRUE(Statuses.contains("Доступна новая версия. Загрузка..."));
    for (const QString &status : Statuses)
        EXPECT_FALSE(status.contains('%')) << status.toStdString();
}

TEST_F(TUpdateTest, FailuresLeaveNoPackageAndAreTriedAgainLater)
{
    const QByteArray package = Package(100000);
    TLoopbackServer server([&](const QByteArray &request) {
        TLoopbackReply reply;
        reply.Head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 100000\r\nConnection: close";
        reply.Body = package;
        if (request.contains("/cut/"))
            reply.CutAfter = 40000; // the connection breaks at 40 %
        return reply;
    });
    Backend.Route("GET", "/files/missing.deb", TFakeReply::Text("not here", 404));
    struct TCase {
        const char *Name;
        QByteArray Reply;
        int Status;
        // Only a prefix is compared, so the broken-download case needs just the error prefix,
        // whatever message the network layer adds.
        QString Expected; // the start of the status line
    } cases[] = {
        {"reply is no JSON", "<html>maintenance</html>", 200, "Ошибка: Некорректный ответ сервера"},
        {"reply lacks the version", R"({"distrib": "x"})", 200, "Ошибка: Некорректный ответ сервера"},
        {"server error", "{}", 500, "Ошибка: HTTP 500"},
        {"package not found", Newer(Backend.BaseUrl() + "/files/missing.deb"), 200, "Ошибка: HTTP 404"},
        {"download broken off", Newer(server.Url("/cut/Tunelark-8.deb")), 200, "Ошибка: "},
    };
    for (const TCase &c : cases) {
        // Routes are cleared and rebuilt for each case, so a reply from the previous case cannot
        // answer. The 404 route is added again for the package-not-found case.
        Backend.ClearRoutes();
        Backend.Route("GET", "/files/missing.deb", TFakeReply::Text("not here", 404));
        Reply(c.Reply, c.Status);
        TAppUpdate update(&FDb, Config);
        Statuses.clear();
        Check(update);
        EXPECT_TRUE(update.StatusText().startsWith(c.Expected)) << c.Name << ": " << update.StatusText().toStdString();
        EXPECT_EQ(update.Progress(), 100) << c.Name;
        EXPECT_FALSE(update.UpdateEnabled()) << c.Name;
        // After any failure neither the partial file nor the package stays, and the last check
        // stays unset, so the timer will try again.
        EXPECT_TRUE(Downloaded().isEmpty()) << c.Name << ": " << Downloaded().join(", ").toStdString();
        EXPECT_EQ(LastCheck(), "never") << c.Name << ": a failed check is not a completed one";
        EXPECT_TRUE(Log.Messages().last().startsWith("Update error: ")) << c.Name;
    }
    // Of all the cases, only the cut download reached the loopback server, and only once.
    EXPECT_EQ(server.Requests().size(), 1);
}

TEST_F(TUpdateTest, TimerChecksWhenTheLastCheckIsAWeekOld)
{
    Reply(R"({"version": 7, "distrib": ""})");
    // The check day is the fixed one seen in the other tests. A stored day six days back starts no
    // check and one seven days back does. A missing row or an unreadable value also starts one.
    struct TCase {
        const char *Stored; // nullptr: no row
        bool Checks;
    } cases[] = {{nullptr, true}, {"2026-01-09", false}, {"2026-01-08", true}, {"not a date", true}};
    for (const TCase &c : cases) {
        // The row is deleted directly, so the nullptr case starts with no stored value at all.
        Main().ExecDirect("DELETE FROM Settings WHERE key = 'UpdateLastCheck'");
        if (c.Stored)
            FDb.SetSetting("UpdateLastCheck", QString::fromLatin1(c.Stored));
        const int before = int(Backend.Requests("/api/apps.php").size());
        TAppUpdate update(&FDb, Config);
        update.TimerTick();
        // Running right after TimerTick shows whether the tick started a check. The request count
        // below confirms it.
        EXPECT_EQ(update.Running(), c.Checks) << (c.Stored ? c.Stored : "none");
        ASSERT_TRUE(WaitUntil([&] { return !update.Running(); }, 60000));
        EXPECT_EQ(int(Backend.Requests("/api/apps.php").size()) - before, c.Checks ? 1 : 0) << (c.Stored ? c.Stored : "none");
    }
}

TEST_F(TUpdateTest, WindowShowsTheCheckAndShowingItStartsOne)
{
    const QByteArray package = Package(1000);
    Backend.Route("GET", "/files/Tunelark-8.deb", TFakeReply::Text(package, 200, "application/octet-stream"));
    Reply(Newer(Backend.BaseUrl() + "/files/Tunelark-8.deb"));
    TAppUpdate update(&FDb, Config);
    update.SetOpener([](const QUrl &) { return true; });
    TfUpdate window(&update);
    EXPECT_EQ(window.windowTitle(), "Обновления");
    EXPECT_FALSE(window.UpdateButton()->isEnabled());
    window.show();
    EXPECT_TRUE(update.Running()) << "showing the window starts a check";
    // A maximum of 0 turns the QProgressBar into a busy indicator, shown while the tool update
    // gives no percentage.
    EXPECT_EQ(window.Progress()->maximum(), 0) << "the bar moves while the tool updates";
    ASSERT_TRUE(WaitUntil([&] { return !update.Running(); }, 60000));
    EXPECT_EQ(window.StatusLabel()->text(), "Новая версия скачена и готова к установки");
    EXPECT_EQ(window.Progress()->value(), 100);
    EXPECT_TRUE(window.ChangesText()->isVisible());
    EXPECT_EQ(window.ChangesText()->toPlainText(), "Радио и обновления");
    EXPECT_TRUE(window.UpdateButton()->isEnabled());
    EXPECT_EQ(window.ToolLabel()->text(), "youtube-dl 2099.01.01");
    QDir().mkpath(TUNELARK_TEST_ARTEFACTS);
    // The screenshot is only saved for inspection, and nothing compares it.
    window.grab().save(QString(TUNELARK_TEST_ARTEFACTS) + "/update-window.png");
}

TEST(UpdatePackagePath, NamesThatCouldLeaveTheFolderAreReplaced)
{
    struct TCase {
        QString Distrib;
        QString Path;
    } cases[] = {
        {"http://h/files/Tunelark-8.deb?x=1", "/dl/Tunelark-8.deb"},
        {"http://h/files/setup", "/dl/Tunelark-8.pkg"},
        {"http://h/files/..", "/dl/Tunelark-8.pkg"},
        {"http://h/files/%2E%2E%2Fx.deb", "/dl/x.deb"},
        {"http://h/", "/dl/Tunelark-8.pkg"},
    };
    // The file name is the last part of the address path, with the query dropped. A name without
    // an extension, "..", or an empty last part becomes a name built from the build number with
    // .pkg. A percent-encoded "../x.deb" is decoded, and only x.deb is kept, so the file stays
    // inside the folder.
    for (const TCase &c : cases)
        EXPECT_EQ(TUpdateService::PackagePath("/dl", c.Distrib, 8), c.Path) << c.Distrib.toStdString();
    // Only the last suffix is replaced, so .tar.gz becomes .tar.download.
    EXPECT_EQ(TUpdateService::PartialPath("/dl/Tunelark-8.tar.gz"), "/dl/Tunelark-8.tar.download");
}

} // namespace
