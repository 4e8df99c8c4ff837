/*
 * Tests the TFFPlay panel on top of its playback engine, with sound sent to the null output. A
 * file-local TPanelEvents hooks the panel's open, close, error and position signals and records
 * each event text together with the sender, so the tests can check both order and origin. The
 * first test plays a short WAV file and then a missing file. The parameterised test opens a video
 * under each renderer and each set of stream flags, grabs the picture and checks the colour at its
 * centre.
 */
#include "TestMedia.h"

#include "playback/FFPlay.h"
#include "playback/VideoGLView.h"

#include <gtest/gtest.h>

namespace {

// Builds the engine config for one video renderer with the null audio output, so no sound device
// is needed.
TEngineConfig Config(TVideoRenderer video)
{
    TEngineConfig config;
    config.AudioOutput = "null";
    config.Video = video;
    return config;
}

struct TPanelEvents {
    explicit TPanelEvents(TFFPlay &panel)
    {
        // Each handler records the signal's sender argument, which the test later compares against
        // the panel.
        QObject::connect(&panel, &TFFPlay::OnStreamOpen, &panel, [this](TFFPlay *s) { Record("open", s); });
        QObject::connect(&panel, &TFFPlay::OnStreamClose, &panel, [this](TFFPlay *s) { Record("close", s); });
        QObject::connect(&panel, &TFFPlay::OnStreamError, &panel,
                         [this](TFFPlay *s, int code) { Record(QString("error %1").arg(code), s); });
        // Positions are read back from the panel when the signal arrives, not taken from the
        // signal, so they show what StreamPosition returns at that moment.
        QObject::connect(&panel, &TFFPlay::OnStreamPosition, &panel, [this, &panel](TFFPlay *s) {
            Senders << s;
            Positions << panel.StreamPosition();
        });
    }
    void Record(const QString &what, TFFPlay *sender)
    {
        Events << what;
        Senders << sender;
    }
    QStringList Events;
    QList<TFFPlay *> Senders;
    QList<int> Positions;
};

TEST(FFPlay, TurnsEngineNotificationsIntoPanelEvents)
{
    TFFPlay panel(nullptr, Config(TVideoRenderer::None));
    // A new panel with no parent starts at 320x240 on a black background.
    EXPECT_EQ(panel.size(), QSize(320, 240));
    EXPECT_EQ(panel.palette().color(QPalette::Window), QColor(Qt::black));
    TPanelEvents events(panel);

    // The volume is set before anything is open; the check after the open event shows that it
    // carried over to the engine.
    panel.SetVolume(40);
    panel.StreamOpen(TestMedia().Wav, sfAudio);
    ASSERT_TRUE(WaitUntil([&] { return events.Events.contains("open"); }, 5000));
    EXPECT_EQ(panel.StreamDuration(), 2);
    EXPECT_EQ(panel.Engine()->Volume(), 40);
    // The second event is the end of the two-second file, since the first was the open.
    ASSERT_TRUE(WaitUntil([&] { return events.Events.size() > 1; }, 5000));
    EXPECT_EQ(events.Events, QStringList({"open", "close"}));
    EXPECT_TRUE(std::all_of(events.Senders.begin(), events.Senders.end(), [&](TFFPlay *s) { return s == &panel; }));
    // StreamPosition yields ints, so a two-second stream can only report 0, 1 or 2.
    EXPECT_TRUE(events.Positions.contains(1)) << "positions are whole seconds";
    EXPECT_TRUE(std::all_of(events.Positions.begin(), events.Positions.end(), [](int p) { return p >= 0 && p <= 2; }));

    // Only Events is cleared, so Senders and Positions keep the first stream's entries; the checks
    // on them are already done.
    events.Events.clear();
    panel.StreamOpen(TestMedia().Folder + "missing.wav", sfAudio);
    ASSERT_TRUE(WaitUntil([&] { return !events.Events.isEmpty(); }, 5000));
    EXPECT_EQ(events.Events, QStringList({"error 2"}));
    panel.StreamClose();
}

struct TVideoCase {
    const char *Name;
    TVideoRenderer Renderer;
    int Flags;
    bool Red;
};

class FFPlayVideo : public ::testing::TestWithParam<TVideoCase> {};

// Without a GPU the picture still reaches the panel; sound-only flags keep it black.
TEST_P(FFPlayVideo, ShowsThePictureOnlyWhenAsked)
{
    // The OpenGL cases need a working GL context and are skipped when TVideoGLView reports none.
    if (GetParam().Renderer == TVideoRenderer::OpenGL && !TVideoGLView::Available())
        GTEST_SKIP() << "no OpenGL on this display (run under Xvfb with QT_QPA_PLATFORM=xcb)";
    TFFPlay panel(nullptr, Config(GetParam().Renderer));
    // With the OpenGL renderer the view exists only once the panel is shown.
    if (GetParam().Renderer == TVideoRenderer::OpenGL)
        EXPECT_EQ(panel.VideoView(), nullptr) << "an OpenGL view would compose its whole window through OpenGL";
    panel.show();
    ASSERT_NE(panel.VideoView(), nullptr);
    TPanelEvents events(panel);
    panel.StreamOpen(TestMedia().Video, GetParam().Flags);
    // Waiting past 0.6 s gives the first frames time to reach the view before the grab.
    ASSERT_TRUE(WaitUntil([&] { return panel.Engine()->Position() > 0.6; }, 6000));
    const QImage picture = panel.VideoView()->grab().toImage();
    const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    // Red cases expect a strongly red centre; the others only check that red stays low, which a
    // black picture meets.
    if (GetParam().Red) {
        EXPECT_GT(centre.red(), 200) << centre.name().toStdString();
        EXPECT_LT(centre.green(), 60) << centre.name().toStdString();
    } else {
        EXPECT_LT(centre.red(), 30) << centre.name().toStdString();
    }
    panel.StreamClose();
}

// The last argument turns each case's Name into the test name, e.g.
// FFPlay/FFPlayVideo.ShowsThePictureOnlyWhenAsked/OpenGL.
INSTANTIATE_TEST_SUITE_P(FFPlay, FFPlayVideo,
                         ::testing::Values(TVideoCase{"Software", TVideoRenderer::Software, sfVideo, true},
                                           TVideoCase{"SoftwareAudioOnly", TVideoRenderer::Software, sfAudio, false},
                                           TVideoCase{"SoftwareDownload", TVideoRenderer::Software, sfDownload, false},
                                           TVideoCase{"OpenGL", TVideoRenderer::OpenGL, sfVideo, true},
                                           TVideoCase{"OpenGLAudioOnly", TVideoRenderer::OpenGL, sfAudio, false}),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace
