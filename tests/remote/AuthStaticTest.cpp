#include "RemoteTestSupport.h"

#include "remote/RemotePassword.h"
#include "support/Paths.h"

#include <QFile>
#include <QTimeZone>

namespace {

class StaticFilesTest : public TRemoteTest {};

TEST_F(StaticFilesTest, ContentTypeByExtensionComparedCaseSensitively)
{
    const std::string fallback = "text/html; charset=ISO-8859-1";
    const struct {
        const char *Target;
        const char *Body;
        std::string Type;
    } cases[] = {
        {"/", "<html>index</html>", fallback},
        {"/index.html", "<html>index</html>", fallback},
        {"/css/style.css", "body{}", "text/css"},
        {"/js/app.js", "var a;", "text/javascript"},
        {"/img/photo.jpg", "jpg", "image/jpeg"},
        {"/img/photo.JPG", "jpg", fallback},
        {"/img/album_blank.png", "png", "image/png"},
        {"/anim.gif", "gif", "image/gif"},
        {"/sound/a.mp3", "mp3", "audio/mpeg"},
        {"/sound/a.ogg", "ogg", "audio/ogg"},
        {"/notes.txt", "txt", fallback},
        {"/missing.css", "Error 404", fallback},
        {"/img/", "Error 404", fallback},
    };
    for (const auto &c : cases) {
        const THttpResult r = Get(c.Target);
        EXPECT_EQ(r.Status, 200) << c.Target;
        EXPECT_EQ(r.Body, c.Body) << c.Target;
        EXPECT_EQ(r.ContentType, c.Type) << c.Target;
    }
}

TEST_F(StaticFilesTest, PicturesAreServedByTheirLocalPathsAndNothingElseOutsideTheWebFolder)
{
    const THttpResult cover = Get(AlbumImage("1.jpg"));
    EXPECT_EQ(cover.Body, "jpg-1");
    EXPECT_EQ(cover.ContentType, "image/jpeg");
    EXPECT_EQ(Body(ArtistImage("3.gif")), "gif-3");

    // Links that lead out of the allowed folders.
    ASSERT_TRUE(QFile::link(Library.Path(), Web.path() + QStringLiteral("/library.css")));
    ASSERT_TRUE(QFile::link(Library.Path(), Paths().AlbumImageFolder + QStringLiteral("2.jpg")));
    const std::string database = Library.Path().toStdString();
    const std::string web = Web.path().toStdString();
    const std::string attempts[] = {
        database,
        "/etc/passwd",
        "/../../../../../../etc/passwd",
        "/%2e%2e/%2e%2e/%2e%2e/%2e%2e/%2e%2e/etc/passwd",
        "/img/..%2f..%2f..%2f..%2f..%2fetc%2fpasswd",
        "/css/..%5c..%5cindex.html",
        "/index.html%00.png",
        web + "/index.html",
        AlbumImage("../../data"),
        "/library.css",
        AlbumImage("2.jpg"),
        Paths().AlbumImageFolder.toStdString(),
    };
    for (const std::string &target : attempts) {
        const THttpResult r = Get(target);
        EXPECT_EQ(r.Status, 200) << target;
        EXPECT_EQ(r.Body, "Error 404") << target;
    }
}

class AuthenticationTest : public TRemoteTest {
protected:
    void SetUp() override { Routes->SetPasswordHash(RemotePasswordHash(QStringLiteral("секрет"))); }
    std::string Cookie() const { return "password=" + Routes->PasswordHash().toStdString(); }

    TManualClock Time;
    TClockScope TimeScope{Time};
    // "секрет", percent-encoded as UTF-8.
    const std::string Pass = "/auth.html?pass=%D1%81%D0%B5%D0%BA%D1%80%D0%B5%D1%82";
};

TEST_F(AuthenticationTest, WithoutAPasswordEverythingIsOpen)
{
    Routes->SetPasswordHash(QString());
    const THttpResult auth = Get("/auth.html");
    EXPECT_EQ(auth.Status, 302);
    EXPECT_EQ(auth.Location, "/index.html");
    EXPECT_EQ(Get("/get_playlist").Status, 200);
    EXPECT_EQ(Body("/css/style.css"), "body{}");
}

TEST_F(AuthenticationTest, WithoutTheCookieEverythingLeadsToTheSignInPage)
{
    for (const char *target : {"/get_playlist", "/css/style.css", "/", "/set_volume?value=1"}) {
        const THttpResult r = Get(target);
        EXPECT_EQ(r.Status, 302) << target;
        EXPECT_EQ(r.Location, "/auth.html") << target;
    }
    EXPECT_EQ(Player->Volume(), 100);
    for (const char *target : {"/auth.html", "/auth.html?pass=wrong", "/auth.html?pass="}) {
        const THttpResult r = Get(target);
        EXPECT_EQ(r.Status, 200) << target;
        EXPECT_EQ(r.Body, "<html>sign in</html>") << target;
        EXPECT_EQ(r.ContentType, "text/html; charset=ISO-8859-1") << target;
        EXPECT_EQ(r.SetCookie, "") << target;
    }
}

TEST_F(AuthenticationTest, TheRightPasswordSetsTheCookieForThirtyDays)
{
    Time.SetNow(QDateTime(QDate(2026, 1, 15), QTime(12, 0, 0), QTimeZone::utc()));
    const THttpResult r = Get(Pass);
    EXPECT_EQ(r.Status, 302);
    EXPECT_EQ(r.Location, "/index.html");
    EXPECT_EQ(r.SetCookie, Cookie() + "; path=/; expires=Sat, 14 Feb 2026 12:00:00 GMT");

    EXPECT_EQ(Body("/get_playlist"), "");
    EXPECT_EQ(Get("/get_playlist", Cookie()).Body, "{\"playlist_id\": \"\",\"current_play_track\": -1,\"tracks\": []}");
    EXPECT_EQ(Get("/get_playlist", "theme=dark; " + Cookie()).Status, 200);
    EXPECT_EQ(Get("/auth.html", Cookie()).Location, "/index.html");

    // A new password makes the old cookie worthless.
    const std::string old = Cookie();
    Routes->SetPasswordHash(RemotePasswordHash(QStringLiteral("другой")));
    EXPECT_EQ(Get("/get_playlist", old).Location, "/auth.html");
}

TEST_F(AuthenticationTest, RepeatedWrongPasswordsWaitLongerAndLonger)
{
    for (int i = 0; i < TSignInGuard::FreeTries; ++i)
        EXPECT_EQ(Get("/auth.html?pass=guess").Status, 200);
    // Locked for a second: even the right password only gets the page.
    EXPECT_EQ(Get(Pass).Status, 200);
    Time.Advance(1000);
    EXPECT_EQ(Get("/auth.html?pass=guess").Status, 200); // the sixth: two seconds now
    Time.Advance(1999);
    EXPECT_EQ(Get(Pass).Status, 200);
    Time.Advance(1);
    EXPECT_EQ(Get(Pass).Status, 302);
    // A success starts afresh.
    EXPECT_EQ(Get("/auth.html?pass=guess").Status, 200);
    EXPECT_EQ(Get(Pass).Status, 302);
}

TEST(SignInGuardTest, PauseDoublesUpToAnHour)
{
    const struct {
        int Failures;
        qint64 Pause;
    } cases[] = {{0, 0}, {4, 0}, {5, 1000}, {6, 2000}, {7, 4000}, {16, 2048000}, {17, 3600000}, {1000, 3600000}};
    for (const auto &c : cases)
        EXPECT_EQ(TSignInGuard::PauseAfter(c.Failures), c.Pause) << c.Failures;
}

} // namespace
