/*
 * Runs THttpClient against a cpp-httplib server on loopback, started once for the suite on its own
 * thread. The handlers copy each request into FSeen under FMutex, and tests read it back through
 * Seen(). The tests cover headers, POST bodies, redirects, error statuses, time-outs, refused
 * connections, redaction of secrets in error text, and streaming into an OnData reader. The /slow
 * handler waits on FSlowCv until ReleaseSlow is called, so HoldSlow must come before a request to
 * it. TearDownTestSuite releases it before stopping the server.
 */
#include "support/HttpClient.h"

#include "support/BuildConfig.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// What the loopback server saw of the last request.
struct TSeen {
    std::string Method;
    std::string Path;
    std::string Body;
    httplib::Headers Headers;
};

class HttpClientTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FServer = new httplib::Server;
        // Handlers run on server threads while tests read FSeen on the test thread, so the copy is
        // made under the lock.
        auto record = [](const httplib::Request &req) {
            std::lock_guard lock(FMutex);
            FSeen = TSeen{req.method, req.path, req.body, req.headers};
        };
        FServer->Get("/echo", [record](const httplib::Request &req, httplib::Response &res) {
            record(req);
            res.set_header("X-Reply", "yes");
            res.set_content("hello", "text/plain");
        });
        FServer->Post("/echo", [record](const httplib::Request &req, httplib::Response &res) {
            record(req);
            // The 201 status and the byte count in the reply let a test confirm the exact body
            // size the server received.
            res.status = 201;
            res.set_content("posted " + std::to_string(req.body.size()), "text/plain");
        });
        FServer->Get("/redirect", [](const httplib::Request &, httplib::Response &res) {
            // The Location header holds the relative path "/echo", which the client has to resolve
            // against the request URL.
            res.set_redirect("/echo", 302);
        });
        FServer->Get("/missing", [](const httplib::Request &, httplib::Response &res) {
            res.status = 404;
            res.set_content("no such artist", "text/plain");
        });
        FServer->Get("/slow", [](const httplib::Request &, httplib::Response &res) {
            // Held until the test lets it go; the bound only guards against a broken test.
            std::unique_lock lock(FMutex);
            // The predicate makes the handler return as soon as FSlowReleased is set, or after 5 s
            // at most.
            FSlowCv.wait_for(lock, std::chrono::seconds(5), [] { return FSlowReleased; });
            res.set_content("late", "text/plain");
        });
        FServer->Get("/stream", [](const httplib::Request &, httplib::Response &res) {
            res.set_chunked_content_provider("audio/mpeg", [](size_t offset, httplib::DataSink &sink) {
                // 64 MiB in 16 KiB chunks: the transfer ends early only if the reader stops it.
                if (offset >= StreamLimit) {
                    sink.done();
                    return true;
                }
                const std::string chunk(16384, 'x');
                return sink.write(chunk.data(), chunk.size());
            });
        });
        FPort = FServer->bind_to_any_port("127.0.0.1");
        // The socket listens from the bind on: early connections wait in its backlog.
        FThread = std::thread([] { FServer->listen_after_bind(); });
    }

    static void TearDownTestSuite()
    {
        // Releasing first lets a still-waiting /slow handler return, so stop and join do not wait
        // out the 5 s bound.
        ReleaseSlow();
        FServer->stop();
        FThread.join();
        delete FServer;
        FServer = nullptr;
    }

    static void HoldSlow()
    {
        std::lock_guard lock(FMutex);
        FSlowReleased = false;
    }

    static void ReleaseSlow()
    {
        std::lock_guard lock(FMutex);
        FSlowReleased = true;
        FSlowCv.notify_all();
    }

    static QString Url(const char *path) { return QStringLiteral("http://127.0.0.1:%1%2").arg(FPort).arg(path); }

    static TSeen Seen()
    {
        std::lock_guard lock(FMutex);
        return FSeen;
    }

    // "<absent>" tells a missing header apart from one sent with an empty value.
    static std::string SeenHeader(const TSeen &seen, const char *name)
    {
        const auto it = seen.Headers.find(name);
        return it == seen.Headers.end() ? std::string("<absent>") : it->second;
    }

    static constexpr size_t StreamLimit = 64 * 1024 * 1024;
    static inline httplib::Server *FServer = nullptr;
    static inline std::thread FThread;
    static inline int FPort = 0;
    static inline std::mutex FMutex;
    static inline std::condition_variable FSlowCv;
    static inline bool FSlowReleased = false;
    static inline TSeen FSeen;
};

// A loopback port with nobody listening.
int ClosedPort()
{
    // Binding port 0 makes the kernel choose a free port. The socket is closed without listening,
    // so connecting there is normally refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    socklen_t length = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &length);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Returns the EHttpError text, or an empty string if Send succeeds.
QString TransportError(const THttpRequest &request)
{
    try {
        THttpClient::Send(request);
    } catch (const EHttpError &e) {
        return e.Message();
    }
    return QString();
}

TEST_F(HttpClientTest, GetSendsUserAgentAndHeaders)
{
    THttpRequest request;
    // The query contains a percent-escaped Я, and EffectiveUrl must still equal the URL exactly as
    // given.
    request.Url = Url("/echo?q=%D0%AF");
    request.Headers.append({QByteArray("X-Custom"), QByteArray("one")});
    const THttpResponse response = THttpClient::Send(request);

    const TSeen seen = Seen();
    EXPECT_EQ(seen.Method, "GET");
    EXPECT_EQ(SeenHeader(seen, "User-Agent"), "Tunelark/" TUNELARK_VERSION " ( " TUNELARK_CONTACT " )");
    EXPECT_EQ(SeenHeader(seen, "X-Custom"), "one");
    EXPECT_EQ(response.Status, 200);
    EXPECT_EQ(response.Body, "hello");
    // Header lookup ignores case, and a header the reply lacks yields an empty value.
    EXPECT_EQ(response.Header("x-reply"), "yes");
    EXPECT_EQ(response.Header("CONTENT-TYPE"), "text/plain");
    EXPECT_EQ(response.Header("x-absent"), "");
    EXPECT_EQ(response.EffectiveUrl, request.Url);
    EXPECT_EQ(response.RedirectUrl, "");
}

TEST_F(HttpClientTest, PostSendsBodyAndContentType)
{
    const THttpResponse form = THttpClient::Post(Url("/echo"), "a=1&b=%D0%AF", "application/x-www-form-urlencoded");
    TSeen seen = Seen();
    EXPECT_EQ(seen.Method, "POST");
    EXPECT_EQ(seen.Body, "a=1&b=%D0%AF");
    EXPECT_EQ(SeenHeader(seen, "Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(SeenHeader(seen, "User-Agent"), "Tunelark/" TUNELARK_VERSION " ( " TUNELARK_CONTACT " )");
    EXPECT_EQ(form.Status, 201);
    // "a=1&b=%D0%AF" is 12 bytes: 3 for "a=1", 1 for "&", 2 for "b=" and 6 for "%D0%AF".
    EXPECT_EQ(form.Body, "posted 12");

    // A larger binary body arrives whole, zero bytes included, without an Expect round trip.
    QByteArray binary(5000, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(i % 251);
    const THttpResponse upload = THttpClient::Post(Url("/echo"), binary, "application/octet-stream");
    seen = Seen();
    EXPECT_EQ(QByteArray::fromStdString(seen.Body), binary);
    // The body arrives without an Expect header, meaning no 100-continue round trip took place.
    EXPECT_EQ(SeenHeader(seen, "Expect"), "<absent>");
    EXPECT_EQ(upload.Body, "posted 5000");
}

TEST_F(HttpClientTest, RedirectIsFollowedOrReported)
{
    const THttpResponse followed = THttpClient::Get(Url("/redirect"));
    EXPECT_EQ(followed.Status, 200);
    EXPECT_EQ(followed.Body, "hello");
    EXPECT_EQ(followed.Header("X-Reply"), "yes");
    EXPECT_EQ(followed.EffectiveUrl, Url("/echo"));
    EXPECT_EQ(followed.RedirectUrl, "");

    // With following turned off, the 302 itself is returned. RedirectUrl holds the resolved
    // absolute URL, while the Location header keeps the raw "/echo".
    const THttpResponse kept = THttpClient::Get(Url("/redirect"), false);
    EXPECT_EQ(kept.Status, 302);
    EXPECT_EQ(kept.RedirectUrl, Url("/echo"));
    EXPECT_EQ(kept.Header("Location"), "/echo");
}

TEST_F(HttpClientTest, ErrorStatusKeepsItsBody)
{
    const THttpResponse response = THttpClient::Get(Url("/missing"));
    EXPECT_EQ(response.Status, 404);
    EXPECT_EQ(response.Body, "no such artist");
}

TEST_F(HttpClientTest, SlowServiceTimesOut)
{
    THttpRequest request;
    // The handler waits up to 5 s, so a 300 ms time-out must fire first.
    HoldSlow();
    request.Url = Url("/slow");
    request.TimeoutMs = 300;
    try {
        THttpClient::Send(request);
        ADD_FAILURE() << "no time-out";
    } catch (const EHttpError &e) {
        EXPECT_TRUE(e.TimedOut()) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(Url("/slow"))) << e.Message().toStdString();
    }
    // Lets the held handler return so the server thread is free for the next test.
    ReleaseSlow();
}

TEST_F(HttpClientTest, RefusedConnectionRaises)
{
    THttpRequest request;
    request.Url = QStringLiteral("http://127.0.0.1:%1/x").arg(ClosedPort());
    const QString error = TransportError(request);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(error.contains(request.Url)) << error.toStdString();
}

TEST_F(HttpClientTest, ErrorTextCarriesNoSecret)
{
    THttpRequest request;
    // Every secret value, including the fragment's code, must come out as *** in the error text,
    // while method and format stay readable.
    request.Url = QStringLiteral("http://127.0.0.1:%1/2.0/?method=track.scrobble&sk=SECRET1&api_sig=SECRET2"
                                 "&format=json&access_token=SECRET3#code=SECRET4")
                      .arg(ClosedPort());
    const QString error = TransportError(request);
    ASSERT_FALSE(error.isEmpty());
    EXPECT_FALSE(error.contains("SECRET")) << error.toStdString();
    EXPECT_TRUE(error.contains("method=track.scrobble&sk=***&api_sig=***&format=json&access_token=***#code=***"))
        << error.toStdString();
}

TEST_F(HttpClientTest, ReaderReceivesChunksAndCanStopEarly)
{
    QByteArray whole;
    THttpRequest request;
    request.Url = Url("/echo");
    // When OnData is set, the body goes to the reader chunk by chunk and response.Body stays
    // empty.
    request.OnData = [&](const QByteArray &chunk) {
        whole += chunk;
        return true;
    };
    THttpResponse response = THttpClient::Send(request);
    EXPECT_EQ(whole, "hello");
    EXPECT_TRUE(response.Body.isEmpty());

    // An endless-looking stream: the reader takes the first bytes and stops the transfer.
    QByteArray head;
    request.Url = Url("/stream");
    request.OnData = [&](const QByteArray &chunk) {
        head += chunk;
        // Returning false stops the transfer. A head of under 1 MiB shows the client did not read
        // on through the 64 MiB stream.
        return head.size() < 1000;
    };
    response = THttpClient::Send(request);
    EXPECT_EQ(response.Status, 200);
    EXPECT_GE(head.size(), 1000);
    EXPECT_LT(head.size(), 1024 * 1024);
}

TEST_F(HttpClientTest, ReaderExceptionReachesTheCaller)
{
    THttpRequest request;
    request.Url = Url("/stream");
    // An exception thrown by the reader passes out of Send unchanged.
    request.OnData = [](const QByteArray &) -> bool { throw EError("bad tag data"); };
    EXPECT_THROW(THttpClient::Send(request), EError);
}

TEST(RedactUrl, HidesTheValuesOfSecretParameters)
{
    // Parameter names match regardless of case and only as whole names, so task and skip are kept.
    // Redaction also works in query strings without a URL, in fragments, and inside longer text. A
    // value that merely reads "code" stays as it is.
    const struct {
        const char *Input;
        const char *Expected;
    } cases[] = {
        {"https://api.vk.com/method/audio.get?access_token=abc&v=5.34",
         "https://api.vk.com/method/audio.get?access_token=***&v=5.34"},
        {"https://oauth.vk.com/blank.html#access_token=abc&expires_in=0&user_id=1",
         "https://oauth.vk.com/blank.html#access_token=***&expires_in=0&user_id=1"},
        {"code=M1&client_id=7&client_secret=S&refresh_token=R&grant_type=refresh_token",
         "code=***&client_id=7&client_secret=***&refresh_token=***&grant_type=refresh_token"},
        {"/2.0/?method=x&API_KEY=k&Secret=s&key=k2&task=keep&skip=keep",
         "/2.0/?method=x&API_KEY=***&Secret=***&key=***&task=keep&skip=keep"},
        {"GET http://h/?sk=abc failed: timeout", "GET http://h/?sk=*** failed: timeout"},
        {"http://h/path?name=code", "http://h/path?name=code"},
        {"/2.0/?method=auth.getSession&token=T1&api_sig=S", "/2.0/?method=auth.getSession&token=***&api_sig=***"},
        {"/onca/xml?AWSAccessKeyId=A&Operation=ItemSearch&Signature=s%2B1",
         "/onca/xml?AWSAccessKeyId=***&Operation=ItemSearch&Signature=***"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Input);
        EXPECT_EQ(RedactUrl(QString::fromUtf8(c.Input)), QString::fromUtf8(c.Expected));
    }
}

} // namespace
