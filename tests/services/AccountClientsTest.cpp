/*
 * Exercises the clients for the VK, OneDrive, Google and DropBox accounts against a local fake
 * HTTP service. Each test points named endpoints at the fake for its own lifetime through
 * TEndpointsScope. It registers routes or fixture replies, calls a client, and then checks both
 * what came back and the exact request the fake recorded, including parameter order and raw
 * encoding. Parameterized suites feed addresses to each sign-in helper's CheckRedirect and compare
 * the result code and the extracted token or code. The last group drives TAccountTokens through
 * the per-service call wrappers to test renewal: one renewal for concurrent refusals, no second
 * retry, lost-sign-in reports, and no request without a token.
 */
#include "fakes/EndpointsScope.h"
#include "fakes/FakeService.h"

#include "services/AccountCalls.h"
#include "services/CloudErrors.h"
#include "services/DropBoxAuth.h"
#include "services/GoogleAuth.h"
#include "services/OneDriveAuth.h"
#include "services/VKAudio.h"

#include <QSet>
#include <QUrl>
#include <QUrlQuery>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Collects the query parameter names in the order they arrived, keeping duplicates, so tests can
// compare the exact order a client sends.
QStringList Names(const TFakeRequest &request)
{
    QStringList names;
    for (const auto &item : request.Query)
        names << item.first;
    return names;
}

// Fake is declared first, so it exists before Scope reads its base URL and is destroyed after
// Scope is.
class AccountClientsTest : public ::testing::Test {
protected:
    TFakeService Fake;
    TEndpointsScope Scope{TEndpointsScope::At(Fake, {"vk-api", "vk-oauth", "microsoft-login", "onedrive", "google-oauth",
                                                     "google-token", "google-drive", "dropbox-api", "dropbox-web", "backend"})};
};

// ---- VK ----

struct TScopeCase {
    // Name becomes the instance's test name; ScopeText is the expected comma-joined scope before
    // encoding, and DisplayWord is the expected display value.
    const char *Name;
    TVKAuthorizeScope Scope;
    TVKAuthorizeDisplay Display;
    QString ScopeText;
    QString DisplayWord;
};

class VKAuthMobile : public AccountClientsTest, public ::testing::WithParamInterface<TScopeCase> {};

// Only the start and the end of the query are fixed exactly; scope and redirect_uri are checked in
// the middle, each between '&' separators.
TEST_P(VKAuthMobile, BuildsTheSignInAddress)
{
    TVKAuthorize auth;
    auth.AuthMobile("1234567", GetParam().Scope, GetParam().Display);
    const QUrl url(auth.URL);
    EXPECT_EQ(url.path(), "/authorize");
    const QString query = url.query(QUrl::FullyEncoded);
    EXPECT_TRUE(query.startsWith("client_id=1234567&scope=")) << query.toStdString();
    EXPECT_TRUE(query.endsWith("&display=" + GetParam().DisplayWord + "&v=5.34&response_type=token")) << query.toStdString();
    // QUrl::toPercentEncoding leaves only letters, digits and "-._~" as they are, so the commas in
    // a multi-word scope are expected as %2C, for example "audio%2Coffline".
    EXPECT_TRUE(query.contains("&scope=" + QString(QUrl::toPercentEncoding(GetParam().ScopeText)) + "&"));
    EXPECT_TRUE(query.contains("&redirect_uri=" + QString(QUrl::toPercentEncoding(Fake.BaseUrl() + "/blank.html")) + "&"));
}

INSTANTIATE_TEST_SUITE_P(
    VK, VKAuthMobile,
    ::testing::Values(TScopeCase{"Audio", VKScope(vkaAudio), vkadPopup, "audio", "popup"},
                      TScopeCase{"Three", VKScope(vkaAudio) | VKScope(vkaOffline) | VKScope(vkaNohttps), vkadMobile,
                                 "audio,offline,nohttps", "mobile"},
                      TScopeCase{"FirstAndLast", VKScope(vkaNotify) | VKScope(vkaNohttps), vkadPage, "notify,nohttps", "page"}),
    [](const auto &info) { return std::string(info.param.Name); });

// ExpiresIn and UserID are checked only when Result is vkrSignedIn; otherwise the access token
// must stay empty.
struct TRedirectCase {
    const char *Name;
    QString Tail; // after the blank page
    int Result;
    int ExpiresIn;
    int UserID;
};

class VKRedirect : public AccountClientsTest, public ::testing::WithParamInterface<TRedirectCase> {};

TEST_P(VKRedirect, ReadsTheFragment)
{
    TVKAuthorize auth;
    auth.AuthMobile("1234567", VKScope(vkaAudio), vkadPopup);
    // Each tail is appended to the blank page address, as if the browser had been sent there after
    // sign-in.
    const int result = auth.CheckRedirect(TVKAuthorize::BlankPage() + GetParam().Tail);
    EXPECT_EQ(result, GetParam().Result);
    if (result == TVKAuthorize::vkrSignedIn) {
        EXPECT_EQ(auth.AccessToken, "538ace8b0416f187cbf84114af7129d5a1b8a6e20fdae8b0b7");
        EXPECT_EQ(auth.ExpiresIn, GetParam().ExpiresIn);
        EXPECT_EQ(auth.UserID, GetParam().UserID);
    } else {
        EXPECT_TRUE(auth.AccessToken.isEmpty());
    }
}

// Parameter order in the fragment does not matter, and expires_in 0 is still a sign-in. An error
// fragment, or a token with no user_id, both count as a refusal.
INSTANTIATE_TEST_SUITE_P(
    VK, VKRedirect,
    ::testing::Values(
        TRedirectCase{"SignedIn", "#access_token=538ace8b0416f187cbf84114af7129d5a1b8a6e20fdae8b0b7&expires_in=86400&user_id=123",
                      TVKAuthorize::vkrSignedIn, 86400, 123},
        TRedirectCase{"OtherOrder", "#user_id=8492&access_token=538ace8b0416f187cbf84114af7129d5a1b8a6e20fdae8b0b7&expires_in=0",
                      TVKAuthorize::vkrSignedIn, 0, 8492},
        TRedirectCase{"Refused", "#error=access_denied&error_reason=user_denied&error_description=User%20denied",
                      TVKAuthorize::vkrRefused, 0, 0},
        TRedirectCase{"NoUser", "#access_token=538ace8b0416f187cbf84114af7129d5a1b8a6e20fdae8b0b7&expires_in=86400",
                      TVKAuthorize::vkrRefused, 0, 0}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(AccountClientsTest, VKPagesBeforeTheRedirectChangeNothing)
{
    TVKAuthorize auth;
    auth.AuthMobile("1234567", VKScope(vkaAudio), vkadPopup);
    // An address that is not the blank page gives vkrNotYet, even when its fragment carries a
    // token, and leaves the token empty.
    EXPECT_EQ(auth.CheckRedirect(Fake.BaseUrl() + "/authorize?client_id=1234567#access_token=x&expires_in=1&user_id=2"),
              TVKAuthorize::vkrNotYet);
    EXPECT_TRUE(auth.AccessToken.isEmpty());
}

TEST_F(AccountClientsTest, VKGetSendsItsArgumentsInOrderWithTheVersionLast)
{
    Fake.Fixture("GET", "/method/audio.get", "vk/audio.get.json");
    TVKAudio audio("tok1");
    // The three empty arguments are absent from the expected names, so empty arguments are left
    // out. The access token is sent first and the version last.
    const TJsonObject reply = audio.Get("123456789", {}, {}, {}, "200", "100");
    const TFakeRequest request = Fake.LastRequest();
    EXPECT_EQ(Names(request), QStringList({"access_token", "owner_id", "offset", "count", "v"}));
    EXPECT_EQ(request.Param("offset"), "200");
    EXPECT_EQ(request.Param("v"), "5.34");
    EXPECT_EQ(reply.Obj("response").Int("count"), 128);
    const TJsonObject first = reply.Obj("response").Arr("items").Obj(0);
    EXPECT_EQ(first.Int("owner_id"), 123456789);
    EXPECT_EQ(first.Str("title"), "Like A G6");
}

TEST_F(AccountClientsTest, VKSearchSendsFlagsAsZeroAndTheQueryEncoded)
{
    Fake.Fixture("GET", "/method/audio.search", "vk/audio.search.json");
    TVKAudio audio("tok1");
    // Every flag is false here; the expected names show that false flags are still sent, each as
    // "0". vkasPopularity goes out as sort "2".
    const TJsonObject reply = audio.Search(QStringLiteral("Кино - Группа крови"), false, false, false, vkasPopularity, false, 0, 10);
    const TFakeRequest request = Fake.LastRequest();
    EXPECT_EQ(Names(request), QStringList({"access_token", "q", "auto_complete", "lyrics", "performer_only", "sort",
                                           "search_own", "offset", "count", "v"}));
    EXPECT_EQ(request.Param("q"), QStringLiteral("Кино - Группа крови"));
    // No raw space may appear in the query, so the space in the search text must have been
    // encoded.
    EXPECT_FALSE(request.RawQuery.contains(' '));
    for (const char *flag : {"auto_complete", "lyrics", "performer_only", "search_own"})
        EXPECT_EQ(request.Param(flag), "0") << flag;
    EXPECT_EQ(request.Param("sort"), "2");
    EXPECT_EQ(reply.Obj("response").Arr("items").Obj(0).Str("artist"), "John Powell");

    // With the flags set to true, lyrics is sent as "-1".
    audio.Search("x", true, true, true, vkasDate, true, 0, 10);
    EXPECT_EQ(Fake.LastRequest().Param("lyrics"), "-1");
}

TEST_F(AccountClientsTest, VKErrorRepliesRaiseWithTheirCode)
{
    // The fixture's error code and text become the exception's ErrorCode and Message. The request
    // must still have carried its audios argument.
    Fake.Route("GET", "/method/audio.getById", TFakeReply::Fixture("vk/error-5-user-authorization-failed.json"));
    TVKAudio audio("secret-token");
    try {
        audio.GetById("465742902_456239281");
        FAIL() << "no failure";
    } catch (const EVKException &e) {
        EXPECT_EQ(e.ErrorCode(), 5);
        EXPECT_EQ(e.Message(), "User authorization failed: access_token was given to another ip address.");
    }
    EXPECT_EQ(Fake.LastRequest().Param("audios"), "465742902_456239281");
}

TEST_F(AccountClientsTest, VKDeleteAlbumRefusesAnyOtherAnswerThanOne)
{
    // Any response other than 1 is raised as an EVKException with code 0 and the text shown. Here
    // album_id comes before access_token, unlike in Get.
    Fake.Route("GET", "/method/audio.deleteAlbum", TFakeReply::Text("{\"response\":0}"));
    TVKAudio audio("tok1");
    try {
        audio.DeleteAlbum("77");
        FAIL() << "no failure";
    } catch (const EVKException &e) {
        EXPECT_EQ(e.Message(), "response <> 1 :0");
        EXPECT_EQ(e.ErrorCode(), 0);
    }
    EXPECT_EQ(Names(Fake.LastRequest()), QStringList({"album_id", "access_token", "v"}));
}

// ---- OneDrive ----

struct TOneDriveRedirectCase {
    // Code is the expected value of the code parameter after CheckRedirect; it is empty when none
    // was sent.
    const char *Name;
    QString Tail;
    int Result;
    QString Code;
};

class OneDriveRedirect : public AccountClientsTest, public ::testing::WithParamInterface<TOneDriveRedirectCase> {};

TEST_P(OneDriveRedirect, TakesTheCodeParameterOnly)
{
    TOneDriveAuth auth("0000000040123456", "secret");
    auth.Authentication(TOneDriveAuth::Scope, "code", TOneDriveAuth::DesktopRedirect());
    // The code comes only from a "code" query parameter. A fragment error still counts as
    // redirected, with no code, and an address with nothing after the redirect is odrRefused.
    EXPECT_EQ(auth.CheckRedirect(TOneDriveAuth::DesktopRedirect() + GetParam().Tail), GetParam().Result);
    EXPECT_EQ(auth.Param("code"), GetParam().Code);
}

INSTANTIATE_TEST_SUITE_P(
    OneDrive, OneDriveRedirect,
    ::testing::Values(TOneDriveRedirectCase{"Query", "?code=M6b2c-4f1d&lc=1049&state=x", TOneDriveAuth::odrRedirected, "M6b2c-4f1d"},
                      TOneDriveRedirectCase{"Refused", "#error=access_denied", TOneDriveAuth::odrRedirected, ""},
                      TOneDriveRedirectCase{"Nothing", "", TOneDriveAuth::odrRefused, ""}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(AccountClientsTest, OneDriveTokenRefusalIsAnErrorAndNoToken)
{
    TOneDriveAuth auth("0000000040123456", "s3cr3t");
    // A 400 invalid_grant reply must surface the service's error and description, and the client
    // secret must not appear in the message. The token exchange is a GET with its parameters in
    // this order.
    Fake.Route("GET", "/oauth20_token.srf", TFakeReply::Fixture("onedrive/token-error-invalid-grant.json", 400));
    try {
        auth.CodeFlowGetAccessTokens(TOneDriveAuth::DesktopRedirect(), "M6b2c");
        FAIL() << "no failure";
    } catch (const EOneDriveAuthException &e) {
        EXPECT_EQ(e.Error(), "invalid_grant");
        EXPECT_TRUE(e.Message().startsWith("The provided value"));
        EXPECT_FALSE(e.Message().contains("s3cr3t"));
    }
    const TFakeRequest request = Fake.LastRequest();
    EXPECT_EQ(Names(request), QStringList({"client_id", "redirect_uri", "client_secret", "code", "grant_type"}));
    EXPECT_EQ(request.Param("grant_type"), "authorization_code");

    // A reply that parses but carries no token is no sign-in either.
    Fake.Route("GET", "/oauth20_token.srf", TFakeReply::Text("{\"token_type\":\"bearer\"}"));
    EXPECT_THROW(auth.CodeFlowGetAccessTokens(TOneDriveAuth::DesktopRedirect(), "M6b2c"), EOneDriveAuthException);

    Fake.Fixture("GET", "/oauth20_token.srf", "onedrive/docs-example-token-reply-msa.json");
    // A refresh returns the parsed reply and sends the refresh token with grant type
    // refresh_token.
    const TJsonObject reply = auth.CodeFlowRefreshAccessToken(TOneDriveAuth::DesktopRedirect(), "eyJh...9323");
    EXPECT_EQ(reply.Str("access_token"), "EwCo...AA==");
    EXPECT_EQ(Fake.LastRequest().Param("refresh_token"), "eyJh...9323");
    EXPECT_EQ(Fake.LastRequest().Param("grant_type"), "refresh_token");
}

TEST_F(AccountClientsTest, OneDriveFolderPathsAreEncodedBetweenRootAndColon)
{
    // The route is registered with the decoded path. RawPath shows that the whole folder path
    // between "root:" and ":/children", slashes included, is percent-encoded.
    Fake.Fixture("GET", "/v1.0/drive/root:/Музыка/Rock:/children", "onedrive/docs-example-children-minimal.json");
    TOneDriveResource resource("EwCo+AA==");
    const TJsonObject reply = resource.ChildrenByPath(QStringLiteral("/Музыка/Rock"));
    EXPECT_EQ(Fake.LastRequest().RawPath, "/v1.0/drive/root:%2F%D0%9C%D1%83%D0%B7%D1%8B%D0%BA%D0%B0%2FRock:/children");
    // The token's '+' and '=' must reach the service as the same value.
    EXPECT_EQ(Fake.LastRequest().Param("access_token"), "EwCo+AA==");
    EXPECT_EQ(reply.Arr("value").Obj(1).Obj("folder").Int("childCount"), 4);

    // The folder "/" uses the plain root/children address instead of the colon form.
    Fake.Fixture("GET", "/v1.0/drive/root/children", "onedrive/docs-example-children-minimal.json");
    resource.ChildrenByPath("/");
    EXPECT_EQ(Fake.LastRequest().Path, "/v1.0/drive/root/children");
}

TEST_F(AccountClientsTest, OneDriveApiErrorsCarryTheirCode)
{
    // A 416 reply's error body gives the exception a string Code and the service's message.
    Fake.Route("GET", "/v1.0/drive/items/01NK", TFakeReply::Fixture("onedrive/docs-example-error.json", 416));
    try {
        TOneDriveResource("t").Item("01NK");
        FAIL() << "no failure";
    } catch (const EOneDriveException &e) {
        EXPECT_EQ(e.Code(), "invalidRange");
        EXPECT_EQ(e.Message(), "Uploaded fragment overlaps with existing data.");
    }
}

// ---- Google ----

struct TGoogleRedirectCase {
    const char *Name;
    QString Tail;
    int Result;
    QString Code;
};

class GoogleRedirect : public AccountClientsTest, public ::testing::WithParamInterface<TGoogleRedirectCase> {};

TEST_P(GoogleRedirect, ReadsTheCodeParameter)
{
    // The client id and secret do not affect parsing; only the text after the redirect address
    // matters.
    TGoogleAuth auth("123456789012-abc.apps.googleusercontent.com", TAccountKeys::GoogleRedirect(), "secret");
    EXPECT_EQ(auth.CheckRedirect(TAccountKeys::GoogleRedirect() + GetParam().Tail), GetParam().Result);
    EXPECT_EQ(auth.FCode, GetParam().Code);
}

// The code ends at '#'. A state value that contains '=' does not disturb the code after it. An
// error reply or an empty code still counts as redirected, with FCode empty, while no tail at all
// is gorRefused.
INSTANTIATE_TEST_SUITE_P(
    Google, GoogleRedirect,
    ::testing::Values(TGoogleRedirectCase{"Code", "?code=4/P7q7W91a-oMsCeLvIaQm6bTrgtp7", TGoogleAuth::gorRedirected,
                                          "4/P7q7W91a-oMsCeLvIaQm6bTrgtp7"},
                      TGoogleRedirectCase{"CodeThenFragment", "?code=4/abc#", TGoogleAuth::gorRedirected, "4/abc"},
                      TGoogleRedirectCase{"StateFirst", "?state=s=1&code=4/xyz&scope=drive", TGoogleAuth::gorRedirected, "4/xyz"},
                      TGoogleRedirectCase{"Refused", "?error=access_denied", TGoogleAuth::gorRedirected, ""},
                      TGoogleRedirectCase{"EmptyCode", "?code=", TGoogleAuth::gorRedirected, ""},
                      TGoogleRedirectCase{"Nothing", "", TGoogleAuth::gorRefused, ""}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(AccountClientsTest, GoogleTokenRequestsArePostedForms)
{
    Fake.Fixture("POST", "/oauth2/v3/token", "googledrive/token-reply.json");
    TGoogleAuth auth("cid", TAccountKeys::GoogleRedirect(), "csecret");
    // The code is sent in the POST body, and its '/' and '+' must come back unchanged when the
    // form is decoded.
    const TJsonObject reply = auth.GetAccessToken("4/a+b");
    EXPECT_EQ(reply.Str("refresh_token"), "1//test-refresh");
    const QUrlQuery form(QString::fromUtf8(Fake.LastRequest().Body));
    EXPECT_EQ(form.queryItemValue("code", QUrl::FullyDecoded), "4/a+b");
    EXPECT_EQ(form.queryItemValue("grant_type"), "authorization_code");
    EXPECT_EQ(form.queryItemValue("redirect_uri", QUrl::FullyDecoded), Fake.BaseUrl() + "/oauth2callback");

    // The same route now refuses with 400, and RefreshToken must raise the service's error name
    // and description.
    Fake.Route("POST", "/oauth2/v3/token", TFakeReply::Fixture("googledrive/token-error-invalid-grant.json", 400));
    try {
        auth.RefreshToken("1//old");
        FAIL() << "no failure";
    } catch (const EGoogleAuthException &e) {
        EXPECT_EQ(e.Error(), "invalid_grant");
        EXPECT_EQ(e.Message(), "Token has been expired or revoked.");
    }
}

TEST_F(AccountClientsTest, GoogleDriveListsAndReportsCodes)
{
    Fake.Fixture("GET", "/drive/v2/files", "googledrive/files-list-folder.json");
    TGoogleDrive drive("ya29.x");
    // InParents("root") builds the query text "'root' in parents". Only q and access_token are
    // sent, in that order.
    const TJsonObject reply = drive.FilesList(TGoogleDrive::InParents("root"));
    EXPECT_EQ(Fake.LastRequest().Param("q"), "'root' in parents");
    EXPECT_EQ(Names(Fake.LastRequest()), QStringList({"q", "access_token"}));
    EXPECT_EQ(reply.Arr("items").Count(), 3);

    // A 401 reply raises an EGoogleDriveException whose Code is the numeric status.
    Fake.Route("GET", "/drive/v2/files/abc", TFakeReply::Fixture("googledrive/error-401-invalid-credentials.json", 401));
    try {
        drive.FilesGet("abc");
        FAIL() << "no failure";
    } catch (const EGoogleDriveException &e) {
        EXPECT_EQ(e.Code(), 401);
        EXPECT_EQ(e.Message(), "Invalid Credentials");
    }
    Fake.Fixture("GET", "/drive/v2/files/abc123def456ghi789", "googledrive/v2-file-resource-with-downloadUrl.json");
    EXPECT_TRUE(drive.FilesGet("abc123def456ghi789").Str("downloadUrl").startsWith("https://doc-0o-5g-docs"));
}

// ---- DropBox ----

TEST_F(AccountClientsTest, DropBoxMetadataEncodesTheWholeAddressMediaThePath)
{
    // Metadata encodes its path: RawPath keeps the slashes and encodes the space as %20. The
    // access token is the only query parameter.
    Fake.Fixture("GET", "/1/metadata/auto//My Music", "dropbox/v1-metadata-root-folder-contents.json");
    TDropBoxFilesAndMetadata files("tok1");
    const TJsonObject reply = files.Metadata("/My Music");
    EXPECT_EQ(Fake.LastRequest().RawPath, "/1/metadata/auto//My%20Music");
    EXPECT_EQ(Fake.LastRequest().RawQuery, "access_token=tok1");
    // PathEncode encodes '+' and '#' in the path but leaves everything after '?' as it is, so
    // "x=1+2" survives unchanged.
    EXPECT_EQ(TDropBoxFilesAndMetadata::PathEncode("/1/metadata/auto//a+b#c?x=1+2"), "/1/metadata/auto//a%2Bb%23c?x=1+2");
    EXPECT_EQ(reply.Arr("contents").Obj(0).Str("path"), "/cv");

    Fake.Fixture("GET", "/1/media/auto//My Music/a.mp3", "dropbox/v1-media.json");
    EXPECT_EQ(files.Media("/My Music/a.mp3").Str("url"), "https://dl.dropbox.com/0/view/6rcp09bdfz1kxfv/file3.json");
    // Media encodes the file path as a whole, slashes included: "/My Music/a.mp3" becomes
    // "%2FMy%20Music%2Fa.mp3" after "/1/media/auto/".
    EXPECT_EQ(Fake.LastRequest().RawPath, "/1/media/auto/%2FMy%20Music%2Fa.mp3");
}

TEST_F(AccountClientsTest, DropBoxStatusesRaiseWithTheStatus)
{
    // A 401 reply gives ErrorCode 401 and the service's message, and leaves Error empty.
    Fake.Route("GET", "/1/metadata/auto//", TFakeReply::Fixture("dropbox/error-401-invalid-token.json", 401));
    try {
        TDropBoxFilesAndMetadata("t").Metadata("/");
        FAIL() << "no failure";
    } catch (const EDropBoxAuthException &e) {
        EXPECT_EQ(e.ErrorCode(), 401);
        EXPECT_EQ(e.Message(), "Invalid OAuth request.");
        EXPECT_TRUE(e.Error().isEmpty());
    }
}

TEST_F(AccountClientsTest, DropBoxCodeExchangeSendsAMultipartForm)
{
    Fake.Fixture("POST", "/1/oauth2/token", "dropbox/token-reply.json");
    TDropBoxAuth auth("appkey123456789", "appsecret123456");
    // The exchange sends code, grant type, client id and secret as multipart fields with an empty
    // redirect_uri. It stores the reply's access token and user id in FAccessToken and FUserID.
    auth.Token("pasted-code", "authorization_code");
    EXPECT_EQ(auth.FAccessToken, "dbx-test-token");
    EXPECT_EQ(auth.FUserID, "12345");
    const TFakeRequest request = Fake.LastRequest();
    EXPECT_EQ(request.FormField("code"), "pasted-code");
    EXPECT_EQ(request.FormField("grant_type"), "authorization_code");
    EXPECT_EQ(request.FormField("client_id"), "appkey123456789");
    EXPECT_EQ(request.FormField("client_secret"), "appsecret123456");
    EXPECT_TRUE(request.FormField("redirect_uri").isEmpty());

    const QString url = auth.Authorize("code");
    // The authorize address carries only client_id and response_type.
    EXPECT_EQ(url, Fake.BaseUrl() + "/1/oauth2/authorize?client_id=appkey123456789&response_type=code");
}

// ---- Token store and the renewal rule ----

// Two workers refused with the same token at once: one renewal, and both repeat with its token. A
// rotating refresh token used twice would sign the user out.
TEST(AccountTokens, ConcurrentRefusalsRenewOnce)
{
    TFakeService fake;
    TEndpointsScope scope(TEndpointsScope::At(fake, {"onedrive", "microsoft-login"}));
    std::atomic<int> refreshes{0};
    // Counts renewals and accepts only the first refresh token, "r1". The 300 ms delay keeps the
    // renewal open while the second worker is refused too.
    fake.Route("GET", "/oauth20_token.srf", [&](const TFakeRequest &request) {
        ++refreshes;
        // The second use of a refresh token is refused, as a rotating service does.
        if (request.Param("refresh_token") != "r1")
            return TFakeReply::Fixture("onedrive/token-error-invalid-grant.json", 400);
        TFakeReply reply = TFakeReply::Text("{\"access_token\":\"a2\",\"refresh_token\":\"r2\"}");
        reply.DelayMs = 300; // both workers are waiting by then
        return reply;
    });
    // Files are served only with the renewed access token "a2"; any other token gets a 401.
    fake.Route("GET", "/v1.0/drive/items/x", [](const TFakeRequest &request) {
        if (request.Param("access_token") == "a2")
            return TFakeReply::Text("{\"@content.downloadUrl\":\"http://h/f.mp3\"}");
        return TFakeReply::Fixture("onedrive/error-unauthenticated.json", 401);
    });

    TAccountTokens tokens;
    tokens.Set(TAccount::OneDrive, {"a1", "r1", {}});
    InstallCloudRenewers(tokens, {"", "cid", "csecret"});
    std::atomic<int> lost{0};
    // No UI object and no save callback are given; the lost-sign-in callback only counts calls.
    tokens.SetUi(nullptr, {}, [&](TAccount) { ++lost; });

    QString results[2];
    std::thread workers[2];
    for (int i = 0; i < 2; ++i)
        workers[i] = std::thread([&, i] {
            try {
                results[i] = OneDriveCall(tokens, "unauthenticated", [](const QString &access) {
                                 return TOneDriveResource(access).Item("x");
                             }).Str("@content.downloadUrl");
            } catch (const std::exception &e) {
                results[i] = QString::fromUtf8(e.what());
            }
        });
    for (auto &worker : workers)
        worker.join();

    EXPECT_EQ(results[0], "http://h/f.mp3");
    EXPECT_EQ(results[1], "http://h/f.mp3");
    // Both workers got the file and exactly one renewal went out. The store holds the rotated pair
    // "a2"/"r2", and no sign-in was reported lost.
    EXPECT_EQ(refreshes.load(), 1);
    EXPECT_EQ(tokens.Renewals(TAccount::OneDrive), 1);
    EXPECT_EQ(tokens.Token(TAccount::OneDrive), (TAccountToken{"a2", "r2", {}}));
    EXPECT_EQ(lost.load(), 0);
}

TEST(AccountTokens, ASecondRefusalIsReportedNotRetried)
{
    TFakeService fake;
    TEndpointsScope scope(TEndpointsScope::At(fake, {"google-drive", "google-token", "backend"}));
    fake.Fixture("POST", "/oauth2/v3/token", "googledrive/token-reply.json");
    // The file is refused even with the renewed token, so the call must throw after exactly two
    // GETs instead of renewing again.
    fake.Route("GET", "/drive/v2/files/f1", TFakeReply::Fixture("googledrive/error-401-invalid-credentials.json", 401));
    TAccountTokens tokens;
    tokens.Set(TAccount::Google, {"old", "1//keep", {}});
    InstallCloudRenewers(tokens, {"", "", "", "gid", "gsecret"});
    int saved = 0;
    QObject ui;
    // The save callback counts how many times the Google token was saved.
    tokens.SetUi(&ui, [&](TAccount account) { saved += account == TAccount::Google; }, {});

    EXPECT_THROW(GoogleDriveCall(tokens, [](const QString &access) { return TGoogleDrive(access).FilesGet("f1"); }),
                 EGoogleDriveException);
    const QList<TFakeRequest> gets = fake.Requests("/drive/v2/files/f1");
    ASSERT_EQ(gets.size(), 2);
    EXPECT_EQ(gets[0].Param("access_token"), "old");
    EXPECT_EQ(gets[1].Param("access_token"), "ya29.test-access");
    // Google keeps its refresh token; only the access token is new.
    EXPECT_EQ(tokens.Token(TAccount::Google), (TAccountToken{"ya29.test-access", "1//keep", {}}));
    EXPECT_EQ(saved, 1);
}

TEST(AccountTokens, LostAuthorisationIsReportedAndDropBoxNeverRenews)
{
    TFakeService fake;
    TEndpointsScope scope(TEndpointsScope::At(fake, {"google-drive", "google-token", "backend", "dropbox-api"}));
    // Google's renewal is itself refused, and DropBox answers 401. The lost callback records each
    // account and clears its token.
    fake.Route("POST", "/oauth2/v3/token", TFakeReply::Fixture("googledrive/token-error-invalid-grant.json", 400));
    fake.Route("GET", "/drive/v2/files", TFakeReply::Fixture("googledrive/error-401-invalid-credentials.json", 401));
    fake.Route("GET", "/1/metadata/auto//", TFakeReply::Fixture("dropbox/error-401-invalid-token.json", 401));
    TAccountTokens tokens;
    tokens.Set(TAccount::Google, {"old", "r", {}});
    tokens.Set(TAccount::DropBox, {"d", {}, {}});
    InstallCloudRenewers(tokens, {});
    QList<TAccount> lost;
    QObject ui;
    tokens.SetUi(&ui, {}, [&](TAccount account) {
        lost << account;
        tokens.Clear(account);
    });
    EXPECT_THROW(GoogleDriveCall(tokens, [](const QString &a) { return TGoogleDrive(a).FilesList("'root' in parents"); }),
                 EGoogleAuthException);
    EXPECT_THROW(DropBoxCall(tokens, [](const QString &a) { return TDropBoxFilesAndMetadata(a).Metadata("/"); }),
                 EDropBoxAuthException);
    EXPECT_EQ(lost, (QList<TAccount>{TAccount::Google, TAccount::DropBox}));
    EXPECT_FALSE(tokens.SignedIn(TAccount::Google));
    // DropBox was asked once and not renewed. After its token is cleared, the next call throws
    // EError and the request count stays at one.
    EXPECT_EQ(fake.Requests("/1/metadata/auto//").size(), 1);
    // A worker that starts now finds no token and sends nothing.
    EXPECT_THROW(DropBoxCall(tokens, [](const QString &a) { return TDropBoxFilesAndMetadata(a).Metadata("/"); }), EError);
    EXPECT_EQ(fake.Requests("/1/metadata/auto//").size(), 1);
}

TEST(AccountTokens, VKRenewalFailureHasItsOwnText)
{
    TFakeService fake;
    TEndpointsScope scope("vk-api", fake.BaseUrl());
    fake.Route("GET", "/method/audio.getById", [](const TFakeRequest &request) {
        if (request.Param("access_token") == "new")
            return TFakeReply::Fixture("vk/audio.getById.json");
        return TFakeReply::Fixture("vk/error-5-user-authorization-failed.json");
    });
    TAccountTokens tokens;
    tokens.Set(TAccount::VK, {"old", {}, "42"});
    const auto call = [](const QString &a) { return TVKAudio(a).GetById("465742902_456239281"); };
    // With no VK renewer installed, a refused call raises EVKRenewalFailed with its own text.
    try {
        VKCall(tokens, call);
        FAIL() << "no failure";
    } catch (const EVKRenewalFailed &e) {
        EXPECT_EQ(e.Message(), "VK update access token failed");
    }
    // The renewer returns an empty user field, yet the stored user remains "42", so renewal keeps
    // the existing user.
    tokens.SetRenewer(TAccount::VK, [](const TAccountToken &) { return TAccountToken{"new", {}, {}}; });
    EXPECT_EQ(VKCall(tokens, call).Arr("response").Obj(0).Str("url"), "https://cs1-41v4.vkuseraudio.net/p14/cb9f580c4052be.mp3");
    EXPECT_EQ(tokens.Token(TAccount::VK).User, "42");
}

} // namespace
