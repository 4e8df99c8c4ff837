// The main window's player on a real X server (run under xvfb-run by the test_player_views_xvfb entry): what a
// user sees at 970 x 700 and at 1920 x 1080, kept as screenshots beside the test program.
#include "PlayerViewsTestSupport.h"

#include "app/MainWindow.h"
#include "playback/FFPlay.h"
#include "views/player/FullScreen.h"
#include "views/common/IconButton.h"
#include "views/player/PlayerControl.h"
#include "views/player/PlayerHost.h"
#include "views/player/PlayerPanel.h"
#include "views/player/PlayerViewState.h"
#include "views/player/TrackRow.h"

#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTest>

namespace {

// Two minutes of a tone tagged in Cyrillic, a cover for it, and a minute of moving picture: enough
// for a slow machine to reach the last shot while they still play.
struct TScreenMedia {
    QString Song;
    QString Cover;
    QString Video;
};

const TScreenMedia &ScreenMedia()
{
    static QTemporaryDir folder;
    static const TScreenMedia media = [] {
        TScreenMedia m;
        m.Song = folder.filePath("song.mp3");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=120", "-c:a", "libmp3lame",
                                "-b:a", "64k", "-id3v2_version", "3", "-metadata", "title=" + CyrillicTitle, "-metadata",
                                "artist=" + CyrillicArtist, m.Song});
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
            ADD_FAILURE() << "ffmpeg could not make the song";
        m.Video = folder.filePath("video.mkv");
        QProcess video;
        video.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=320x180:d=60:r=10", "-f", "lavfi", "-i",
                               "sine=frequency=330:duration=60:sample_rate=8000", "-c:v", "mpeg4", "-c:a", "libvorbis",
                               "-shortest", m.Video});
        if (!video.waitForFinished(60000) || video.exitCode() != 0)
            ADD_FAILURE() << "ffmpeg could not make the video";
        m.Cover = folder.filePath("cover.png");
        QImage cover(500, 500, QImage::Format_RGB32);
        QPainter painter(&cover);
        QLinearGradient gradient(0, 0, 500, 500);
        gradient.setColorAt(0, QColor(0xE0, 0x60, 0x20));
        gradient.setColorAt(1, QColor(0x30, 0x20, 0x80));
        painter.fillRect(cover.rect(), gradient);
        painter.setPen(QPen(Qt::white, 12));
        painter.drawEllipse(QPoint(250, 250), 150, 150);
        painter.end();
        cover.save(m.Cover);
        return m;
    }();
    return media;
}

class OnScreenTest : public TPlayerTest, public ::testing::WithParamInterface<QSize> {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs an X server (the test_player_views_xvfb entry)";
        QDir().mkpath(TUNELARK_TEST_ARTEFACTS);
    }
    // The screen where the window is, as the user sees it (the picture drawn by OpenGL included).
    QImage Shot(QWidget *window, const QString &name)
    {
        QApplication::processEvents();
        QTest::qWait(300);
        const QRect frame = window->frameGeometry();
        const QImage image = window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
        const QString size = QString("%1x%2").arg(GetParam().width()).arg(GetParam().height());
        EXPECT_TRUE(image.save(QString(TUNELARK_TEST_ARTEFACTS "/%1-%2.png").arg(name, size)));
        return image;
    }
    // Many colours in a part of a shot: a picture, not a black or empty area.
    static int Colours(const QImage &shot, const QRect &part)
    {
        QSet<QRgb> seen;
        for (int y = part.top(); y <= part.bottom(); y += 4)
            for (int x = part.left(); x <= part.right(); x += 4)
                seen.insert(shot.pixel(x, y));
        return int(seen.size());
    }
};

TEST_P(OnScreenTest, ControlPanelCoverVideoAndFullScreen)
{
    TfMain window(Db);
    TPlayerHost *host = window.PlayerHost();
    // The window's own player, on the real engine with sound to nowhere and pictures through OpenGL.
    TPlayerFrame *player = window.Player();
    player->SetVolume(80);
    window.setMinimumSize(0, 0);
    window.resize(GetParam());
    window.move(0, 0);
    window.ShowAsStored();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();

    player->SendFiles({ScreenMedia().Song, ScreenMedia().Video});
    ASSERT_TRUE(WaitUntil([&] { return player->CurrentTrackStatus() == tsPlay; }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return player->TrackPosition() >= 2; }, 10000));
    player->SetCover(ScreenMedia().Cover);
    TPlayerControl *control = host->Control();
    EXPECT_EQ(control->TitleText(), CyrillicArtist + " - " + CyrillicTitle);
    EXPECT_EQ(control->geometry().top(), 0);
    Shot(&window, "control");

    QTest::mouseClick(control->PlaylistOpen(), Qt::LeftButton);
    TPlayerPanel *panel = host->Panel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->mapTo(&window, QPoint(0, 0)).y(), control->height());
    const QImage withCover = Shot(&window, "panel-cover");
    const QRect area(panel->mapTo(&window, panel->Area()->geometry().topLeft()), panel->Area()->size());
    EXPECT_GT(Colours(withCover, area.adjusted(10, 10, -10, -40)), 50) << "the cover over its blurred copy";

    // The second row, then the picture on.
    const QList<TTrackRow *> rows = panel->findChildren<TTrackRow *>();
    ASSERT_EQ(rows.size(), 2);
    QTest::mouseClick(rows[1], Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return player->PlayingTrackIndex() == 1 && player->CurrentTrackStatus() == tsPlay; }, 10000));
    QTest::mouseClick(panel->VideoButton(), Qt::LeftButton);
    ASSERT_TRUE(player->Display().PictureShown);
    EXPECT_TRUE(panel->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return player->FFPlay()->Engine()->VideoSelected(); }, 5000));
    QTest::qWait(1000);
    const QImage withVideo = Shot(&window, "panel-video");
    const QRect picture(area.topLeft(), QSize(area.width(), area.height() - TPlayerPanel::AreaBarHeight));
    EXPECT_GT(Colours(withVideo, picture.adjusted(4, 4, -4, -4)), 20) << "the video's frames are drawn";

    QTest::mouseClick(panel->FullScreenButton(), Qt::LeftButton);
    TfFullScreen *full = host->FullScreen();
    ASSERT_TRUE(full);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(full));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(full->geometry(), window.screen()->geometry());
    // The mouse moves: header and queue show. (The window's own timer looks at the real mouse too.)
    for (const QPoint &step : {QPoint(300, 300), QPoint(400, 400)}) {
        QCursor::setPos(full->mapToGlobal(step));
        full->TimerTick();
    }
    EXPECT_TRUE(full->HeaderShown());
    host->State()->PlaylistOpenClick();
    QTest::qWait(1000);
    const QImage fullShot = Shot(full, "fullscreen");
    EXPECT_GT(Colours(fullShot, QRect(50, 100, 400, 300)), 20) << "the video fills the screen";
    // The mouse rests: only the picture is left.
    full->TimerTick();
    EXPECT_FALSE(full->HeaderShown());
    EXPECT_FALSE(full->QueuePanel()->isVisible());
    Shot(full, "fullscreen-still");

    ASSERT_TRUE(QTest::qWaitForWindowActive(full));
    QTest::keyClick(full, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(panel->isVisible());
    QTest::qWait(1000);
    const QImage back = Shot(&window, "back-from-fullscreen");
    EXPECT_GT(Colours(back, picture.adjusted(4, 4, -4, -4)), 20) << "the picture plays on in the panel";
}

INSTANTIATE_TEST_SUITE_P(Sizes, OnScreenTest, ::testing::Values(QSize(970, 700), QSize(1920, 1080)),
                         [](const auto &info) { return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height()); });

} // namespace
