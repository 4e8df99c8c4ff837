/*
 * Tests the VK, OneDrive, Google Drive and DropBox source kinds against a fake HTTP service. It
 * covers how each resolver turns a stored stream id into a playable address, how refused tokens
 * are renewed or reported, and how VK search builds its results. The fixture serves a real WAV at
 * /media.wav, stores one token per account, plugs the account kinds into the shared TSourceKinds
 * registry and points their endpoints at the fake. Tests either play a queue row through the
 * player or call a resolver directly through Resolve, then inspect the requests the fake recorded.
 * The destructor clears the registry entries again, because the registry is a singleton that
 * outlives each test.
 */
#include "PlayerTestSupport.h"

#include "player/AccountAudioStream.h"
#include "services/AccountCalls.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Spins the event loop in 10 ms slices without blocking until the condition holds or timeoutMs has
// passed, then returns the condition's final value.
bool WaitFor(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition() && waited.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

QByteArray Json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

class AccountResolverTest : public TPlayerTest {
protected:
    AccountResolverTest()
    {
        // The WAV's bytes are the download target behind every resolver, so a successful
        // resolution ends in playable audio.
        QFile file(TestMedia().Wav);
        file.open(QIODevice::ReadOnly);
        Fake.Route("GET", "/media.wav", TFakeReply::Text(file.readAll(), 200, "audio/wav"));
        // The first value of each token is what the tests expect as the access_token parameter.
        // OneDrive's second value is the refresh token that renewal sends, as the OneDrive test
        // checks.
        Tokens.Set(TAccount::VK, {"vk1", {}, "42"});
        Tokens.Set(TAccount::OneDrive, {"od1", "odr1", {}});
        Tokens.Set(TAccount::Google, {"g1", "gr1", {}});
        Tokens.Set(TAccount::DropBox, {"d1", {}, {}});
        RegisterAccountSourceKinds(Tokens);
    }
    ~AccountResolverTest() override
    {
        // The player is destroyed before the registry entries it may use are cleared.
        Player.reset();
        for (TSourceType type : {stVK, stOneDrive, stGoogleDrive, stDropBox})
            TSourceKinds::Instance().SetResolver(type, {});
        TSourceKinds::Instance().SetTokenCheck({});
        TSourceKinds::Instance().ResetSearches();
    }
    QString Media() const { return Fake.BaseUrl() + "/media.wav"; }
    // Resolves one source and returns what reached the handler.
    QString Resolve(TSourceType type, const QString &stream)
    {
        // A sentinel tells "not called yet" apart from a handler called with an empty string.
        QString result = "<none>";
        // The resolver is kept in a local so it stays alive until the wait ends.
        // AResolverFreedBeforeTheReplyCallsNoHandler shows that freeing it early means the handler
        // is never called.
        auto resolver = TSourceKinds::Instance().Resolver(type)(TSourceItem{"x", type, stream, {}},
                                                                [&](const QString &r) { result = r; });
        EXPECT_TRUE(WaitFor([&] { return result != "<none>"; }));
        return result;
    }

    TAccountTokens Tokens;
    // Routes the named service endpoints to the fake for as long as the fixture lives.
    TEndpointsScope AccountScope{TEndpointsScope::At(
        Fake, {"vk-api", "onedrive", "microsoft-login", "google-drive", "google-token", "dropbox-api", "backend"})};
};

// One case of the parameterised play test: the account kind, its stored stream id, the single
// request expected at the fake, and the token that request must carry.
struct TKindCase {
    const char *Name;
    TSourceType Kind;
    QString Stream;
    QString Path;       // the request the resolver makes
    QString TokenParam; // its token
};

class AccountKinds : public AccountResolverTest, public ::testing::WithParamInterface<TKindCase> {};

// A source of each account kind in the queue plays through its resolver against the service.
TEST_P(AccountKinds, PlayThroughTheirResolver)
{
    // Every kind's service route is set, so each case only needs its own to answer; each answer
    // points at /media.wav.
    Fake.Route("GET", "/method/audio.getById",
               TFakeReply::Text(Json({{"response", QJsonArray{QJsonObject{{"id", 1}, {"owner_id", 2}, {"url", Media()}}}}})));
    Fake.Route("GET", "/v1.0/drive/items/ITEM1", TFakeReply::Text(Json({{"@content.downloadUrl", Media()}})));
    Fake.Route("GET", "/drive/v2/files/FILE1", TFakeReply::Text(Json({{"downloadUrl", Media() + "?e=download"}})));
    // The double slash comes from joining the path prefix with a stream that starts with a slash:
    // "/1/media/auto/" plus "/Music/a.mp3".
    Fake.Route("GET", "/1/media/auto//Music/a.mp3", TFakeReply::Text(Json({{"url", Media()}})));

    TTrackItem *row = Row("Song", "Band");
    row->Sources().Add("Band - Song", GetParam().Kind, {}, GetParam().Stream);
    Load({row}, 0);
    ASSERT_TRUE(WaitStatus(tsPlay, 15000));
    const QList<TFakeRequest> requests = Fake.Requests(GetParam().Path);
    // Exactly one request reaches the service, so the resolver made no retry and no second call.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().Param("access_token"), GetParam().TokenParam);
    // Only for Google Drive is the media download itself expected to carry the account token.
    if (GetParam().Kind == stGoogleDrive)
        EXPECT_EQ(Fake.Requests("/media.wav").first().Param("access_token"), "g1");
}

INSTANTIATE_TEST_SUITE_P(
    Player, AccountKinds,
    ::testing::Values(TKindCase{"VK", stVK, "2_1", "/method/audio.getById", "vk1"},
                      TKindCase{"OneDrive", stOneDrive, "ITEM1", "/v1.0/drive/items/ITEM1", "od1"},
                      TKindCase{"GoogleDrive", stGoogleDrive, "FILE1", "/drive/v2/files/FILE1", "g1"},
                      TKindCase{"DropBox", stDropBox, "/Music/a.mp3", "/1/media/auto//Music/a.mp3", "d1"}),
    [](const auto &info) { return std::string(info.param.Name); });

// VK case: a refused token leads to one renewal and one retry with the new token. When the retry
// is refused too, the service's error message becomes the result instead of a second renewal.
TEST_F(AccountResolverTest, VKRenewsOnceThenReportsTheSecondRefusal)
{
    Fake.Route("GET", "/method/audio.getById", TFakeReply::Fixture("vk/error-5-user-authorization-failed.json"));
    int renewals = 0;
    Tokens.SetRenewer(TAccount::VK, [&](const TAccountToken &) {
        ++renewals;
        return TAccountToken{"vk2", {}, {}};
    });
    // renewals stays at 1 even though both requests were refused.
    EXPECT_EQ(Resolve(stVK, "2_1"), "User authorization failed: access_token was given to another ip address.");
    EXPECT_EQ(renewals, 1);
    const QList<TFakeRequest> requests = Fake.Requests("/method/audio.getById");
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].Param("access_token"), "vk2");

    // The next call uses a fresh resolver. A renewer that throws yields a fixed failure text, not
    // the exception's message.
    Tokens.SetRenewer(TAccount::VK, [](const TAccountToken &) -> TAccountToken { throw EError("hidden browser found no token"); });
    EXPECT_EQ(Resolve(stVK, "2_1"), "VK update access token failed");

    // Replacing the route makes the next request succeed with an empty list, which is reported as
    // not found.
    Fake.Route("GET", "/method/audio.getById", TFakeReply::Text("{\"response\":[]}"));
    EXPECT_EQ(Resolve(stVK, "2_1"), "VK audio not found");
}

TEST_F(AccountResolverTest, OneDriveItemNotFoundRefreshesBothTokensOnce)
{
    // The item answers 404 until the renewed token od2 arrives, so success proves the resolver
    // refreshed and retried.
    Fake.Route("GET", "/v1.0/drive/items/ITEM1", [&](const TFakeRequest &request) {
        if (request.Param("access_token") == "od2")
            return TFakeReply::Text(Json({{"@content.downloadUrl", Media()}}));
        return TFakeReply::Text(Json({{"error", QJsonObject{{"code", "itemNotFound"}, {"message", "Item does not exist"}}}}), 404);
    });
    Fake.Route("GET", "/oauth20_token.srf", TFakeReply::Text("{\"access_token\":\"od2\",\"refresh_token\":\"odr2\"}"));
    InstallCloudRenewers(Tokens, {"", "cid", "csecret"});
    QList<TAccount> saved;
    QObject ui;
    // The first callback is told when an account's token is saved, the second when one is lost, as
    // this test and the DropBox one show.
    Tokens.SetUi(&ui, [&](TAccount account) { saved << account; }, {});
    EXPECT_EQ(Resolve(stOneDrive, "ITEM1"), Media());
    EXPECT_EQ(Fake.Requests("/oauth20_token.srf").size(), 1);
    // The single token request carries the old refresh token odr1; afterwards both stored values
    // are replaced by the ones from the reply.
    EXPECT_EQ(Fake.Requests("/oauth20_token.srf").first().Param("refresh_token"), "odr1");
    EXPECT_EQ(Tokens.Token(TAccount::OneDrive), (TAccountToken{"od2", "odr2", {}}));
    EXPECT_EQ(saved, QList<TAccount>{TAccount::OneDrive});
}

// With no renewer set, a 401 calls the lost-token callback for DropBox and hands the service's
// error message to the handler.
TEST_F(AccountResolverTest, DropBoxExpiredTokenIsReportedAndBecomesTheResult)
{
    Fake.Route("GET", "/1/media/auto//a.mp3", TFakeReply::Fixture("dropbox/error-401-invalid-token.json", 401));
    QList<TAccount> lost;
    QObject ui;
    Tokens.SetUi(&ui, {}, [&](TAccount account) { lost << account; });
    EXPECT_EQ(Resolve(stDropBox, "/a.mp3"), "Invalid OAuth request.");
    EXPECT_EQ(lost, QList<TAccount>{TAccount::DropBox});
}

// The resolver is destroyed at the end of the inner block, right after it starts. The reply is
// held back 300 ms while the test keeps processing events for 800 ms, well past the reply.
TEST_F(AccountResolverTest, AResolverFreedBeforeTheReplyCallsNoHandler)
{
    TFakeReply slow = TFakeReply::Text(Json({{"response", QJsonArray{QJsonObject{{"url", Media()}}}}}));
    slow.DelayMs = 300;
    Fake.Route("GET", "/method/audio.getById", slow);
    bool called = false;
    {
        auto resolver = TSourceKinds::Instance().Resolver(stVK)(TSourceItem{"x", stVK, "2_1", {}},
                                                                [&](const QString &) { called = true; });
    }
    // Waiting for the request shows the resolver did send it before it was freed.
    ASSERT_TRUE(WaitFor([&] { return Fake.RequestCount() > 0; }));
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 800)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(called);
}

TEST_F(AccountResolverTest, VKSearchFindsPlayableAudiosAndHidesWithoutToken)
{
    Fake.Fixture("GET", "/method/audio.search", "vk/audio.search.json");
    // The search is built on the same Tokens, so clearing the VK token below changes what it
    // reports.
    TVKSourceSearch search(Tokens);
    const QList<TFoundSource> found = search.Search(QStringLiteral("Кино - Группа крови"));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().Caption, "John Powell - Test Drive");
    EXPECT_EQ(found.first().Source.Stream, "371745467_456418873");
    EXPECT_EQ(found.first().Source.SourceType, stVK);
    const TFakeRequest request = Fake.LastRequest();
    // The query goes out as q together with sort=2 and count=10, and only one found source
    // remains.
    EXPECT_EQ(request.Param("sort"), "2");
    EXPECT_EQ(request.Param("count"), "10");
    EXPECT_EQ(request.Param("q"), QStringLiteral("Кино - Группа крови"));

    // HasToken and Enabled both follow the stored token. After Clear, VK reports none while
    // OneDrive's token is untouched.
    EXPECT_TRUE(TSourceKinds::Instance().HasToken(&Db, stVK));
    EXPECT_TRUE(search.Enabled(&Db));
    Tokens.Clear(TAccount::VK);
    EXPECT_FALSE(search.Enabled(&Db));
    EXPECT_FALSE(TSourceKinds::Instance().HasToken(&Db, stVK));
    EXPECT_TRUE(TSourceKinds::Instance().HasToken(&Db, stOneDrive));
}

} // namespace
