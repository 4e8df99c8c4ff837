/*
 * Tests TConsoleRunner, TProcessKill and TFFInfo against small shell scripts standing in for
 * tools, and TFFInfo again against the real ffinfo on local media and on a TLoopbackServer stream.
 * The scripts show how output is captured and decoded and how arguments pass. They also show how
 * time limits, kills and cancellation end a run, and which text each kind of failure raises. Each
 * test's TScripts owns one temporary folder, so its scripts and marker files go with it.
 */
#include "LoopbackServer.h"
#include "TestMedia.h"

#include "playback/ConsoleRunner.h"
#include "playback/FFInfo.h"
#include "playback/PlayEngine.h"
#include "playback/ProcessKill.h"
#include "support/Errors.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Path to the built ffinfo program, from a build-time macro.
const QString FFInfoTool = QStringLiteral(TUNELARK_TEST_PROGRAM_DIR "/ffinfo");

// Small shell scripts that stand in for console tools.
class TScripts {
public:
    // Prepends the shebang and gives the owner read, write and execute rights, so the runner can
    // start the file directly by its path.
    QString Make(const QString &name, const QByteArray &body)
    {
        const QString path = FFolder.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\n" + body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // Names a file in the folder without creating it; used for marker files and for a tool that
    // does not exist.
    QString Path(const QString &name) const { return FFolder.filePath(name); }

private:
    QTemporaryDir FFolder;
};

QString ReadText(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

TEST(ConsoleRunner, CapturesOutputAndErrorAsUtf8WithTheExitCode)
{
    TScripts scripts;
    // "Привет, " and "ещё" go to standard output, with "мир\n" on standard error in between. The
    // expected text shows both streams in the order written, and exit 3 reaches ExitCode.
    const QString tool = scripts.Make("tool", "printf 'Привет, '\nprintf 'мир\\n' >&2\nprintf 'ещё' \nexit 3");
    TConsoleRunner runner;
    const TToolResult result = runner.Run(tool, {}, 5000);
    EXPECT_TRUE(result.Started);
    EXPECT_EQ(result.ExitCode, 3);
    EXPECT_FALSE(result.TimedOut);
    EXPECT_EQ(result.Output, QStringLiteral("Привет, мир\nещё"));
}

// Multi-byte characters split across reads must survive: the output is decoded once, at the end.
TEST(ConsoleRunner, DecodesLongCyrillicOutputOnce)
{
    TScripts scripts;
    // 3000 two-byte letters make 6000 bytes, enough to arrive in several reads.
    const QString tool = scripts.Make("tool", "i=0\nwhile [ $i -lt 3000 ]; do printf 'я'; i=$((i+1)); done");
    TConsoleRunner runner;
    const TToolResult result = runner.Run(tool, {}, 10000);
    EXPECT_EQ(result.Output, QString(3000, QChar(0x044F)));
}

// No shell sees the arguments: quotes, blanks and shell syntax arrive as they were given.
TEST(ConsoleRunner, PassesArgumentsVerbatimAndRunsInTheToolsFolder)
{
    TScripts scripts;
    // The script prints each argument in brackets, then its working directory on a second line.
    const QString tool = scripts.Make("tool", "for a in \"$@\"; do printf '[%s]' \"$a\"; done; printf '\\n%s' \"$PWD\"");
    // Quotes, '&', '$', backticks, an empty argument and a leading dash. The "[]" in the expected
    // text proves the empty argument arrived and was not dropped.
    const QStringList args = {"http://x/?a=1&b=\"q\"", "two words", "$HOME;`id`", "", "-f"};
    TConsoleRunner runner;
    const TToolResult result = runner.Run(tool, args, 5000);
    const QStringList lines = result.Output.split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "[http://x/?a=1&b=\"q\"][two words][$HOME;`id`][][-f]");
    // The working directory is the tool's own folder.
    EXPECT_EQ(lines[1], QFileInfo(tool).absolutePath());
}

TEST(ConsoleRunner, MissingToolDoesNotStart)
{
    TConsoleRunner runner;
    const TToolResult result = runner.Run("/nonexistent/tool", {}, 5000);
    EXPECT_FALSE(result.Started);
    EXPECT_TRUE(result.Output.isEmpty());
}

// A hung tool, and a helper it started that holds the pipe, are both killed at the limit.
TEST(ConsoleRunner, TimeLimitKillsTheToolAndItsChildren)
{
    TScripts scripts;
    // The background sleep inherits the output pipe. The 2.5 s bound against its 30 s shows that
    // the run did not wait for it to close the pipe.
    const QString tool = scripts.Make("tool", "echo started\nsleep 30 &\nsleep 30");
    TConsoleRunner runner;
    QElapsedTimer clock;
    clock.start();
    const TToolResult result = runner.Run(tool, {}, 300);
    EXPECT_LT(clock.elapsed(), 2500);
    EXPECT_TRUE(result.TimedOut);
    // Killed is set only by Kill(); a time-out sets TimedOut and leaves ExitCode at -1.
    EXPECT_FALSE(result.Killed);
    EXPECT_EQ(result.ExitCode, -1);
    EXPECT_EQ(result.Output, "started\n") << "output read before the kill is kept";
}

TEST(ConsoleRunner, KillFromAnotherThreadEndsTheRun)
{
    TScripts scripts;
    // The marker proves the script is running before Kill is called, so Kill does not race the
    // start.
    const QString marker = scripts.Path("running");
    const QString tool = scripts.Make("tool", "touch '" + marker.toUtf8() + "'\nsleep 30");
    TConsoleRunner runner;
    // The script sleeps 30 s, so only Kill can end the run within the 3 s the test waits.
    auto run = std::async(std::launch::async, [&] { return runner.Run(tool, {}, 0); });
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(marker); }, 5000));
    runner.Kill();
    ASSERT_EQ(run.wait_for(std::chrono::seconds(3)), std::future_status::ready);
    const TToolResult result = run.get();
    EXPECT_TRUE(result.Killed);
    EXPECT_FALSE(result.TimedOut);
}

// The runner waits for its own tool only; another child's exit status stays with its owner, also
// while a playback engine exists.
TEST(ConsoleRunner, LeavesOtherChildrenToTheirOwners)
{
    TEngineConfig config;
    config.AudioOutput = "null";
    config.Video = TVideoRenderer::None;
    TPlayEngine engine(config);
    QProcess other;
    // The other child exits with 7 after 0.3 s, while the runner's tool still runs for 0.6 s. Its
    // code stays 7 only if Run collects nothing but its own tool.
    other.start("sh", {"-c", "sleep 0.3; exit 7"});
    ASSERT_TRUE(other.waitForStarted());
    TScripts scripts;
    TConsoleRunner runner;
    runner.Run(scripts.Make("tool", "sleep 0.6"), {}, 5000);
    ASSERT_TRUE(other.waitForFinished(5000));
    EXPECT_EQ(other.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(other.exitCode(), 7);
}

TEST(ProcessKill, FiresAfterTheTimeOut)
{
    std::atomic_int kills{0};
    // A 50 ms time-out, given up to 3 s to fire.
    TProcessKill watchdog([&] { ++kills; }, 50);
    ASSERT_TRUE(WaitUntil([&] { return kills > 0; }, 3000));
    EXPECT_TRUE(watchdog.Fired());
}

// A stopped watchdog never kills, and stopping does not wait out the time-out.
TEST(ProcessKill, StopEndsTheWaitAtOnce)
{
    std::atomic_int kills{0};
    QElapsedTimer clock;
    clock.start();
    {
        // A 10 s watchdog stopped at once. Leaving the block must not wait out the time-out, which
        // is checked with the 1 s bound.
        TProcessKill watchdog([&] { ++kills; }, 10000);
        watchdog.Stop();
        EXPECT_FALSE(watchdog.Fired());
    }
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(kills, 0);
}

struct TOutputCase {
    const char *Name;
    QByteArray Printed;
    QString Title;
};

class FFInfoOutput : public ::testing::TestWithParam<TOutputCase> {};

TEST_P(FFInfoOutput, TakesTheOneMetadataLine)
{
    TScripts scripts;
    // printf '%s' prints the case's text exactly as given.
    const QString tool = scripts.Make("ffinfo", "printf '%s' '" + GetParam().Printed + "'");
    TFFInfo info(tool);
    const TJsonObject answer = info.GetMetadata("http://radio/");
    EXPECT_EQ(answer.Obj("metadata").Str("StreamTitle"), GetParam().Title);
}

INSTANTIATE_TEST_SUITE_P(
    FFInfo, FFInfoOutput,
    ::testing::Values(
        TOutputCase{"Alone", R"({"metadata": {"StreamTitle": "A - B"}})", "A - B"},
        TOutputCase{"AmidOtherLines", "warning: x\r\n{\"metadata\": {\"StreamTitle\": \"A - B\"}}\r\nmore\r\n{\"x\": 1}\r\n",
                    "A - B"},
        TOutputCase{"LineFeedOnly", "noise\n{\"metadata\": {\"StreamTitle\": \"Кино - Кукушка\"}}\nend\n",
                    QStringLiteral("Кино - Кукушка")}),
    [](const auto &info) { return std::string(info.param.Name); });

struct TFailureCase {
    const char *Name;
    QByteArray Script;
    QString Error;
};

class FFInfoFailures : public ::testing::TestWithParam<TFailureCase> {};

// Every failure says something: the tool's own text, or why there is none.
TEST_P(FFInfoFailures, RaiseWithAText)
{
    TScripts scripts;
    // An empty Script creates no file, so the tool path does not exist.
    const QString tool = GetParam().Script.isEmpty() ? scripts.Path("missing") : scripts.Make("ffinfo", GetParam().Script);
    // A 400 ms limit, which the Hangs case reports as 0.4 s.
    TFFInfo info(tool, 400);
    try {
        info.GetMetadata("http://radio/");
        FAIL() << "no failure";
    } catch (const EError &e) {
        EXPECT_TRUE(e.Message().startsWith(GetParam().Error)) << e.Message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    FFInfo, FFInfoFailures,
    ::testing::Values(TFailureCase{"ToolMissing", "", "Could not execute command line!"},
                      TFailureCase{"NoMetadataLine", "echo 'ffinfo: cannot open'; exit 1", "ffinfo: cannot open"},
                      TFailureCase{"NoOutput", "exit 1", "ffinfo ended without output (exit code 1)"},
                      TFailureCase{"Hangs", "sleep 30", "ffinfo did not answer within 0.4 s"},
                      TFailureCase{"NotJson", "echo '{\"metadata\": {oops'", "Invalid JSON reply"}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(FFInfo, AddressReachesTheToolUnchanged)
{
    TScripts scripts;
    const QString seen = scripts.Path("seen");
    // The script writes its first argument to a file, then prints empty metadata so the call
    // succeeds.
    const QString tool =
        scripts.Make("ffinfo", "printf '%s' \"$1\" > '" + seen.toUtf8() + "'\necho '{\"metadata\": {}}'");
    // Blanks, both kinds of quotes, '$' and '&' must reach the tool as one unchanged argument.
    const QString address = "http://radio/a \"b\" 'c' $d?x=1&y=2";
    TFFInfo info(tool);
    info.GetMetadata(address);
    EXPECT_EQ(ReadText(seen), address);
}

TEST(FFInfo, CancelWhileIdleDoesNotSpoilTheNextCall)
{
    TScripts scripts;
    TFFInfo info(scripts.Make("ffinfo", "echo '{\"metadata\": {\"icy-br\": \"128\"}}'"));
    // A Cancel with no tool running must not cut short the next call.
    info.Cancel();
    EXPECT_EQ(info.GetMetadata("http://radio/").Obj("metadata").Str("icy-br"), "128");
}

TEST(FFInfo, DestroyingItKillsTheRunningTool)
{
    TScripts scripts;
    const QString marker = scripts.Path("running");
    const QString tool = scripts.Make("ffinfo", "touch '" + marker.toUtf8() + "'\nsleep 30");
    auto info = std::make_unique<TFFInfo>(tool);
    std::promise<QString> failure;
    // The worker makes the blocking call; the main thread destroys info once the marker shows the
    // tool is running.
    std::thread worker([&] {
        try {
            info->GetMetadata("http://radio/");
            failure.set_value("no failure");
        } catch (const EError &e) {
            failure.set_value(e.Message());
        }
    });
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(marker); }, 5000));
    QElapsedTimer clock;
    clock.start();
    // Destruction must kill the tool well within 3 s despite its 30 s sleep, and the worker's call
    // ends with "ffinfo was cancelled".
    info.reset();
    EXPECT_LT(clock.elapsed(), 3000);
    worker.join();
    EXPECT_EQ(failure.get_future().get(), "ffinfo was cancelled");
}

// The real tool, on a local file with Cyrillic tags and a Cyrillic path.
TEST(FFInfoTool, ReadsTagsOfALocalFile)
{
    TFFInfo info(FFInfoTool);
    const TJsonObject metadata = info.GetMetadata(TestMedia().Cyrillic).Obj("metadata");
    EXPECT_EQ(metadata.Str("title"), CyrillicTitle);
    EXPECT_EQ(metadata.Str("artist"), CyrillicArtist);
}

TEST(FFInfoTool, ReadsIcyHeadersAndTheInlineTitle)
{
    QFile radio(TestMedia().Radio);
    radio.open(QIODevice::ReadOnly);
    const QByteArray mp3 = radio.readAll();
    const QString title = QStringLiteral("ДДТ - Осень 'live'");
    TLoopbackServer server([&](const QByteArray &request) {
        TLoopbackReply reply;
        reply.Head = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name: Тест FM\r\nicy-url: http://test.fm/"
                     "\r\nicy-description: Only tests\r\nicy-br: 128";
        // The request is lower-cased before the check, so any spelling of the Icy-MetaData header
        // asks for inline titles every 4096 bytes.
        if (request.toLower().contains("icy-metadata: 1")) {
            reply.Head += "\r\nicy-metaint: 4096";
            reply.IcyMetaInt = 4096;
        }
        reply.Body = mp3;
        // The title holds Cyrillic and an apostrophe inside the quoted StreamTitle value.
        reply.IcyMetadata = "StreamTitle='" + title.toUtf8() + "';StreamUrl='';";
        return reply;
    });
    TFFInfo info(FFInfoTool);
    QElapsedTimer clock;
    clock.start();
    const TJsonObject metadata = info.GetMetadata(server.Url("/live")).Obj("metadata");
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_EQ(metadata.Str("StreamTitle"), title);
    EXPECT_EQ(metadata.Str("icy-name"), QStringLiteral("Тест FM"));
    EXPECT_EQ(metadata.Str("icy-url"), "http://test.fm/");
    EXPECT_EQ(metadata.Str("icy-description"), "Only tests");
    EXPECT_EQ(metadata.Str("icy-br"), "128");
}

struct TDeadCase {
    const char *Name;
    bool Silent;
};

class FFInfoToolDead : public ::testing::TestWithParam<TDeadCase> {};

// A refused address fails at once, a peer that never answers within the tool's own limit.
TEST_P(FFInfoToolDead, FailsWithinItsBound)
{
    // The tool's own limit is set to 1 s. The old value is kept, and isNull() tells an unset
    // variable from an empty one.
    const QByteArray before = qgetenv("TUNELARK_FFINFO_LIMIT_MS");
    qputenv("TUNELARK_FFINFO_LIMIT_MS", "1000");
    TLoopbackServer silent([](const QByteArray &) {
        TLoopbackReply reply;
        reply.Silent = true;
        return reply;
    });
    // The Refused case dials a loopback port with nothing listening; the Silent case uses a server
    // that never answers.
    const QString address = GetParam().Silent ? silent.Url("/stream") : QString("http://127.0.0.1:9/stream");
    TFFInfo info(FFInfoTool);
    QElapsedTimer clock;
    clock.start();
    QString error;
    try {
        info.GetMetadata(address);
    } catch (const EError &e) {
        error = e.Message();
    }
    const qint64 elapsed = clock.elapsed();
    // Restored right after the timed call, so later tests see the variable as it was.
    if (before.isNull())
        qunsetenv("TUNELARK_FFINFO_LIMIT_MS");
    else
        qputenv("TUNELARK_FFINFO_LIMIT_MS", before);
    // Both cases must name the address in the tool's error and end well within 3 s under the 1 s
    // limit.
    EXPECT_TRUE(error.startsWith("ffinfo: cannot open " + address)) << error.toStdString();
    EXPECT_LT(elapsed, 3000);
}

INSTANTIATE_TEST_SUITE_P(FFInfoTool, FFInfoToolDead,
                         ::testing::Values(TDeadCase{"Refused", false}, TDeadCase{"Silent", true}),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace
