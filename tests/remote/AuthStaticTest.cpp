/*
 * Drives the remote-control web server through TRemoteTest's request helpers and checks two
 * things: which static files it serves and with what content type, and how password sign-in
 * behaves. AuthenticationTest sets a stored password before each test and runs on a manual clock,
 * so session expiry and sign-in pauses are stepped with Time.Advance rather than waited for. The
 * guard tests pass a source address to Exchange, which lets several client addresses share the
 * global limit. The expected counts come from TSignInGuard's own constants and PauseAfter, so they
 * follow the guard's settings.
 */
#include "RemoteTestSupport.h"

#include "remote/RemotePassword.h"
#include "support/Log.h"
#include "support/Paths.h"

#include <QFile>
#include <QTimeZone>
#include <gmock/gmock.h>
#include <mutex>

namespace {

class StaticFilesTest : public TRemoteTest {};

TEST_F(StaticFilesTest, ContentTypeByExtensionComparedCaseSensitively)
{
    // Unrecognised extensions, an upper-case one such as .JPG, and every missing file all fall
    // back to this type.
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
    // A missing file still answers 200; only its body, "Error 404", marks it as missing.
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
    // Both links point at the library database: one sits in the web folder under a .css name, the
    // other in the album picture folder under a picture name, and neither may be served.
    ASSERT_TRUE(QFile::link(Library.Path(), Paths().AlbumImageFolder + QStringLiteral("2.jpg")));
    const std::string database = Library.Path().toStdString();
    const std::string web = Web.path().toStdString();
    // Each target tries to reach something outside the web and picture folders: an absolute path,
    // dot segments in plain or percent-encoded form, an encoded backslash, an encoded NUL before a
    // picture extension, a link, or the picture folder itself. Each must get the same 200 "Error
    // 404" reply that a missing file gets.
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
    // RemotePasswordStored gives the form the server keeps; sign-in checks the typed password
    // against it, and the cookie carries a separate token rather than this value.
    void SetUp() override { Routes->SetPassword(RemotePasswordStored(QStringLiteral("секрет"))); }
    // Signs in with the page's form and gives the cookie to send ("password=<token>").
    std::string SignIn(const std::string &source = {})
    {
        // source is handed to Exchange as the client address, so the guard tests can sign in as a
        // chosen address.
        const THttpResult r = Exchange(Port, RequestText(Port, "POST", "/auth.html", "Content-Type: application/x-www-form-urlencoded\r\n",
                                                         "pass=%D1%81%D0%B5%D0%BA%D1%80%D0%B5%D1%82"),
                                       source);
        EXPECT_EQ(r.Status, 302);
        // Keeps only the cookie's name=value part, before the first ';'; if there is no ';', find
        // returns npos and the whole header is kept.
        return r.SetCookie.substr(0, r.SetCookie.find(';'));
    }

    // The clock the server reads while TimeScope lives; it is declared before TimeScope so it is
    // already constructed when the scope takes it.
    TManualClock Time;
    TClockScope TimeScope{Time};
    // "секрет", percent-encoded as UTF-8.
    const std::string Pass = "/auth.html?pass=%D1%81%D0%B5%D0%BA%D1%80%D0%B5%D1%82";
};

TEST_F(AuthenticationTest, WithoutAPasswordEverythingIsOpen)
{
    // An empty password turns sign-in off: the sign-in page redirects home and every route answers
    // without a cookie.
    Routes->SetPassword(QString());
    const THttpResult auth = Get("/auth.html");
    EXPECT_EQ(auth.Status, 302);
    EXPECT_EQ(auth.Location, "/index.html");
    EXPECT_EQ(Get("/get_playlist").Status, 200);
    EXPECT_EQ(Body("/css/style.css"), "body{}");
}

TEST_F(AuthenticationTest, WithoutTheCookieEverythingLeadsToTheSignInPage)
{
    // The redirect comes before the route runs, as the unchanged volume after /set_volume shows.
    for (const char *target : {"/get_playlist", "/css/style.css", "/", "/set_volume?value=1"}) {
        const THttpResult r = Get(target);
        EXPECT_EQ(r.Status, 302) << target;
        EXPECT_EQ(r.Location, "/auth.html") << target;
    }
    EXPECT_EQ(Player->Volume(), 100);
    // A wrong or empty password only shows the sign-in page again, with no cookie.
    for (const char *target : {"/auth.html", "/auth.html?pass=wrong", "/auth.html?pass="}) {
        const THttpResult r = Get(target);
        EXPECT_EQ(r.Status, 200) << target;
        EXPECT_EQ(r.Body, "<html>sign in</html>") << target;
        EXPECT_EQ(r.ContentType, "text/html; charset=ISO-8859-1") << target;
        EXPECT_EQ(r.SetCookie, "") << target;
    }
    // Neither the stored value nor the cookie of older versions (a hash of it) opens anything.
    EXPECT_EQ(Get("/get_playlist", "password=" + Routes->Password().toStdString()).Location, "/auth.html");
    // RemotePasswordMd5Form gives the older stored form; sent as a cookie, it must not open
    // anything either.
    EXPECT_EQ(Get("/get_playlist", "password=" + RemotePasswordMd5Form(QStringLiteral("секрет")).toStdString()).Location, "/auth.html");
}

TEST_F(AuthenticationTest, EachSignInGetsItsOwnSessionForThirtyDays)
{
    // A fixed start time makes the cookie's expires attribute an exact string: thirty days later
    // at the same hour, in GMT.
    Time.SetNow(QDateTime(QDate(2026, 1, 15), QTime(12, 0, 0), QTimeZone::utc()));
    // The address form of an older page still signs in.
    const THttpResult r = Get(Pass);
    EXPECT_EQ(r.Status, 302);
    EXPECT_EQ(r.Location, "/index.html");
    const std::string first = r.SetCookie.substr(0, r.SetCookie.find(';'));
    // The token is 64 lowercase hex digits, and a second sign-in gets a different one.
    EXPECT_THAT(first, ::testing::MatchesRegex("password=[0-9a-f]{64}"));
    EXPECT_EQ(r.SetCookie.substr(first.size()), "; path=/; expires=Sat, 14 Feb 2026 12:00:00 GMT; HttpOnly; SameSite=Strict");

    const std::string second = SignIn();
    EXPECT_NE(second, first);
    // Without the cookie the reply is the redirect, whose body is empty.
    EXPECT_EQ(Body("/get_playlist"), "");
    for (const std::string &cookie : {first, second, "theme=dark; " + second})
        EXPECT_EQ(Get("/get_playlist", cookie).Body, "{\"playlist_id\": \"\",\"current_play_track\": -1,\"tracks\": []}") << cookie;
    EXPECT_EQ(Get("/auth.html", first).Location, "/index.html");

    // The server ends a session when its cookie expires, whatever the browser keeps.
    Time.Advance(qint64(30) * 24 * 3600 * 1000 - 1000);
    // Thirty days is 30 * 24 * 3600 * 1000 = 2,592,000,000 ms; one second short of that the
    // session still works, and the last second ends it.
    EXPECT_EQ(Get("/get_playlist", first).Status, 200);
    Time.Advance(1000);
    EXPECT_EQ(Get("/get_playlist", first).Location, "/auth.html");
}

TEST_F(AuthenticationTest, ANewPasswordEndsEverySession)
{
    const std::string cookie = SignIn();
    Routes->SetPassword(Routes->Password());
    EXPECT_EQ(Get("/get_playlist", cookie).Status, 200); // the same password again changes nothing
    // A different stored value drops every session token issued so far, this one included.
    Routes->SetPassword(RemotePasswordStored(QStringLiteral("другой")));
    EXPECT_EQ(Get("/get_playlist", cookie).Location, "/auth.html");
}

TEST_F(AuthenticationTest, GuessesFromManyAddressesAreLimitedTogetherButNeverKeepTheOwnerOut)
{
    const auto signIn = [&](const std::string &target, const std::string &source) {
        // Returns only the status: 302 means the password was checked and accepted, and 200 means
        // the sign-in page came back.
        return Exchange(Port, RequestText(Port, "GET", target), source).Status;
    };
    // Each address stays within its own free tries; together they reach the limit of all addresses.
    for (int i = 0; i < TSignInGuard::GlobalTries; ++i)
        EXPECT_EQ(signIn("/auth.html?pass=guess" + std::to_string(i), "127.1.0." + std::to_string(10 + i)), 200);
    // An address that guessed wrong is held back now, even with the right password...
    EXPECT_EQ(signIn(Pass, "127.1.0.10"), 200);
    // ...but a first try from an address is always checked.
    EXPECT_EQ(signIn("/auth.html?pass=guess", "127.1.0.199"), 200);
    // This address has made no try yet, so its first one is checked even at the global limit, and
    // the right password gets in.
    EXPECT_EQ(signIn(Pass, "127.1.0.200"), 302);
    // Once GlobalWindowMs has passed, the shared count no longer holds back .10, so its right
    // password is accepted.
    Time.Advance(TSignInGuard::GlobalWindowMs);
    EXPECT_EQ(signIn(Pass, "127.1.0.10"), 302);
}

TEST_F(AuthenticationTest, AnAddressThatKeepsGuessingLocksOutNobodyElse)
{
    int checked = 0;
    for (int i = 0; i < 50; ++i) {
        // A fresh capture each round; the number of messages it holds counts the tries the guard
        // actually checked in that round.
        TLogCapture log;
        EXPECT_EQ(Exchange(Port, RequestText(Port, "GET", "/auth.html?pass=guess"), "127.1.0.66").Status, 200);
        checked += int(log.Messages().size());
        // With one second between tries, the free ones fall at 0 to 4 s and the checked ones at 5,
        // 7, 11, 19 and 35 s; the next pause of 32 s runs past the 50 s loop.
        Time.Advance(1000);
    }
    // Five free tries, then pauses of 1, 2, 4, 8 and 16 s: ten wrong passwords within the minute, as many
    // as all addresses together may give.
    EXPECT_EQ(checked, TSignInGuard::GlobalTries);
    // Another address still signs in, while .66 itself stays held back.
    EXPECT_EQ(Exchange(Port, RequestText(Port, "GET", Pass), "127.1.0.67").Status, 302);
    EXPECT_EQ(Exchange(Port, RequestText(Port, "GET", Pass), "127.1.0.66").Status, 200);
}

TEST_F(AuthenticationTest, APasswordOfTheOlderFormIsReplacedAtTheNextRightSignIn)
{
    Routes->SetPassword(RemotePasswordMd5Form(QStringLiteral("секрет")));
    // The callback writes the list and the test reads it, and both sides take this mutex.
    std::mutex mutex;
    QStringList rehashed;
    Routes->OnPasswordRehashed = [&](const QString &stored) {
        std::lock_guard lock(mutex);
        rehashed << stored;
    };
    // A wrong password neither replaces the older form nor reports a rehash.
    EXPECT_EQ(Get("/auth.html?pass=wrong").Status, 200);
    EXPECT_EQ(Routes->Password(), RemotePasswordMd5Form(QStringLiteral("секрет")));

    const std::string cookie = SignIn();
    const QString stored = Routes->Password();
    // After the right password, the stored value is an Argon2id string that still matches the same
    // password, and the callback received exactly that string once.
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$argon2id$"))) << stored.toStdString();
    EXPECT_TRUE(RemotePasswordMatches(stored, QStringLiteral("секрет")));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(rehashed, QStringList{stored});
    }
    // The browser that signed in stays signed in, and the next sign-in finds nothing to replace.
    EXPECT_EQ(Get("/get_playlist", cookie).Status, 200);
    SignIn();
    EXPECT_EQ(Routes->Password(), stored);
    std::lock_guard lock(mutex);
    // The second sign-in found an Argon2id value already in place, so the callback count stays at
    // one.
    EXPECT_EQ(rehashed.size(), 1);
}

TEST_F(AuthenticationTest, RepeatedWrongPasswordsWaitLongerAndLonger)
{
    // Each of the FreeTries wrong passwords is checked, and the last one starts a one-second
    // pause.
    for (int i = 0; i < TSignInGuard::FreeTries; ++i)
        EXPECT_EQ(Get("/auth.html?pass=guess").Status, 200);
    // Locked for a second: even the right password only gets the page.
    EXPECT_EQ(Get(Pass).Status, 200);
    Time.Advance(1000);
    EXPECT_EQ(Get("/auth.html?pass=guess").Status, 200); // the sixth: two seconds now
    // 1999 ms is one short of the two-second pause, so the right password is still turned away;
    // the final millisecond opens it.
    Time.Advance(1999);
    EXPECT_EQ(Get(Pass).Status, 200);
    Time.Advance(1);
    EXPECT_EQ(Get(Pass).Status, 302);
    // A success starts afresh.
    EXPECT_EQ(Get("/auth.html?pass=guess").Status, 200);
    // The success cleared the count, so one wrong guess is again a free try.
    EXPECT_EQ(Get(Pass).Status, 302);
}

TEST(SignInGuardTest, PauseDoublesUpToAnHour)
{
    const struct {
        int Failures;
        qint64 Pause;
    } cases[] = {{0, 0}, {4, 0}, {5, 1000}, {6, 2000}, {7, 4000}, {16, 2048000}, {17, 3600000}, {1000, 3600000}};
    // There is no pause up to four failures, one second at five, and then the pause doubles per
    // failure: 16 gives 1000 * 2^11 = 2,048,000 ms, and 17 would give 4,096,000, which is over the
    // hour, so it is capped at 3,600,000.
    for (const auto &c : cases)
        EXPECT_EQ(TSignInGuard::PauseAfter(c.Failures), c.Pause) << c.Failures;
}

} // namespace
