#include "playback/TestMedia.h"
#include "fakes/EndpointsScope.h"
#include "fakes/FakeService.h"

#include "player/SoundCloud.h"
#include "player/YouTube3.h"
#include "player/YouTubeDL.h"
#include "services/ServiceErrors.h"
#include "support/UrlUtils.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

QStringList Names(const TFakeRequest &request)
{
    QStringList names;
    for (const auto &item : request.Query)
        names << item.first;
    return names;
}

// ---- YouTube Data API ----

class YouTube3Test : public ::testing::Test {
protected:
    TFakeService Fake;
    TEndpointsScope Scope{"youtube", Fake.BaseUrl()};
};

struct TSearchCase {
    const char *Name;
    QString Query;
    QString PageToken;
};

class YouTube3Search : public YouTube3Test, public ::testing::WithParamInterface<TSearchCase> {};

// The query text reaches the service exactly, whatever it holds, and the keys come in their order.
TEST_P(YouTube3Search, SendsTheQueryIntactInKeyOrder)
{
    Fake.Fixture("GET", "/youtube/v3/search", "youtube/search.list-keywords-videos.json");
    TYouTube3 youtube("AIzaTestKey-0123456789_abcdefghijklmnop");
    const TJsonObject reply = youtube.Search(GetParam().Query, 25, GetParam().PageToken);

    const TFakeRequest request = Fake.LastRequest();
    QStringList expected = {"part", "q", "type", "maxResults", "key"};
    if (!GetParam().PageToken.isEmpty())
        expected << "pageToken";
    EXPECT_EQ(Names(request), expected);
    EXPECT_EQ(request.Param("part"), "snippet");
    EXPECT_EQ(request.Param("q"), GetParam().Query);
    EXPECT_EQ(request.Param("type"), "video");
    EXPECT_EQ(request.Param("maxResults"), "25");
    EXPECT_EQ(request.Param("key"), "AIzaTestKey-0123456789_abcdefghijklmnop");
    EXPECT_EQ(request.Param("pageToken"), GetParam().PageToken);
    EXPECT_FALSE(request.RawQuery.contains(' '));

    const TJsonArray items = reply.Arr("items");
    ASSERT_EQ(items.Count(), 25);
    EXPECT_EQ(items.Obj(0).Obj("id").Str("videoId"), "gQ_1zX-F_No");
    EXPECT_EQ(items.Obj(0).Obj("snippet").Str("title"), QStringLiteral("SURFING HAWAII’S BEST WAVE WITH MY GIRLFRIEND (PIPELINE)"));
}

INSTANTIATE_TEST_SUITE_P(
    YouTube3, YouTube3Search,
    ::testing::Values(TSearchCase{"Plain", "Radiohead Creep", ""},
                      TSearchCase{"Cyrillic", QStringLiteral("Кино Группа крови"), ""},
                      TSearchCase{"Delimiters", "AC/DC & friends = C++ #1 100%?", ""},
                      TSearchCase{"NextPage", "Muse", "CBkQAA"}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(YouTube3Test, VideosAsksForTheSnippetOnly)
{
    Fake.Fixture("GET", "/youtube/v3/videos", "youtube/videos.list-snippet-player.json");
    TYouTube3 youtube("key1");
    const TJsonObject reply = youtube.Videos({ytp_snippet, ytp_player, ytp_statistics}, "D-lhorsDlUQ");
    const TFakeRequest request = Fake.LastRequest();
    EXPECT_EQ(Names(request), QStringList({"key", "part", "id"}));
    EXPECT_EQ(request.Param("part"), "snippet");
    EXPECT_EQ(request.Param("id"), "D-lhorsDlUQ");
    EXPECT_EQ(reply.Arr("items").Obj(0).Obj("snippet").Str("title"), "What are Actions on Google (Assistant on Air)");

    youtube.Videos({ytp_statistics}, "D-lhorsDlUQ");
    EXPECT_TRUE(Fake.LastRequest().HasParam("part"));
    EXPECT_EQ(Fake.LastRequest().Param("part"), "");
}

TEST_F(YouTube3Test, ErrorReplyRaisesTheServicesMessage)
{
    Fake.Route("GET", "/youtube/v3/search", TFakeReply::Fixture("youtube/error-403-permission-denied.json", 403));
    TYouTube3 youtube("key1");
    try {
        youtube.Search("x", 5);
        FAIL() << "no failure";
    } catch (const EHttpStatusError &e) {
        EXPECT_EQ(e.Status(), 403);
        EXPECT_EQ(e.Message(), "YouTube error 403: The caller does not have permission");
    }
}

TEST_F(YouTube3Test, WithoutKeyNothingIsSent)
{
    if (!TYouTube3::BuiltInKey().isEmpty())
        GTEST_SKIP() << "this build carries a YouTube key";
    TYouTube3 youtube;
    EXPECT_THROW(youtube.Search("x", 5), ENotConfigured);
    EXPECT_EQ(Fake.RequestCount(), 0);
}

// ---- SoundCloud API ----

class SoundCloudTest : public ::testing::Test {
protected:
    TFakeService Fake;
    TEndpointsScope Scope{"soundcloud", Fake.BaseUrl()};
    const QString ClientId = "0123456789abcdef0123456789abcdef";
};

struct TTracksCase {
    const char *Name;
    QString Id;
    QString Subresources;
    QString Filters;
    QString Path;
    QList<QPair<QString, QString>> Query;
};

class SoundCloudTracks : public SoundCloudTest, public ::testing::WithParamInterface<TTracksCase> {};

TEST_P(SoundCloudTracks, BuildsTheAddress)
{
    Fake.Route("GET", GetParam().Path, TFakeReply::Text("[]", 200, "application/json"));
    TSoundCloud soundcloud(ClientId);
    soundcloud.Tracks(GetParam().Id, GetParam().Subresources, GetParam().Filters);
    ASSERT_EQ(Fake.RequestCount(), 1);
    const TFakeRequest request = Fake.LastRequest();
    EXPECT_EQ(request.Path, GetParam().Path);
    QList<QPair<QString, QString>> expected = {{"client_id", ClientId}};
    expected += GetParam().Query;
    EXPECT_EQ(request.Query, expected);
}

INSTANTIATE_TEST_SUITE_P(
    SoundCloud, SoundCloudTracks,
    ::testing::Values(
        TTracksCase{"Track", "153896632", "", "", "/tracks/153896632", {}},
        TTracksCase{"Subresource", "153896632", "comments", "", "/tracks/153896632/comments", {}},
        TTracksCase{"SubresourceNeedsId", "", "comments", "limit=5", "/tracks", {{"limit", "5"}}},
        TTracksCase{"SearchRawText", "", "", QStringLiteral("q=Кино группа крови&limit=10"), "/tracks",
                    {{"q", QStringLiteral("Кино группа крови")}, {"limit", "10"}}},
        TTracksCase{"SearchEncodedText", "", "", "q=" + UrlEncode("AC/DC & friends") + "&limit=10", "/tracks",
                    {{"q", "AC/DC & friends"}, {"limit", "10"}}}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(SoundCloudTest, ArrayAndObjectRepliesAreTold)
{
    Fake.Fixture("GET", "/tracks", "soundcloud/tracks-array.json");
    Fake.Fixture("GET", "/tracks/153896632", "soundcloud/track-153896632.json");
    TSoundCloud soundcloud(ClientId);

    const TSoundCloudReply list = soundcloud.Tracks({}, {}, "q=lux&limit=10");
    ASSERT_TRUE(list.IsArray);
    ASSERT_EQ(list.Array.Count(), 3);
    EXPECT_EQ(list.Array.Obj(0).Int("id"), 49438146);
    EXPECT_EQ(list.Array.Obj(0).Str("title"), "Lux Aeterna");

    const TSoundCloudReply track = soundcloud.Tracks("153896632");
    ASSERT_FALSE(track.IsArray);
    EXPECT_EQ(track.Object.Str("stream_url"), "https://api.soundcloud.com/tracks/153896632/stream");
    EXPECT_EQ(track.Object.Str("title"), "LOLO - Hit and Run");
}

// Titles are decoded once: read again byte by byte they would turn to mojibake.
TEST_F(SoundCloudTest, CyrillicTitleComesOutIntact)
{
    const QString title = QStringLiteral("Кино – Звезда по имени Солнце");
    Fake.Route("GET", "/tracks/1", TFakeReply::Text(R"({"id": 1, "title": ")" + title.toUtf8() + R"("})", 200,
                                                    "application/json"));
    TSoundCloud soundcloud(ClientId);
    EXPECT_EQ(soundcloud.Tracks("1").Object.Str("title"), title);
}

struct TBadReplyCase {
    const char *Name;
    int Status;
    QByteArray Body;
};

class SoundCloudBadReplies : public SoundCloudTest, public ::testing::WithParamInterface<TBadReplyCase> {};

// A page that is not JSON is reported with the page's text, whatever its status.
TEST_P(SoundCloudBadReplies, ReportThePageText)
{
    Fake.Route("GET", "/tracks/1", TFakeReply::Text(GetParam().Body, GetParam().Status, "text/html"));
    TSoundCloud soundcloud(ClientId);
    try {
        soundcloud.Tracks("1");
        FAIL() << "no failure";
    } catch (const EError &e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8(GetParam().Body));
    }
}

INSTANTIATE_TEST_SUITE_P(SoundCloud, SoundCloudBadReplies,
                         ::testing::Values(TBadReplyCase{"Ok", 200, "<html><body>Down for maintenance</body></html>"},
                                           TBadReplyCase{"ServerError", 503, "<html>Service Unavailable</html>"},
                                           TBadReplyCase{"Unauthorized", 401, R"({"errors":[{"error_message":"401"}]})"}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(SoundCloudTest, ResolveFollowsTheRedirectAndKeepsThePageAddressWhole)
{
    const QString page = "https://soundcloud.com/lolomusic/lolo-hit-and-run?in=lolo/sets/x&utm_source=y";
    Fake.Route("GET", "/resolve", [&](const TFakeRequest &) {
        return TFakeReply::Redirect(Fake.BaseUrl() + "/tracks/153896632?client_id=" + ClientId);
    });
    Fake.Fixture("GET", "/tracks/153896632", "soundcloud/track-153896632.json");
    TSoundCloud soundcloud(ClientId);
    const TJsonObject track = soundcloud.Resolve(page);
    EXPECT_EQ(track.Int("id"), 153896632);
    EXPECT_EQ(track.Str("stream_url"), "https://api.soundcloud.com/tracks/153896632/stream");

    const QList<TFakeRequest> resolves = Fake.Requests("/resolve");
    ASSERT_EQ(resolves.size(), 1);
    EXPECT_EQ(resolves[0].Query, (QList<QPair<QString, QString>>{{"url", page}, {"client_id", ClientId}}));
}

TEST_F(SoundCloudTest, WithoutClientIdNothingIsSent)
{
    if (!TSoundCloud::BuiltInClientId().isEmpty())
        GTEST_SKIP() << "this build carries a SoundCloud client id";
    TSoundCloud soundcloud;
    for (const auto &call : std::vector<std::function<void()>>{[&] { soundcloud.Tracks("1"); },
                                                                [&] { soundcloud.Resolve("https://soundcloud.com/a/b"); }}) {
        try {
            call();
            ADD_FAILURE() << "no failure";
        } catch (const EError &e) {
            EXPECT_EQ(e.Message(), "SoundCloud ClientID is empty");
        }
    }
    EXPECT_EQ(Fake.RequestCount(), 0);
}

// ---- youtube-dl ----

// Stand-ins for the youtube-dl tool.
class YouTubeDLTest : public ::testing::Test {
protected:
    QString Tool(const QByteArray &body)
    {
        const QString path = Folder.filePath(QString("tool%1").arg(++Count));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\n" + body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QString File(const QString &name) const { return Folder.filePath(name); }

    struct TCalls {
        int Count = 0;
        QString Result;
        bool OnMainThread = false;
    };
    TYouTubeDL::TOnResult Recorder(TCalls &calls)
    {
        return [&calls](TYouTubeDL *resolver) {
            ++calls.Count;
            calls.Result = resolver->Result();
            calls.OnMainThread = QThread::currentThread() == qApp->thread();
        };
    }

    QTemporaryDir Folder;
    int Count = 0;
    QObject Target;
};

struct TOutputCase {
    const char *Name;
    QByteArray Script;
    QString Result;
};

class YouTubeDLOutput : public YouTubeDLTest, public ::testing::WithParamInterface<TOutputCase> {};

TEST_P(YouTubeDLOutput, DeliversTheTrimmedOutputOnTheMainThread)
{
    TCalls calls;
    TYouTubeDL resolver({"-U"}, Recorder(calls), &Target, Tool(GetParam().Script));
    ASSERT_TRUE(WaitUntil([&] { return calls.Count > 0; }, 5000));
    EXPECT_FALSE(WaitUntil([&] { return calls.Count > 1; }, 100));
    EXPECT_EQ(calls.Result, GetParam().Result);
    EXPECT_EQ(resolver.Result(), GetParam().Result);
    EXPECT_TRUE(calls.OnMainThread);
}

INSTANTIATE_TEST_SUITE_P(
    YouTubeDL, YouTubeDLOutput,
    ::testing::Values(
        TOutputCase{"TrailingLineBreak", "echo 'https://rr1.example/videoplayback?id=1&itag=18'",
                    "https://rr1.example/videoplayback?id=1&itag=18"},
        TOutputCase{"BlanksAndCrLf", "printf '  \\r\\nhttps://media/x.m4a \\r\\n\\n'", "https://media/x.m4a"},
        TOutputCase{"ToolError", "echo 'ERROR: [youtube] abc: Video unavailable' >&2; exit 1",
                    "ERROR: [youtube] abc: Video unavailable"},
        TOutputCase{"Cyrillic", "echo 'ERROR: Видео недоступно' >&2; exit 1", QStringLiteral("ERROR: Видео недоступно")}),
    [](const auto &info) { return std::string(info.param.Name); });

// The page address goes last and after "--": an address that looks like an option stays an address.
TEST_F(YouTubeDLTest, PassesTheCommandLineAsArguments)
{
    const QString seen = File("seen");
    const QString tool = Tool("for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + seen.toUtf8() + "'; echo http://ok");
    for (const QString &url : {QString("https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=1"), QString("--exec=touch x")}) {
        TCalls calls;
        TYouTubeDL resolver(TYouTubeDL::GetUrlArgs("bestaudio", url), Recorder(calls), &Target, tool);
        ASSERT_TRUE(WaitUntil([&] { return calls.Count > 0; }, 5000));
        QFile file(seen);
        file.open(QIODevice::ReadOnly);
        EXPECT_EQ(QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts),
                  QStringList({"-f", "bestaudio", "--no-warnings", "--no-cache-dir", "--get-url", "--", url}));
    }
}

TEST_F(YouTubeDLTest, MissingToolStillCallsTheHandlerWithAnEmptyResult)
{
    TCalls calls;
    TYouTubeDL resolver({"-U"}, Recorder(calls), &Target, File("no-such-tool"));
    ASSERT_TRUE(WaitUntil([&] { return calls.Count > 0; }, 5000));
    EXPECT_EQ(calls.Result, "");
}

TEST_F(YouTubeDLTest, HungToolIsStoppedAtTheLimitWithAText)
{
    TCalls calls;
    TYouTubeDL resolver({"-U"}, Recorder(calls), &Target, Tool("sleep 30"), 300);
    ASSERT_TRUE(WaitUntil([&] { return calls.Count > 0; }, 3000));
    EXPECT_EQ(calls.Result, "youtube-dl did not answer within 0.3 s");
}

// Freed while the tool runs: the tool dies at once and no handler is called.
TEST_F(YouTubeDLTest, CancelWhileRunningKillsTheToolSilently)
{
    const QString pidFile = File("pid");
    TCalls calls;
    auto resolver = std::make_unique<TYouTubeDL>(
        QStringList{"-U"}, Recorder(calls), &Target,
        Tool("echo $$ > '" + pidFile.toUtf8() + ".tmp'; mv '" + pidFile.toUtf8() + ".tmp' '" + pidFile.toUtf8() +
             "'; sleep 30; echo http://late"));
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(pidFile); }, 5000));
    QFile file(pidFile);
    file.open(QIODevice::ReadOnly);
    const pid_t pid = file.readAll().trimmed().toInt();
    QElapsedTimer clock;
    clock.start();
    resolver.reset();
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_NE(::kill(pid, 0), 0) << "the tool still runs";
    EXPECT_FALSE(WaitUntil([&] { return calls.Count > 0; }, 300));
}

// Freed after the tool answered but before the answer was handed over: still no handler.
TEST_F(YouTubeDLTest, CancelBeforeDeliveryDropsTheResult)
{
    TCalls calls;
    auto resolver = std::make_unique<TYouTubeDL>(QStringList{"-U"}, Recorder(calls), &Target, Tool("echo http://x"));
    QElapsedTimer clock;
    clock.start();
    while (!resolver->Finished() && clock.elapsed() < 5000)
        QThread::msleep(5); // no event loop here: the delivery stays queued
    ASSERT_TRUE(resolver->Finished());
    resolver.reset();
    EXPECT_FALSE(WaitUntil([&] { return calls.Count > 0; }, 300));
}

TEST_F(YouTubeDLTest, GoneTargetGetsNoCall)
{
    TCalls calls;
    auto target = std::make_unique<QObject>();
    TYouTubeDL resolver({"-U"}, Recorder(calls), target.get(), Tool("echo http://x"));
    while (!resolver.Finished())
        QThread::msleep(5);
    target.reset();
    EXPECT_FALSE(WaitUntil([&] { return calls.Count > 0; }, 300));
}

// The player frees the resolver from inside its handler when it starts the next attempt.
TEST_F(YouTubeDLTest, HandlerMayFreeTheResolver)
{
    TYouTubeDL *resolver = nullptr;
    int calls = 0;
    resolver = new TYouTubeDL({"-U"}, [&](TYouTubeDL *self) {
        ++calls;
        EXPECT_EQ(self->Result(), "http://x");
        delete self;
        resolver = nullptr;
    }, &Target, Tool("echo http://x"));
    ASSERT_TRUE(WaitUntil([&] { return calls > 0; }, 5000));
    EXPECT_EQ(resolver, nullptr);
}

} // namespace
