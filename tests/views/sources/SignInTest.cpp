// The three embedded sign-ins against loopback pages that redirect as the services do.
#include "SourcesTestSupport.h"

#include "services/AccountKeys.h"
#include "sync/SourceSynchState.h"
#include "views/sources/SignInBrowser.h"
#include "views/sources/SourceSelectDirDialog.h"
#include "views/sources/SourcesWindow.h"

#include <QDir>
#include <QTimer>

#include <QTemporaryDir>
#include <thread>

namespace {

// Before the application exists: the browser engine shares GL contexts, and runs without its sandbox as root.
const bool EngineReady = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return true;
}();

TFakeReply Html(const QByteArray &body)
{
    return TFakeReply::Text("<!doctype html><html><head><title>Sign in</title></head><body>" + body + "</body></html>", 200,
                            "text/html; charset=utf-8");
}

class SignInTest : public TSourcesFixture {
protected:
    SignInTest() : Window(Db, *Sync, nullptr, Storage.path(), Keys()) {}

    QTemporaryDir Storage;
    TfSources Window;
};

} // namespace

// VK: the user signs in on VK's page and is sent to the blank page with the token in the fragment; the
// kept cookie lets a worker renew the token silently; signing out follows the site's sign-out link, after
// which no silent renewal is possible.
TEST_F(SignInTest, VKImplicitFlowSilentRenewalAndSignOut)
{
    int issued = 0;
    Fake.Route("GET", "/authorize", [&](const TFakeRequest &request) {
        if (request.Header("Cookie").contains("remixsid=1")) {
            ++issued;
            return TFakeReply::Redirect(Fake.BaseUrl() + "/blank.html#access_token=renewed" + QString::number(issued)
                                        + "&expires_in=86400&user_id=123");
        }
        // The user fills in the form; the page sends it a moment later.
        return Html("<form method='post' action='/login'><input name='email' value='u@example.org'></form>"
                    "<script>setTimeout(function(){document.forms[0].submit();}, 50);</script>");
    });
    Fake.Route("POST", "/login", [&](const TFakeRequest &) {
        TFakeReply reply = TFakeReply::Redirect(Fake.BaseUrl() + "/blank.html#access_token=533bacf01e11f55b536a&expires_in=86400&user_id=123");
        reply.Headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("remixsid=1; Path=/; Max-Age=86400")));
        return reply;
    });
    Fake.Route("GET", "/blank.html", Html("blank"));
    Fake.Route("GET", "/", Html("<a id='logout_link' href='/logout?hash=7'>Выйти</a>"));
    Fake.Route("GET", "/logout", [&](const TFakeRequest &) {
        TFakeReply reply = Html("bye");
        reply.Headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("remixsid=; Path=/; Max-Age=0")));
        return reply;
    });

    TSourceAccounts &accounts = Window.Accounts();
    accounts.VKLogin();
    EXPECT_EQ(accounts.Error(TSourceAccounts::pVK), "");
    EXPECT_EQ(accounts.Tokens().Token(TAccount::VK), (TAccountToken{"533bacf01e11f55b536a", {}, "123"}));
    EXPECT_EQ(Setting("VKAccessToken"), "533bacf01e11f55b536a");
    EXPECT_EQ(Setting("VKUserID"), "123");
    EXPECT_TRUE(Sync->VKSynchAudios().Switch());
    EXPECT_TRUE(accounts.VKAudiosSources());
    EXPECT_TRUE(accounts.SignedIn(TSourceAccounts::pVK));
    const TFakeRequest signIn = Fake.Requests("/authorize").first();
    EXPECT_EQ(signIn.Param("client_id"), "1234567");
    EXPECT_EQ(signIn.Param("scope"), "audio");
    EXPECT_EQ(signIn.Param("display"), "popup");

    // A worker whose request was refused renews through the hidden browser and the new token is stored.
    QString renewed;
    std::thread worker([&] { renewed = accounts.Tokens().Renew(TAccount::VK, "533bacf01e11f55b536a"); });
    ASSERT_TRUE(WaitUntil([&] { return !renewed.isEmpty(); }));
    worker.join();
    EXPECT_EQ(renewed, "renewed1");
    EXPECT_EQ(Setting("VKAccessToken"), "renewed1");

    accounts.VKLogout();
    EXPECT_EQ(Fake.Requests("/logout").size(), 1);
    EXPECT_FALSE(accounts.SignedIn(TSourceAccounts::pVK));
    EXPECT_EQ(Setting("VKAccessToken"), "");
    EXPECT_FALSE(Sync->VKSynchAudios().Switch());
    // The browser no longer knows the user: a silent renewal finds the sign-in page.
    TVKAuthorize auth;
    auth.AuthMobile("1234567", VKScope(vkaAudio), vkadPopup);
    EXPECT_FALSE(Window.Browser().Silent(auth.URL, [&](const QString &a) { return int(auth.CheckRedirect(a)); }));
}

// OneDrive: the service redirects to its desktop page with the code in the query; the code is exchanged.
TEST_F(SignInTest, OneDriveCodeFlow)
{
    QString redirectTail = "?code=M6b2c-4f1d&lc=1049";
    Fake.Route("GET", "/oauth20_authorize.srf", [&](const TFakeRequest &) {
        return Html("<p>Allow access?</p><script>setTimeout(function(){location.href='/oauth20_desktop.srf" + redirectTail.toUtf8()
                    + "';}, 50);</script>");
    });
    Fake.Fixture("GET", "/oauth20_token.srf", "onedrive/docs-example-token-reply-msa.json");
    // Signing out shows the service's sign-out page, which goes back to the desktop page.
    Fake.Route("GET", "/oauth20_logout.srf", [&](const TFakeRequest &) { return TFakeReply::Redirect(Fake.BaseUrl() + "/oauth20_desktop.srf"); });

    TSourceAccounts &accounts = Window.Accounts();
    accounts.OneDriveLogin();
    EXPECT_EQ(accounts.Error(TSourceAccounts::pOneDrive), "");
    const TFakeRequest exchange = Fake.Requests("/oauth20_token.srf").first();
    EXPECT_EQ(exchange.Param("code"), "M6b2c-4f1d");
    EXPECT_EQ(exchange.Param("redirect_uri"), Fake.BaseUrl() + "/oauth20_desktop.srf");
    EXPECT_EQ(accounts.Tokens().Token(TAccount::OneDrive), (TAccountToken{"EwCo...AA==", "eyJh...9323", {}}));
    EXPECT_EQ(Setting("OneDriveRefreshToken"), "eyJh...9323");
    EXPECT_TRUE(Sync->OneDriveSynchAudios().Switch());
    const TFakeRequest authorize = Fake.Requests("/oauth20_authorize.srf").first();
    EXPECT_EQ(authorize.Param("scope"), "wl.signin wl.offline_access onedrive.readonly");
    EXPECT_EQ(authorize.Param("response_type"), "code");

    // A refusal reaches the same page without a code.
    accounts.OneDriveLogout();
    EXPECT_EQ(Fake.Requests("/oauth20_logout.srf").size(), 1);
    EXPECT_EQ(Setting("OneDriveAccessToken"), "");
    redirectTail = "#error=access_denied";
    accounts.OneDriveLogin();
    EXPECT_EQ(accounts.Error(TSourceAccounts::pOneDrive), "Ошибка входа: Code is empty");
    EXPECT_FALSE(accounts.SignedIn(TSourceAccounts::pOneDrive));
    EXPECT_EQ(Fake.Requests("/oauth20_token.srf").size(), 1);
}

// Google: the callback page of the product's site receives the code in its query.
TEST_F(SignInTest, GoogleCodeFlow)
{
    QString callback = "/oauth2callback?code=4/P7q7W91a-oMsCeLvIaQm6bTrgtp7&scope=drive";
    Fake.Route("GET", "/o/oauth2/auth", [&](const TFakeRequest &) { return TFakeReply::Redirect(Fake.BaseUrl() + callback); });
    Fake.Route("GET", "/oauth2callback", Html("ok"));
    Fake.Fixture("POST", "/oauth2/v3/token", "googledrive/token-reply.json");

    TSourceAccounts &accounts = Window.Accounts();
    accounts.GoogleLogin();
    ASSERT_EQ(Fake.Requests("/oauth2/v3/token").size(), 1);
    EXPECT_TRUE(Fake.Requests("/oauth2/v3/token").first().Body.contains("code=4%2FP7q7W91a-oMsCeLvIaQm6bTrgtp7&"));
    EXPECT_EQ(accounts.Tokens().Token(TAccount::Google), (TAccountToken{"ya29.test-access", "1//test-refresh", {}}));
    EXPECT_EQ(Setting("GoogleRefreshToken"), "1//test-refresh");
    EXPECT_TRUE(Sync->GoogleDriveSynchAudios().Switch());

    accounts.GoogleLogout();
    callback = "/oauth2callback?error=access_denied";
    accounts.GoogleLogin();
    EXPECT_FALSE(accounts.SignedIn(TSourceAccounts::pGoogleDrive));
    EXPECT_EQ(Fake.Requests("/oauth2/v3/token").size(), 1);
}

// The OneDrive page of a signed-in account: the picker lists the drive's folders (an empty one cannot be
// entered), the chosen folder joins the list. Screenshots of both are kept in the build folder.
TEST_F(SignInTest, OneDriveFolderPickerAddsTheChosenFolder)
{
    Fake.Route("GET", "/v1.0/drive/root/children",
               TFakeReply::Text(R"({"value":[{"name":"Music","id":"M","folder":{"childCount":3}},)"
                                R"({"name":"Empty","id":"E","folder":{"childCount":0}},{"name":"a.mp3","id":"F","file":{}}]})"));
    Fake.Route("GET", "/v1.0/drive/root:/Music:/children",
               TFakeReply::Text(R"({"value":[{"name":"Rock","id":"R","folder":{"childCount":1}}]})"));
    TSourceAccounts &accounts = Window.Accounts();
    accounts.Tokens().Set(TAccount::OneDrive, {"od", "odr", {}});
    Window.ShowPage(TSourceAccounts::pOneDrive);
    const QString artefacts = QCoreApplication::applicationDirPath() + "/views/sources/artefacts";
    QDir().mkpath(artefacts);

    QTimer::singleShot(100, [&] {
        auto *picker = qobject_cast<TfSourceSelectDir *>(QApplication::activeModalWidget());
        ASSERT_TRUE(picker);
        TSourceSelectDir &logic = picker->Logic();
        ASSERT_TRUE(WaitUntil([&] { return !logic.Loading(); }));
        ASSERT_EQ(logic.Entries().size(), 2);
        EXPECT_EQ(logic.Title(), "OneDrive");
        EXPECT_FALSE(logic.BackVisible());
        picker->grab().save(artefacts + "/onedrive-picker.png");
        logic.OpenEntry(1);
        EXPECT_EQ(logic.MessageText(), "Папка пуста");
        logic.OpenEntry(0);
        ASSERT_TRUE(WaitUntil([&] { return !logic.Loading(); }));
        EXPECT_EQ(logic.PathText(), "\\Music");
        EXPECT_EQ(logic.Title(), "Music");
        EXPECT_TRUE(logic.BackVisible());
        picker->accept();
    });
    accounts.FolderAdd(TSourceAccounts::pOneDrive);
    EXPECT_EQ(Sync->OneDriveFolders().Folders(), QStringList{"/Music"});
    EXPECT_EQ(Setting("OneDriveFolders"), "/Music");
    QApplication::processEvents();
    Window.grab().save(artefacts + "/onedrive-page.png");
}

// The sign-in window shows the service's page and takes its title; closing it by hand is no sign-in.
TEST_F(SignInTest, TheWindowShowsThePageAndClosingItIsNoSignIn)
{
    Fake.Route("GET", "/authorize", Html("<h1>ВКонтакте</h1><p>Вход в приложение</p><input placeholder='Телефон или email'>"));
    const QString artefacts = QCoreApplication::applicationDirPath() + "/views/sources/artefacts";
    QDir().mkpath(artefacts);
    QString title;
    QTimer::singleShot(100, [&] {
        auto *window = qobject_cast<TfSignIn *>(QApplication::activeModalWidget());
        ASSERT_TRUE(window);
        ASSERT_TRUE(WaitUntil([&] { return window->windowTitle() == "Sign in"; }));
        title = window->windowTitle();
        EXPECT_EQ(window->size(), QSize(500, 500));
        WaitUntil([] { return false; }, 500); // the page paints
        window->grab().save(artefacts + "/vk-sign-in.png");
        window->reject();
    });
    Window.Accounts().VKLogin();
    EXPECT_EQ(title, "Sign in");
    EXPECT_EQ(Window.Accounts().Error(TSourceAccounts::pVK), "Вход не выполнен");
    EXPECT_FALSE(Window.Accounts().SignedIn(TSourceAccounts::pVK));
}
