// The accounts' logic with its screen replaced: what each sign-in, sign-out and folder action stores,
// shows and asks.
#include "SourcesTestSupport.h"

#include "sync/DriveFolders.h"
#include "sync/SourceSynchState.h"
#include "views/sources/SourceAccounts.h"

namespace {

// Fixture that replaces the accounts' screen with callbacks that record what would be opened,
// shown and picked, so tests check plain lists instead of windows.
class SourceAccountsTest : public TSourcesFixture {
protected:
    SourceAccountsTest() : Accounts(Db, *Sync, nullptr, Keys())
    {
        TSourcesUi ui;
        ui.OpenUrl = [this](const QString &url) { Opened << url; };
        // Each message is recorded as "title: text"; it answers yes only when it is a question and
        // AnswerYes is set, so a plain notice always gets false.
        ui.Message = [this](const QString &title, const QString &text, bool question) {
            Messages << title + ": " + text;
            return question && AnswerYes;
        };
        // WindowVisible reports the Visible field; in the lost-authorisation test, setting it to
        // true gives a message without the question about opening settings.
        ui.WindowVisible = [this] { return Visible; };
        // Each pick records its starting "path|id"; the queued answers in Picked are used in
        // order, and an empty queue acts like a cancelled picker.
        ui.PickFolder = [this](int, const QString &path, const QString &id) -> std::optional<TPickedFolder> {
            Picks << path + "|" + id;
            if (Picked.isEmpty())
                return std::nullopt;
            return Picked.takeFirst();
        };
        Accounts.SetUi(ui);
    }

    TSourceAccounts Accounts;
    QStringList Opened;
    QStringList Messages;
    QStringList Picks;
    QList<TPickedFolder> Picked;
    bool AnswerYes = false;
    bool Visible = false;
};

// One Last.fm session outcome: a name for the test, the raw auth.getSession reply, and the
// expected error, which is empty for success.
struct TSessionCase {
    const char *Name;
    QByteArray Reply;
    QString Error;
};

class LastFMSession : public SourceAccountsTest, public ::testing::WithParamInterface<TSessionCase> {};

// The page sends the user to the browser; coming back completes the sign-in or tells why not, and a
// failure keeps waiting for the next activation.
TEST_P(LastFMSession, CompletionOnActivation)
{
    // Both routes share the path /2.0/ and are told apart by the method parameter, so the token
    // call and the session call get separate replies.
    Fake.Fixture("GET", "/2.0/", "lastfm/auth.getToken.json", {{"method", "auth.gettoken"}});
    Fake.Route("GET", "/2.0/", TFakeReply::Text(GetParam().Reply), {{"method", "auth.getSession"}});
    Accounts.LastFMLogin();
    ASSERT_EQ(Opened.size(), 1);
    EXPECT_TRUE(Opened.first().startsWith(Fake.BaseUrl() + "/api/auth/?api_key=apikey&token=")) << Opened.first().toStdString();
    EXPECT_TRUE(Accounts.LastFMBrowserOpened());

    // Activated stands for the user coming back to the application; the session is asked for only
    // at that point.
    Accounts.Activated();
    EXPECT_EQ(Accounts.Error(TSourceAccounts::pLastFM), GetParam().Error);
    EXPECT_EQ(Accounts.SignedIn(TSourceAccounts::pLastFM), GetParam().Error.isEmpty());
    // A failure leaves the browser flag set, so the next activation asks for the session again.
    EXPECT_EQ(Accounts.LastFMBrowserOpened(), !GetParam().Error.isEmpty());
    if (GetParam().Error.isEmpty()) {
        EXPECT_EQ(Setting("LastFMSessionName"), "Zaratoustre");
        EXPECT_EQ(Setting("LastFMSessionKey"), "CENSORED");
        EXPECT_TRUE(Sync->LastFMSynchLib().Switch());
        EXPECT_TRUE(Accounts.LastFMScrobble());
    }
}

// Error codes 14 and 9 each get their own message, and any other code, 11 here, shows its number
// inside a general message.
INSTANTIATE_TEST_SUITE_P(
    Accounts, LastFMSession,
    ::testing::Values(TSessionCase{"SignedIn", TFakeService::ReadFixture("lastfm/auth.getSession.json"), ""},
                      TSessionCase{"NotYetAllowed", R"({"error":14,"message":"Unauthorized Token"})",
                                   "Ошибка авторизации - Пользователь не дал разрешения"},
                      TSessionCase{"BadKey", R"({"error":9,"message":"Invalid session key"})",
                                   "Неверный ключ сессии - Пожалуйста, нажмите кнопку Вход еще раз"},
                      TSessionCase{"Other", R"({"error":11,"message":"Service Offline"})", "Ошибка - код 11"}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(SourceAccountsTest, LastFMSignOutAndALostSessionFromAReport)
{
    Accounts.Tokens().Set(TAccount::LastFM, {"sk", {}, "me"});
    Accounts.SetLastFMScrobble(true);
    Accounts.SetLastFMScrobbleNoneBD(true);
    AnswerYes = true;
    QList<int> shown;
    QObject::connect(&Accounts, &TSourceAccounts::ShowRequested, [&](int page) { shown << page; });
    // Code 9 signs out, clears both scrobble options and the stored session key, and asks whether
    // to open settings; because AnswerYes is set, the Last.fm page is requested.
    Accounts.LastFMResultCode(9);
    EXPECT_FALSE(Accounts.SignedIn(TSourceAccounts::pLastFM));
    EXPECT_FALSE(Accounts.LastFMScrobble());
    EXPECT_FALSE(Accounts.LastFMScrobbleNoneBD());
    EXPECT_EQ(Setting("LastFMSessionKey"), "");
    EXPECT_EQ(Messages, QStringList{"LastFM error: Потерина связь с аккаунтом Last.fm (код 9)\rОткрыть настройки?"});
    EXPECT_EQ(shown, QList<int>{TSourceAccounts::pLastFM});
}

TEST_F(SourceAccountsTest, OneDriveExchangeRefusalStoresNothing)
{
    Fake.Route("GET", "/oauth20_token.srf", TFakeReply::Fixture("onedrive/token-error-invalid-grant.json", 400));
    Accounts.OneDriveAuthorized("M-code");
    EXPECT_EQ(Accounts.Error(TSourceAccounts::pOneDrive),
              "Ошибка получения токена: The provided value for the input parameter 'refresh_token' or 'assertion' is not valid.");
    EXPECT_FALSE(Accounts.SignedIn(TSourceAccounts::pOneDrive));
    EXPECT_EQ(Setting("OneDriveAccessToken"), "");
    // The shown error must not contain the string odsecret.
    EXPECT_FALSE(Accounts.Error(TSourceAccounts::pOneDrive).contains("odsecret"));
}

TEST_F(SourceAccountsTest, GoogleFoldersKeepTheirIdentifierPaths)
{
    Accounts.Tokens().Set(TAccount::Google, {"g", "r", {}});
    // The second Music pick repeats the first, so four picks leave three folders and duplicates
    // are added only once.
    Picked = {{"Google Drive\\Music", "root\\A1"}, {"Google Drive\\Music", "root\\A1"}, {"Google Drive\\Rock", "root\\B2"},
              {"Google Drive\\Jazz", "root\\C3"}};
    for (int i = 0; i < 4; ++i)
        Accounts.FolderAdd(TSourceAccounts::pGoogleDrive);
    // The first pick starts at the display path "Google Drive" with the identifier path "root".
    EXPECT_EQ(Picks.first(), "Google Drive|root");
    TDriveFolders &folders = Sync->GoogleDriveFolders();
    EXPECT_EQ(folders.Folders(), (QStringList{"Google Drive\\Music", "Google Drive\\Rock", "Google Drive\\Jazz"}));
    // Deleting index 1 removes Rock from the paths and its identifier from the ids, so the two
    // lists stay aligned.
    Accounts.FolderDelete(TSourceAccounts::pGoogleDrive, 1);
    EXPECT_EQ(folders.IDs(), (QStringList{"root\\A1", "root\\C3"}));
    EXPECT_EQ(Setting("GoogleDriveFoldersIDs"), "root\\A1,root\\C3");

    // A running synchronisation refuses every change.
    ASSERT_TRUE(Sync->GoogleDriveSynchAudios().TryClaim());
    Picked = {{"Google Drive\\New", "root\\N"}};
    // While the claim is held, adding, editing and deleting are each refused with the same
    // message, which is why three copies of it are expected and the ids do not change.
    Accounts.FolderAdd(TSourceAccounts::pGoogleDrive);
    Accounts.FolderEdit(TSourceAccounts::pGoogleDrive, 0);
    Accounts.FolderDelete(TSourceAccounts::pGoogleDrive, 0);
    EXPECT_EQ(Messages.count("Tunelark: Для продолжения необходимо остановить синхронизацию"), 3);
    EXPECT_EQ(folders.IDs(), (QStringList{"root\\A1", "root\\C3"}));
    // The claim is released so the sign-out below is not refused.
    Sync->GoogleDriveSynchAudios().ReleaseClaim();

    // Signing out also clears the chosen folders and their stored identifiers.
    Accounts.GoogleLogout();
    EXPECT_TRUE(folders.IDs().isEmpty());
    EXPECT_EQ(Setting("GoogleDriveFoldersIDs"), "");
}

struct TRevokeCase {
    const char *Name;
    int Status;
    bool SignedOut;
};

class DropBoxSignOut : public SourceAccountsTest, public ::testing::WithParamInterface<TRevokeCase> {};

// A token the service no longer knows is signed out all the same; any other failure keeps the account.
TEST_P(DropBoxSignOut, RevokesTheToken)
{
    Accounts.Tokens().Set(TAccount::DropBox, {"dbx", {}, {}});
    Db.SetSetting("DropBoxAccessToken", "dbx");
    // The revocation endpoint answers with the status of the case, and the access token is sent as
    // a query parameter.
    Fake.Route("GET", "/1/disable_access_token", TFakeReply::Text(R"({"error": "Invalid OAuth request."})", GetParam().Status));
    Accounts.DropBoxLogout();
    EXPECT_EQ(Fake.LastRequest().Param("access_token"), "dbx");
    EXPECT_EQ(Accounts.SignedIn(TSourceAccounts::pDropBox), !GetParam().SignedOut);
    EXPECT_EQ(Setting("DropBoxAccessToken"), GetParam().SignedOut ? "" : "dbx");
    // A message appears only when the sign-out fails, as with a server error.
    EXPECT_EQ(Messages.isEmpty(), GetParam().SignedOut);
}

// Both 200 and 401 count as signed out, while 500 keeps the token and the account.
INSTANTIATE_TEST_SUITE_P(Accounts, DropBoxSignOut,
                         ::testing::Values(TRevokeCase{"Revoked", 200, true}, TRevokeCase{"AlreadyInvalid", 401, true},
                                           TRevokeCase{"ServiceDown", 500, false}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(SourceAccountsTest, WorkersLostAuthorisationSignsOutAndAsks)
{
    Accounts.Tokens().Set(TAccount::OneDrive, {"a", "r", {}});
    Sync->OneDriveFolders().Add("/Music");
    // With the window hidden, a worker's report of lost authorisation signs out, empties the
    // folder list, and asks whether to open settings.
    Accounts.Tokens().ReportLost(TAccount::OneDrive);
    EXPECT_FALSE(Accounts.SignedIn(TSourceAccounts::pOneDrive));
    EXPECT_TRUE(Sync->OneDriveFolders().Folders().isEmpty());
    EXPECT_EQ(Messages.last(), "OneDrive error: Потерина связь с аккаунтом OneDrive\rОткрыть настройки?");

    Visible = true;
    Accounts.Tokens().Set(TAccount::DropBox, {"d", {}, {}});
    Accounts.Tokens().ReportLost(TAccount::DropBox);
    EXPECT_EQ(Messages.last(), "DropBox error: Потерина связь с аккаунтом DropBox");
    // A lost DropBox session is dropped locally without a revocation call to the service.
    EXPECT_TRUE(Fake.Requests("/1/disable_access_token").isEmpty());

    // VKSignedIn stores the user ID and turns on VK audio sources; losing the authorisation later
    // turns the sources off and clears the token.
    Accounts.VKSignedIn("vk", "77");
    EXPECT_EQ(Setting("VKUserID"), "77");
    EXPECT_TRUE(Accounts.VKAudiosSources());
    Accounts.Tokens().ReportLost(TAccount::VK);
    EXPECT_EQ(Messages.last(), "VK error: Потерина связь с аккаунтом ВКонтакте\rОткрыть настройки?");
    EXPECT_FALSE(Accounts.VKAudiosSources());
    EXPECT_EQ(Setting("VKAccessToken"), "");
}

} // namespace
