/*
 * Checks Endpoint, which gives the base address of a named service from a built-in table, and the
 * file named by TUNELARK_ENDPOINTS, which can override or add entries once ReloadEndpoints reads
 * it. The fixture saves the variable in SetUp and restores it in TearDown, followed by a reload,
 * so later tests get the table of the outer environment again. UseFile and UseNoFile set the
 * variable first and reload after, since Endpoint serves the table loaded last.
 */
#include "support/Endpoints.h"

#include "support/Errors.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class EndpointsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Whether the variable is set is kept apart from its value, since an empty value and no
        // variable are restored differently.
        FHad = qEnvironmentVariableIsSet("TUNELARK_ENDPOINTS");
        FOld = qgetenv("TUNELARK_ENDPOINTS");
    }
    void TearDown() override
    {
        if (FHad)
            qputenv("TUNELARK_ENDPOINTS", FOld);
        else
            qunsetenv("TUNELARK_ENDPOINTS");
        // Without this reload the table from the test's own file would stay in force for the next
        // tests.
        ReloadEndpoints();
    }

    void UseFile(const QByteArray &text)
    {
        const QString path = FDir.filePath("endpoints.conf");
        QFile file(path);
        // ASSERT here returns only from UseFile, so the test goes on with the previous table.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        qputenv("TUNELARK_ENDPOINTS", path.toUtf8());
        ReloadEndpoints();
    }

    void UseNoFile()
    {
        qunsetenv("TUNELARK_ENDPOINTS");
        ReloadEndpoints();
    }

    QTemporaryDir FDir;
    bool FHad = false;
    QByteArray FOld;
};

// Names the built-in table must know; each one is checked below with no file in use.
const char *const FixedNames[] = {
    "musicbrainz", "lastfm", "lastfm-web", "bandsintown", "amazon", "ozon", "vk-api", "vk-oauth", "vk-web",
    "microsoft-login", "onedrive", "google-oauth", "google-drive", "dropbox-api", "dropbox-content",
    "dropbox-web", "youtube", "soundcloud", "coverartarchive", "billboard", "google-maps", "qr", "backend",
    "facebook", "twitter", "wikidata", "commons", "wikipedia-ru", "wikipedia-en", "deezer", "listenbrainz",
    "radio-browser"};

TEST_F(EndpointsTest, EveryServiceHasABaseAddressWithoutPath)
{
    UseNoFile();
    // https, a host with at least one dot, and nothing after it: no port, no path, no trailing
    // slash.
    const QRegularExpression base("^https://[a-z0-9.-]+\\.[a-z]+$");
    for (const char *name : FixedNames) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(base.match(Endpoint(name)).hasMatch()) << Endpoint(name).toStdString();
    }
    EXPECT_EQ(Endpoint("musicbrainz"), "https://musicbrainz.org");
    EXPECT_EQ(Endpoint("lastfm"), "https://ws.audioscrobbler.com");
    EXPECT_EQ(Endpoint("vk-api"), "https://api.vk.com");
    EXPECT_EQ(Endpoint("backend"), "https://api.tunelark.app");
}

TEST_F(EndpointsTest, UnknownNameRaises)
{
    UseNoFile();
    // Names are matched exactly, so a different case or an empty name is unknown and throws
    // EError.
    EXPECT_THROW(Endpoint("MusicBrainz"), EError);
    EXPECT_THROW(Endpoint(""), EError);
}

TEST_F(EndpointsTest, FileOverridesSomeNamesAndKeepsTheRest)
{
    // Comment and blank lines are skipped, spaces and a CR around name and value are dropped,
    // trailing slashes are cut, a line without = is ignored, and a name outside the built-in table
    // is added.
    UseFile("# loopback fakes\n"
            "\n"
            "musicbrainz=http://127.0.0.1:8080/\n"
            "  lastfm = http://127.0.0.1:9000//  \r\n"
            "#vk-api=http://127.0.0.1:1\n"
            "fake-extra=http://localhost:7\n"
            "not a line\n");
    EXPECT_EQ(Endpoint("musicbrainz"), "http://127.0.0.1:8080");
    EXPECT_EQ(Endpoint("lastfm"), "http://127.0.0.1:9000");
    EXPECT_EQ(Endpoint("vk-api"), "https://api.vk.com");
    EXPECT_EQ(Endpoint("fake-extra"), "http://localhost:7");
}

TEST_F(EndpointsTest, FileIsReadOnceUntilReloaded)
{
    UseFile("qr=http://127.0.0.1:1\n");
    QFile file(FDir.filePath("endpoints.conf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("qr=http://127.0.0.1:2\n");
    file.close();
    // The file changed on disk, but the table read by UseFile is still served.
    EXPECT_EQ(Endpoint("qr"), "http://127.0.0.1:1");
    ReloadEndpoints();
    EXPECT_EQ(Endpoint("qr"), "http://127.0.0.1:2");
}

TEST_F(EndpointsTest, MissingFileKeepsTheDefaults)
{
    // A variable naming a file that is not there leaves the built-in table in use and throws
    // nothing.
    qputenv("TUNELARK_ENDPOINTS", FDir.filePath("absent.conf").toUtf8());
    ReloadEndpoints();
    EXPECT_EQ(Endpoint("musicbrainz"), "https://musicbrainz.org");
}

TEST_F(EndpointsTest, ReadersOnManyThreadsAlwaysSeeAWholeTable)
{
    UseFile("musicbrainz=http://127.0.0.1:8080\n");
    std::atomic<int> wrong{0};
    std::atomic<bool> stop{false};
    // The reloader rebuilds the table 300 times while the reader checks one overridden and one
    // built-in entry; a mismatch would mean a reader saw a table being replaced.
    std::thread reloader([&] {
        for (int i = 0; i < 300; ++i)
            ReloadEndpoints();
        stop = true;
    });
    std::thread reader([&] {
        while (!stop) {
            if (Endpoint("musicbrainz") != "http://127.0.0.1:8080" || Endpoint("vk-api") != "https://api.vk.com")
                ++wrong;
        }
    });
    reloader.join();
    reader.join();
    EXPECT_EQ(wrong, 0);
}

} // namespace
