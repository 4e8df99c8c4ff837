/*
 * Tests TPlayEngine on its own, with sound sent to the null output and no video. TRecorder logs
 * every engine notification in order, together with the position seen at each position event and
 * the length at the open event. The tests poll these logs with WaitUntil. Local test files come
 * from TestMedia, and network cases use a TLoopbackServer whose handler shapes each HTTP reply.
 * One test reads an mpv property straight through the engine's libmpv handle.
 */
#include "LoopbackServer.h"
#include "TestMedia.h"

#include "playback/PlayEngine.h"
#include "support/Log.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mpv/client.h>

namespace {

TEngineConfig Headless()
{
    TEngineConfig config;
    config.AudioOutput = "null";
    config.Video = TVideoRenderer::None;
    return config;
}

// Everything the engine reports, in order.
struct TRecorder {
    // The recorder keeps a reference to the engine, so the engine must outlive it; every test
    // declares the engine first.
    explicit TRecorder(TPlayEngine &engine) : Engine(engine)
    {
        QObject::connect(&engine, &TPlayEngine::StreamOpenEvent, &engine, [this] {
            Events << "open";
            // The length is read inside the open handler, so the tests see what Duration returns
            // at open time; it stays -1 if no open arrives.
            DurationAtOpen = Engine.Duration();
        });
        QObject::connect(&engine, &TPlayEngine::StreamCloseEvent, &engine, [this] { Events << "close"; });
        QObject::connect(&engine, &TPlayEngine::StreamErrorEvent, &engine,
                         [this](int code) { Events << QString("error %1").arg(code); });
        QObject::connect(&engine, &TPlayEngine::StreamPositionEvent, &engine, [this] {
            ++Positions;
            Seen << Engine.Position();
        });
    }
    bool Opened() const { return Events.contains("open"); }
    // Any event other than "open", whether close or error, counts as the end of the stream.
    bool Ended() const
    {
        return std::any_of(Events.begin(), Events.end(), [](const QString &e) { return e != "open"; });
    }
    QStringList Ends() const
    {
        QStringList ends = Events;
        ends.removeAll("open");
        return ends;
    }
    void Clear()
    {
        Events.clear();
        Seen.clear();
        Positions = 0;
    }

    TPlayEngine &Engine;
    QStringList Events;
    QList<double> Seen;
    int Positions = 0;
    int DurationAtOpen = -1;
};

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

struct TFormatCase {
    const char *Name;
    QString TTestMedia::*File;
};

class EngineFormats : public ::testing::TestWithParam<TFormatCase> {};

// The whole life of a stream for each container: the open event with the length known, position
// events that move forward, the end in real time on the null output, and nothing after the end.
TEST_P(EngineFormats, PlaysToTheEndInRealTime)
{
    // The member pointer in the case picks which file of a fresh TestMedia() this case plays.
    const QString file = TestMedia().*GetParam().File;
    TPlayEngine engine(Headless());
    TRecorder events(engine);
    QElapsedTimer clock;
    clock.start();
    engine.StreamOpen(file, sfAudio);
    EXPECT_TRUE(engine.StreamOpened());
    // Right after StreamOpen returns, no event may have been recorded yet.
    EXPECT_TRUE(events.Events.isEmpty()) << "notifications are queued, never raised inside a call";

    ASSERT_TRUE(WaitUntil([&] { return events.Ended(); }, 8000)) << events.Events.join(",").toStdString();
    EXPECT_EQ(events.Events, QStringList({"open", "close"}));
    EXPECT_EQ(events.DurationAtOpen, 2);
    // A 2 s file taking at least 1.5 s shows that the null output paces playback instead of
    // decoding as fast as it can.
    EXPECT_GE(clock.elapsed(), 1500) << "the null output plays in real time";
    EXPECT_GE(events.Positions, 3);
    EXPECT_TRUE(std::is_sorted(events.Seen.begin(), events.Seen.end()));
    ASSERT_FALSE(events.Seen.isEmpty());
    // Positions reach the second half of the two seconds; how close to the end the last one comes depends
    // on how busy the machine is (1.29 s was seen under a full build), the real time on the clock above.
    EXPECT_GE(events.Seen.last(), 1.0);
    // Once the close event has been seen, the engine no longer reports an open stream.
    EXPECT_FALSE(engine.StreamOpened());
}

INSTANTIATE_TEST_SUITE_P(Engine, EngineFormats,
                         ::testing::Values(TFormatCase{"Wav", &TTestMedia::Wav}, TFormatCase{"Mp3", &TTestMedia::Mp3},
                                           TFormatCase{"Flac", &TTestMedia::Flac}, TFormatCase{"Ogg", &TTestMedia::Ogg},
                                           TFormatCase{"CyrillicPath", &TTestMedia::Cyrillic}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(Engine, ReadsCyrillicTagsFromACyrillicPath)
{
    TPlayEngine engine(Headless());
    TRecorder events(engine);
    engine.StreamOpen(TestMedia().Cyrillic, sfAudio);
    // Tags can come in after the open event, so the wait also needs at least one metadata entry.
    ASSERT_TRUE(WaitUntil([&] { return events.Opened() && engine.MetadataCount() > 0; }, 5000));
    EXPECT_EQ(engine.MetadataValue("title"), CyrillicTitle);
    EXPECT_EQ(engine.MetadataValue("artist"), CyrillicArtist);
    bool found = false;
    // Checks the indexed walk over the metadata as well as the lookup by key.
    for (int i = 0; i < engine.MetadataCount(); ++i)
        found |= engine.MetadataKey(i) == "title" && engine.MetadataValue(i) == CyrillicTitle;
    EXPECT_TRUE(found);
    engine.StreamClose();
}

TEST(Engine, PauseStopsThePositionAndResumeGoesOn)
{
    TPlayEngine engine(Headless());
    TRecorder events(engine);
    engine.StreamOpen(TestMedia().LongWav, sfAudio);
    ASSERT_TRUE(WaitUntil([&] { return engine.Position() > 0.3; }, 5000));
    engine.SetPause(true);
    EXPECT_TRUE(engine.GetPause());
    const double paused = engine.Position();
    events.Clear();
    // Over 700 ms of pause, the position must not move forward by more than 0.3 s; the tolerance
    // allows for the last position reported before the pause took effect.
    EXPECT_FALSE(WaitUntil([&] { return engine.Position() > paused + 0.3; }, 700));
    engine.PauseToggle();
    EXPECT_FALSE(engine.GetPause());
    EXPECT_TRUE(WaitUntil([&] { return engine.Position() > paused + 0.3; }, 3000));
    // Pausing and resuming produce no close or error.
    EXPECT_TRUE(events.Ends().isEmpty());
    engine.StreamClose();
}

TEST(Engine, SeekJumpsAndANegativePositionMeansTheStart)
{
    TPlayEngine engine(Headless());
    TRecorder events(engine);
    engine.StreamOpen(TestMedia().LongWav, sfAudio);
    ASSERT_TRUE(WaitUntil([&] { return engine.Position() > 0.2; }, 5000));

    engine.Seek(4);
    // The engine's position events, not just its Position call, must show the jump to 4 s.
    EXPECT_TRUE(WaitUntil([&] { return !events.Seen.isEmpty() && events.Seen.last() >= 4; }, 3000));

    // libmpv counts a negative position from the end: -1 would land at 5 s and end the stream.
    events.Clear();
    engine.Seek(-1);
    ASSERT_TRUE(WaitUntil([&] { return !events.Seen.isEmpty() && events.Seen.last() < 1; }, 3000))
        << (events.Seen.isEmpty() ? -1 : events.Seen.last());
    EXPECT_TRUE(events.Ends().isEmpty());
    engine.StreamClose();
}

TEST(Engine, CloseWhilePlayingEndsSilently)
{
    TPlayEngine engine(Headless());
    TRecorder events(engine);
    engine.StreamOpen(TestMedia().LongWav, sfAudio);
    ASSERT_TRUE(WaitUntil([&] { return engine.Position() > 0.2; }, 5000));
    engine.StreamClose();
    EXPECT_FALSE(engine.StreamOpened());
    // Closing resets position, length and metadata at once, without waiting for any event.
    EXPECT_EQ(engine.Position(), 0);
    EXPECT_EQ(engine.Duration(), 0);
    EXPECT_EQ(engine.MetadataCount(), 0);
    events.Clear();
    // A late notification of the closed stream would make the player retry or skip.
    EXPECT_FALSE(WaitUntil([&] { return !events.Events.isEmpty() || events.Positions > 0; }, 500));

    engine.StreamClose(); // closing when nothing is open does nothing
    // The engine can still be used after a close, and the new stream gives the usual open then
    // close.
    engine.StreamOpen(TestMedia().Wav, sfAudio);
    EXPECT_TRUE(WaitUntil([&] { return events.Ended(); }, 6000));
    EXPECT_EQ(events.Events, QStringList({"open", "close"}));
}

TEST(Engine, SecondOpenReplacesTheFirstWithoutItsNotifications)
{
    TPlayEngine engine(Headless());
    TRecorder events(engine);
    engine.StreamOpen(TestMedia().LongWav, sfAudio);
    ASSERT_TRUE(WaitUntil([&] { return engine.Position() > 0.2; }, 5000));
    engine.SetPause(true);
    events.Clear();
    // The paused first stream is replaced; only the second stream's open and close may follow.
    engine.StreamOpen(TestMedia().Wav, sfAudio);
    ASSERT_TRUE(WaitUntil([&] { return events.Ended(); }, 6000));
    EXPECT_EQ(events.Events, QStringList({"open", "close"}));
    EXPECT_EQ(events.DurationAtOpen, 2) << "the length is the second stream's";
    EXPECT_FALSE(engine.GetPause()) << "a new stream starts playing even when the last one was paused";
}

// The first stream is still loading when the second is refused: only the refusal is reported.
TEST(Engine, RefusedOpenRightAfterAnotherGivesOnlyItsError)
{
    TPlayEngine engine(Headless());
    TRecorder events(engine);
    // The second call comes at once, while the first stream may still be loading.
    engine.StreamOpen(TestMedia().LongWav, sfAudio);
    engine.StreamOpen("fd://0", sfAudio);
    ASSERT_TRUE(WaitUntil([&] { return events.Ended(); }, 5000));
    // No close of the first stream and no positions may follow within 500 ms.
    EXPECT_FALSE(WaitUntil([&] { return events.Events.size() > 1 || events.Positions > 0; }, 500));
    EXPECT_EQ(events.Events, QStringList({"error 2"}));
}

TEST(Engine, VolumeIsTheEnginesOwnAndHoldsAcrossStreams)
{
    TPlayEngine engine(Headless());
    TRecorder events(engine);
    engine.SetVolume(30);
    engine.StreamOpen(TestMedia().Wav, sfAudio);
    ASSERT_TRUE(WaitUntil([&] { return events.Opened(); }, 5000));
    EXPECT_EQ(engine.Volume(), 30);
    // Because events are queued, Clear after the call still catches this stream's open event and
    // drops the first stream's events.
    engine.StreamOpen(TestMedia().Mp3, sfAudio);
    events.Clear();
    ASSERT_TRUE(WaitUntil([&] { return events.Opened(); }, 5000));
    EXPECT_EQ(engine.Volume(), 30);
    // The volume is clamped to 0..100: 150 reads back as 100 and -5 as 0.
    engine.SetVolume(150);
    EXPECT_EQ(engine.Volume(), 100);
    engine.SetVolume(-5);
    EXPECT_EQ(engine.Volume(), 0);
    engine.StreamClose();
}

struct TFailureCase {
    const char *Name;
    std::function<QString(TLoopbackServer &)> Address;
};

class EngineOpenFailures : public ::testing::TestWithParam<TFailureCase> {};

// A stream that cannot be opened ends in one error 2 and nothing else.
TEST_P(EngineOpenFailures, GiveOneOpenError)
{
    // Every request gets a 404 with a short HTML body; only the Http404 case uses the server, the
    // other cases ignore it.
    TLoopbackServer server([](const QByteArray &) {
        TLoopbackReply reply;
        reply.Head = "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 9";
        reply.Body = "not found";
        return reply;
    });
    TPlayEngine engine(Headless());
    TRecorder events(engine);
    engine.StreamOpen(GetParam().Address(server), sfAudio);
    // Even a failure that can be seen at once, such as an empty address, is reported only later,
    // through the queue.
    EXPECT_TRUE(events.Events.isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return events.Ended(); }, 8000));
    // Once the first end has arrived, nothing may follow it for 300 ms.
    EXPECT_FALSE(WaitUntil([&] { return events.Events.size() > 1; }, 300));
    EXPECT_EQ(events.Events, QStringList({"error 2"}));
    EXPECT_FALSE(engine.StreamOpened());
}

INSTANTIATE_TEST_SUITE_P(
    Engine, EngineOpenFailures,
    ::testing::Values(
        TFailureCase{"MissingFile", [](TLoopbackServer &) { return TestMedia().Folder + "missing.mp3"; }},
        TFailureCase{"Http404", [](TLoopbackServer &s) { return s.Url("/missing.mp3"); }},
        TFailureCase{"NotAudio", [](TLoopbackServer &) { return QString(TUNELARK_TEST_PROGRAM_DIR "/ffinfo"); }},
        TFailureCase{"EmptyAddress", [](TLoopbackServer &) { return QString(); }},
        TFailureCase{"CorePseudoProtocol", [](TLoopbackServer &) { return QString("fd://0"); }}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(Engine, HttpStreamThatBreaksOffGivesErrorOneAndKeepsItsPosition)
{
    const QByteArray wav = ReadFile(TestMedia().LongWav);
    TLoopbackServer server([&](const QByteArray &) {
        TLoopbackReply reply;
        // Content-Length gives the full size while the body stops early, so the client sees a
        // broken transfer and not a normal end.
        reply.Head = "HTTP/1.1 200 OK\r\nContent-Type: audio/wav\r\nContent-Length: " + QByteArray::number(wav.size());
        reply.Body = wav;
        reply.CutAfter = wav.size() / 5; // 1.2 s of 6
        return reply;
    });
    TPlayEngine engine(Headless());
    TRecorder events(engine);
    engine.StreamOpen(server.Url("/long.wav"), sfAudio);
    ASSERT_TRUE(WaitUntil([&] { return events.Ended(); }, 15000));
    EXPECT_EQ(events.Events, QStringList({"open", "error 1"}));
    // After the failure the last position is kept, somewhere between 0.3 s and 2 s of the 1.2 s
    // that were sent.
    EXPECT_GT(engine.Position(), 0.3);
    EXPECT_LT(engine.Position(), 2);
}

TEST(Engine, WholeHttpStreamEndsWithClose)
{
    const QByteArray mp3 = ReadFile(TestMedia().Mp3);
    TLoopbackServer server([&](const QByteArray &) {
        TLoopbackReply reply;
        // The full body with a matching Content-Length has to end in a normal close.
        reply.Head = "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: " + QByteArray::number(mp3.size());
        reply.Body = mp3;
        return reply;
    });
    TPlayEngine engine(Headless());
    TRecorder events(engine);
    engine.StreamOpen(server.Url("/tone.mp3"), sfAudio);
    ASSERT_TRUE(WaitUntil([&] { return events.Ended(); }, 8000));
    EXPECT_EQ(events.Events, QStringList({"open", "close"}));
}

// Station addresses are often playlists: the first entry is the stream, and when it ends the engine
// does not wander on to the next entry unseen.
TEST(Engine, PlaylistAddressPlaysItsFirstEntryOnly)
{
    const QByteArray mp3 = ReadFile(TestMedia().Mp3);
    // The handler needs the server's own port to write the playlist entries, so it reaches the
    // server through this pointer. The pointer is set before StreamOpen, and that call is what
    // causes the first request.
    TLoopbackServer *self = nullptr;
    TLoopbackServer server([&](const QByteArray &request) {
        TLoopbackReply reply;
        // The trailing space makes the match exact on the path in the request line.
        if (request.startsWith("GET /list.m3u ")) {
            reply.Head = "HTTP/1.1 200 OK\r\nContent-Type: audio/x-mpegurl";
            // The playlist holds two entries, and both are served as the same two-second MP3.
            reply.Body = (self->Url("/a.mp3") + "\n" + self->Url("/b.mp3") + "\n").toUtf8();
        } else {
            reply.Head = "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg";
            reply.Body = mp3;
        }
        reply.Head += "\r\nContent-Length: " + QByteArray::number(reply.Body.size());
        return reply;
    });
    self = &server;
    TPlayEngine engine(Headless());
    TRecorder events(engine);
    engine.StreamOpen(server.Url("/list.m3u"), sfAudio);
    ASSERT_TRUE(WaitUntil([&] { return events.Ended(); }, 8000)) << events.Events.join(",").toStdString();
    EXPECT_EQ(events.Events, QStringList({"open", "close"}));
    EXPECT_EQ(events.DurationAtOpen, 2);
    events.Clear();
    // For 800 ms after the first entry ends, no event or position may appear, which would happen
    // if the second entry started.
    EXPECT_FALSE(WaitUntil([&] { return !events.Events.isEmpty() || events.Positions > 0; }, 800));
    EXPECT_FALSE(engine.StreamOpened());
    int idle = 0;
    // libmpv writes the idle-active flag into an int; it is true only when nothing is loaded.
    mpv_get_property(engine.Handle(), "idle-active", MPV_FORMAT_FLAG, &idle);
    EXPECT_TRUE(idle) << "nothing plays behind the caller's back";
}

TEST(Engine, IcyRadioGivesStreamTitleAndHeaders)
{
    const QByteArray mp3 = ReadFile(TestMedia().Radio);
    const QString title = QStringLiteral("Кино - Группа крови");
    TLoopbackServer server([&](const QByteArray &request) {
        TLoopbackReply reply;
        reply.Head = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name: Test FM\r\nicy-br: 128";
        // The metadata interval is offered only when the request asks for it with an Icy-MetaData:
        // 1 header, matched in any case.
        if (request.toLower().contains("icy-metadata: 1")) {
            reply.Head += "\r\nicy-metaint: 8192";
            reply.IcyMetaInt = 8192;
        }
        reply.Body = mp3;
        // The title is sent as UTF-8 bytes, and the engine must return it as the same string.
        reply.IcyMetadata = "StreamTitle='" + title.toUtf8() + "';StreamUrl='';";
        return reply;
    });
    TPlayEngine engine(Headless());
    TRecorder events(engine);
    engine.StreamOpen(server.Url("/radio"), sfAudio);
    // The title arrives only with the first inline block after some audio, so the wait is on its
    // value and not just on the open event.
    ASSERT_TRUE(WaitUntil([&] { return events.Opened() && !engine.MetadataValue("StreamTitle").isEmpty(); }, 8000))
        << events.Events.join(",").toStdString();
    EXPECT_EQ(engine.MetadataValue("StreamTitle"), title);
    // The icy-name response header is also reported as a metadata entry.
    EXPECT_EQ(engine.MetadataValue("icy-name"), "Test FM");
    // No length check here: the test's station is a short file, and once the engine has read all of it
    // it may report a length. The player treats every station as live.
    EXPECT_TRUE(events.Ends().isEmpty());
    engine.StreamClose();
}

TEST(Engine, WithoutSoundDevicePlaysOnNullOutputAndLogsOnce)
{
    QTemporaryDir folder;
    // Log output goes to a temporary folder for this test, and the earlier log file is restored
    // afterwards if there was one.
    const QString log = folder.filePath("Tunelark.log");
    const QString before = LogFile();
    SetLogFile(log);
    TEngineConfig config;
    // The ALSA device named here does not exist, so the engine has to fall back to the null
    // output.
    config.AudioOutput = "alsa";
    config.AudioDevice = "alsa/tunelark-no-such-device";
    config.Video = TVideoRenderer::None;
    {
        // The engine lives in its own scope, so it is destroyed before the log is read.
        TPlayEngine engine(config);
        TRecorder events(engine);
        engine.StreamOpen(TestMedia().Wav, sfAudio);
        ASSERT_TRUE(WaitUntil([&] { return events.Opened(); }, 5000));
        EXPECT_TRUE(WaitUntil([&] { return engine.AudioOutputInUse() == "null"; }, 3000));
        // Clearing after the call still catches this stream's open, because events are queued.
        engine.StreamOpen(TestMedia().Ogg, sfAudio);
        events.Clear();
        ASSERT_TRUE(WaitUntil([&] { return events.Ended(); }, 6000));
        EXPECT_EQ(events.Events, QStringList({"open", "close"}));
    }
    if (!before.isEmpty())
        SetLogFile(before);
    // The missing device is written to the log once, even though two streams were opened.
    EXPECT_EQ(QString::fromUtf8(ReadFile(log)).count("No sound device"), 1);
}

} // namespace
