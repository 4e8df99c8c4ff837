// Replies built to hurt: far too large, a small compressed body that unpacks to hundreds of megabytes,
// nesting thousands of levels deep. Each costs bounded memory and time and ends with a clear error.
// Also: connections kept alive per thread, and log lines a tag cannot forge.
#include "support/HttpClient.h"
#include "support/Log.h"
#include "support/StrictJson.h"
#include "support/XmlReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>

#include <ctime>
#include <sys/resource.h>
#include <thread>
#include <zlib.h>

namespace {

// 200 MB of zeros, deflated (about 200 KB).
std::string DeflateBomb()
{
    // Builds the bomb by feeding the same 1 MiB of zeros into one zlib stream 200 times at best
    // compression. The result is about 200 KB that inflates to 200 MiB.
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    std::string out;
    const std::string zeros(1 << 20, '\0');
    char buffer[65536];
    for (int mb = 0; mb < 200; ++mb) {
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.data()));
        z.avail_in = static_cast<uInt>(zeros.size());
        // Only the last pass finishes the stream, so the output is a single deflate stream and not
        // 200 separate ones.
        const int flush = mb == 199 ? Z_FINISH : Z_NO_FLUSH;
        // Drains the output while deflate fills all 64 KiB of the buffer. Space left over in the
        // buffer means this pass's input has been consumed, or the stream has ended.
        do {
            z.next_out = reinterpret_cast<Bytef *>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.append(buffer, sizeof buffer - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

// ru_maxrss is the peak resident size of the process, in kilobytes on Linux. It never falls, so a
// difference between two readings measures only how far the peak rose between them.
long PeakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Counts CPU time of the whole process across all threads, not wall time, so work on the server
// thread is included too.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

class HostileReplyTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The bomb is built before the server exists, because the /bomb handler captures nothing
        // and reads it through FBomb.
        FBomb = new std::string(DeflateBomb());
        FServer = new httplib::Server;
        FServer->Get("/huge", [](const httplib::Request &, httplib::Response &res) {
            // Streams 64 KiB chunks of 'x' until the offset reaches 100 MiB. Being chunked, the
            // reply carries no length that would let the client refuse it up front.
            res.set_chunked_content_provider("application/xml", [](size_t offset, httplib::DataSink &sink) {
                if (offset >= 100u * 1024 * 1024) {
                    sink.done();
                    return true;
                }
                const std::string chunk(65536, 'x');
                return sink.write(chunk.data(), chunk.size());
            });
        });
        FServer->Get("/bomb", [](const httplib::Request &, httplib::Response &res) {
            // Declares deflate encoding, so the client has to inflate the roughly 200 KB body,
            // which expands to 200 MiB.
            res.set_header("Content-Encoding", "deflate");
            res.set_content(*FBomb, "application/json");
        });
        FServer->Get("/port", [](const httplib::Request &req, httplib::Response &res) {
            // Replies with the client's source port, so a test can tell whether two requests
            // shared one TCP connection.
            res.set_content(std::to_string(req.remote_port), "text/plain");
        });
        // Binds a free loopback port first and then listens on a separate thread, so FPort is
        // known before any test runs.
        FPort = FServer->bind_to_any_port("127.0.0.1");
        FThread = std::thread([] { FServer->listen_after_bind(); });
    }
    static void TearDownTestSuite()
    {
        // stop ends the blocking listen loop so join can return. The server is deleted only after
        // the thread is done with it.
        FServer->stop();
        FThread.join();
        delete FServer;
        delete FBomb;
    }
    static QString Url(const char *path) { return QStringLiteral("http://127.0.0.1:%1%2").arg(FPort).arg(path); }

    static inline httplib::Server *FServer = nullptr;
    static inline std::string *FBomb = nullptr;
    static inline std::thread FThread;
    static inline int FPort = 0;
};

TEST_F(HostileReplyTest, AHugeReplyAndACompressionBombEndAtTheLimitWithBoundedMemory)
{
    // Each reply is fetched twice. Each check bounds how far the peak grew during that one
    // request.
    for (const char *path : {"/huge", "/bomb", "/huge", "/bomb"}) {
        SCOPED_TRACE(path);
        const long rssBefore = PeakRssKb();
        QString message;
        try {
            THttpClient::Get(Url(path));
        } catch (const EHttpReplyTooLarge &e) {
            message = e.Message();
        }
        // If no EHttpReplyTooLarge is thrown, message stays empty and this expectation fails.
        EXPECT_TRUE(message.endsWith(QStringLiteral("the reply is larger than %1 bytes").arg(ApiReplyLimit)))
            << message.toStdString();
        // The limit plus what the buffers of the transfer need, never the reply.
        EXPECT_LT(PeakRssKb() - rssBefore, 48 * 1024);
    }
    // A picture may be larger, but not unbounded either.
    THttpRequest picture;
    picture.Url = Url("/bomb");
    // A larger per-request limit replaces ApiReplyLimit here, and the test still expects the
    // inflated 200 MiB to exceed it.
    picture.MaxBodyBytes = PictureReplyLimit;
    EXPECT_THROW(THttpClient::Send(picture), EHttpReplyTooLarge);
}

TEST_F(HostileReplyTest, DeepNestingIsRefusedAtOnce)
{
    // 150000 levels is far past the 64-level limit, and is deep enough to exhaust the stack of a
    // parser that recurses per level.
    const int levels = 150000; // about 300 KB of XML
    QByteArray xml;
    for (int i = 0; i < levels; ++i)
        xml += "<a>";
    for (int i = 0; i < levels; ++i)
        xml += "</a>";
    QByteArray json = QByteArray(levels, '[') + QByteArray(levels, ']');
    // The 1000 '[' inside the string value must not count as nesting, while the list nests only
    // three levels.
    QByteArray inString = "{\"text\":\"" + QByteArray(1000, '[') + "\",\"list\":[[[1]]]}";

    // The CPU bound covers both parses, so each must refuse as soon as it passes the limit rather
    // than after reading all the input.
    const double cpu = CpuSeconds();
    QString xmlError;
    try {
        ParseXml(xml);
    } catch (const EError &e) {
        xmlError = e.Message();
    }
    QString jsonError;
    try {
        ParseJsonArray(json);
    } catch (const EError &e) {
        jsonError = e.Message();
    }
    EXPECT_LT(CpuSeconds() - cpu, 5.0);
    // startsWith leaves room for text after the message, such as a position.
    EXPECT_TRUE(xmlError.startsWith(QStringLiteral("Invalid XML reply: nested deeper than 64 levels"))) << xmlError.toStdString();
    EXPECT_TRUE(jsonError.startsWith(QStringLiteral("Invalid JSON reply: nested deeper than 64 levels"))) << jsonError.toStdString();
    // Brackets inside a text are text; the nesting a real reply has is read.
    EXPECT_EQ(ParseJsonObject(inString).Str(QStringLiteral("text")).size(), 1000);
    QByteArray deepEnough;
    // Exactly 64 levels must still parse: the limit refuses only nesting deeper than 64.
    for (int i = 0; i < 64; ++i)
        deepEnough += "<a>";
    for (int i = 0; i < 64; ++i)
        deepEnough += "</a>";
    EXPECT_EQ(ParseXml(deepEnough).Child(QStringLiteral("a")).Name(), QStringLiteral("a"));
}

TEST_F(HostileReplyTest, ConnectionsAreKeptAlivePerThread)
{
    const QByteArray first = THttpClient::Get(Url("/port")).Body;
    const QByteArray second = THttpClient::Get(Url("/port")).Body;
    // Keep-alive shows as the same remote port on the server for both requests from this thread.
    EXPECT_EQ(first, second); // the same client port: one connection for both
    QByteArray other;
    // A request from another thread gets its own connection and so a different client port.
    std::thread([&] { other = THttpClient::Get(Url("/port")).Body; }).join();
    EXPECT_NE(other, first);
}

TEST(LogLineTest, ControlCharactersCannotForgeLinesAndTheLogIsPrivate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tunelark.log"));
    const QString previous = LogFile();
    SetLogFile(path);
    // The message carries a newline followed by a fake timestamped entry, a CR, an ANSI escape, a
    // tab and U+2028, each of which could break or fake a line.
    WriteLog(QStringLiteral("Artist Evil\n01.01.2026 00:00:00 Close application\r\x1b[2J\tend\u2028x"));
    // The previous log file is restored before the check, so later tests log where they did
    // before.
    SetLogFile(previous);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Splitting on '\n' gives the single entry plus the empty piece after its final line end. Any
    // raw newline in the message would add a part.
    ASSERT_EQ(lines.size(), 2); // one entry and the final line end
    // Each control character appears as a backslash escape, so the fake timestamp stays inside the
    // one entry.
    EXPECT_TRUE(lines[0].endsWith("Artist Evil\\n01.01.2026 00:00:00 Close application\\r\\x1b[2J\\tend\\u2028x")) << lines[0].toStdString();
    // The log file must carry no group or other read or write bits.
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}

} // namespace
