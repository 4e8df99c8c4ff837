// The compact control, the drop-down panel and the full screen over a player on the real engine.
#include "PlayerViewsTestSupport.h"

#include "desktop/ScreenSaverInhibitor.h"
#include "desktop/PrivateSessionBus.h"
#include "remote/RemotePlayer.h"
#include "views/player/CoverView.h"
#include "views/player/FullScreen.h"
#include "views/common/IconButton.h"
#include "views/player/PlayerBar.h"
#include "views/player/PlayerControl.h"
#include "views/player/PlayerPanel.h"
#include "views/player/PlayerPanelLogic.h"
#include "views/player/PlayerViewState.h"
#include "views/player/ThinScrollBar.h"
#include "views/player/TrackRow.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// Used only in a failure message, to show the queue's scroll range when the thin bar never
// appears.
int scroll_max(TPlayerPanel *panel)
{
    return panel->QueueArea()->verticalScrollBar()->maximum();
}

// A point at x on the widget's vertical middle, for clicks on the bars.
QPoint Middle(const QWidget *widget, int x)
{
    return QPoint(x, widget->height() / 2);
}

TEST_F(TPlayerViewsTest, TheControlMirrorsThePlayer)
{
    // Before anything is loaded, the title is the application's name and the times are
    // placeholders.
    EXPECT_EQ(Control()->TitleText(), "Tunelark");
    EXPECT_EQ(Control()->TimePassedText(), "--:--");
    Load({FileRow(TestMedia().Cyrillic), FileRow(LongTone())}, 1);
    ASSERT_TRUE(WaitStatus(tsPlay));
    // Row 1 starts first; switching to entry 0 is then awaited until both the playing index and
    // the status show it.
    Player->PlayEntry(0);
    ASSERT_TRUE(WaitUntil([&] { return Player->PlayingTrackIndex() == 0 && Player->CurrentTrackStatus() == tsPlay; }, 5000));
    EXPECT_EQ(Control()->TitleText(), CyrillicArtist + " - " + CyrillicTitle);
    EXPECT_TRUE(Control()->PlayTrack()->isHidden());
    EXPECT_FALSE(Control()->PauseTrack()->isHidden());
    // One second passed and one remaining put both the control's position and the bar at 50 per
    // cent.
    ASSERT_TRUE(WaitUntil([&] { return Control()->TimePassedText() == "00:01"; }, 5000));
    EXPECT_EQ(Control()->TimeRemainText(), "-00:01");
    EXPECT_EQ(Control()->TrackPosition(), 50);
    EXPECT_EQ(Control()->Navigate()->Percent(), 50);
    // Pause swaps the buttons at once; no wait is needed.
    Player->Pause();
    EXPECT_FALSE(Control()->PlayTrack()->isHidden());
    EXPECT_TRUE(Control()->PauseTrack()->isHidden());
}

TEST_F(TPlayerViewsTest, TheControlsBarsAndButtonsDriveThePlayer)
{
    TPlayerBar *vol = Control()->Vol();
    // The width is fixed at 96 so that a click at 48 is the 50 per cent of VolumeAt(48, 96).
    ASSERT_EQ(vol->width(), 96);
    QTest::mouseClick(vol, Qt::LeftButton, {}, Middle(vol, 48));
    EXPECT_EQ(Player->Volume(), 50);
    EXPECT_EQ(Control()->VolMute()->IconName(), "vol2");
    // A drag held past the end is the top.
    QTest::mousePress(vol, Qt::LeftButton, {}, Middle(vol, 10));
    // VolChange is true for as long as the button is held on the bar.
    EXPECT_TRUE(Control()->VolChange());
    // The move is sent straight to the bar, at x 400, far past its 96 pixels, with the left button
    // held.
    QMouseEvent move(QEvent::MouseMove, QPointF(400, 8), vol->mapToGlobal(QPointF(400, 8)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(vol, &move);
    EXPECT_EQ(Player->Volume(), 100);
    QTest::mouseRelease(vol, Qt::LeftButton, {}, Middle(vol, 30));
    EXPECT_FALSE(Control()->VolChange());
    // The release point sets the final volume: 30 * 100 / 96 = 31.25, which becomes 31, in vol1's
    // range.
    EXPECT_EQ(Player->Volume(), 31);
    EXPECT_EQ(Control()->VolMute()->IconName(), "vol1");

    // Mute drops the volume to 0 and the bar follows. The second click restores 31, so the volume
    // before muting is kept.
    QTest::mouseClick(Control()->VolMute(), Qt::LeftButton);
    EXPECT_EQ(Player->Volume(), 0);
    EXPECT_EQ(vol->Percent(), 0);
    EXPECT_EQ(Control()->VolMute()->IconName(), "vol0");
    QTest::mouseClick(Control()->VolMute(), Qt::LeftButton);
    EXPECT_EQ(Player->Volume(), 31);

    QTest::mouseClick(Control()->ShuffleButton(), Qt::LeftButton);
    EXPECT_TRUE(Player->Shuffle());
    EXPECT_EQ(Control()->ShuffleButton()->IconName(), "shuffle_on");

    Load({FileRow(LongTone())}, 0);
    ASSERT_TRUE(WaitStatus(tsPlay));
    TPlayerBar *navigate = Control()->Navigate();
    QTest::mouseClick(navigate, Qt::LeftButton, {}, Middle(navigate, navigate->width() / 2));
    // A click at the bar's middle seeks to half of the tone's length, counted in whole seconds.
    EXPECT_EQ(Player->TrackPosition(), 6);
}

TEST_F(TPlayerViewsTest, ThePanelDropsDownUnderTheControlAndAlwaysComesBack)
{
    TIconButton *queueButton = Control()->PlaylistOpen();
    EXPECT_EQ(queueButton->IconName(), "playlist_open");
    QTest::mouseClick(queueButton, Qt::LeftButton);
    ASSERT_TRUE(Panel()->isVisible());
    EXPECT_EQ(queueButton->IconName(), "playlist_close");
    // The panel is PanelWidth(970) = 370 wide, centred in Content, starting 50 pixels down and
    // reaching Content's bottom.
    EXPECT_EQ(Panel()->geometry(), QRect((Content->width() - 370) / 2, 50, 370, Content->height() - 50));

    // Escape is sent to the main window; the fixture made it the active window so that its keys
    // act.
    QTest::keyClick(Window.get(), Qt::Key_Escape);
    EXPECT_FALSE(Panel()->isVisible());
    EXPECT_EQ(queueButton->IconName(), "playlist_open");
    QTest::mouseClick(queueButton, Qt::LeftButton);
    EXPECT_TRUE(Panel()->isVisible()) << "a closed panel opens again";
    QTest::mouseClick(queueButton, Qt::LeftButton);
    EXPECT_FALSE(Panel()->isVisible());

    // A click beside it, on the section beneath, closes it.
    QTest::mouseClick(queueButton, Qt::LeftButton);
    QTest::mouseClick(Section, Qt::LeftButton, {}, QPoint(5, 300));
    EXPECT_FALSE(Panel()->isVisible());
    // The click outside the panel clears the view state as well as hiding the widget, so the two
    // stay in step.
    EXPECT_FALSE(State()->PanelOpen());

    // A wider window: a wider panel, still centred.
    Window->resize(1300, 800);
    State()->SetPanelOpen(true);
    // At 1300 the panel is PanelWidth(1300) = 470 wide.
    EXPECT_EQ(Panel()->geometry(), QRect((Content->width() - 470) / 2, 50, 470, Content->height() - 50));
}

TEST_F(TPlayerViewsTest, ThePanelsPartsFollowItsWidth)
{
    State()->SetPanelOpen(true);
    Window->resize(1100, 700); // a 418-pixel panel
    ASSERT_EQ(Panel()->width(), 418);
    // The area's height is 418 * 9 / 16 = 235.125, truncated to 235, plus the area's bar.
    EXPECT_EQ(Panel()->Area()->height(), 235 + TPlayerPanel::AreaBarHeight);
    const QList<int> lefts = TPlayerPanelLogic::MenuIconLefts(418, 5);
    const QList<TIconButton *> icons = Panel()->MenuIcons();
    for (int i = 0; i < icons.size(); ++i)
        EXPECT_EQ(icons[i]->x(), lefts[i]);

    QList<TTrackItem *> rows;
    // Thirty rows are more than the queue can show, so it has to scroll.
    for (int i = 0; i < 30; ++i)
        rows << Row(QString("Песня %1").arg(i), "Группа");
    Load(rows);
    // Lets posted events run before the rows are counted and measured.
    QApplication::processEvents();
    const QList<TTrackRow *> shown = Panel()->findChildren<TTrackRow *>();
    ASSERT_EQ(shown.size(), 30);
    EXPECT_EQ(shown.first()->width(), Panel()->QueueArea()->viewport()->width() - 60);
    // The queue's own scroll bar stays hidden; the thin bar stands in for it and shows up later,
    // hence the wait.
    EXPECT_FALSE(Panel()->QueueArea()->verticalScrollBar()->isVisible());
    TThinScrollBar *thin = Panel()->QueueScrollBar();
    ASSERT_TRUE(WaitUntil([&] { return thin->isVisible(); }, 2000)) << scroll_max(Panel());
    EXPECT_EQ(thin->width(), 6);
    EXPECT_EQ(thin->geometry().right(), Panel()->QueueArea()->geometry().right());

    // The wheel moves by whole rows; the thin bar follows, and scrolls when dragged.
    QScrollBar *scroll = Panel()->QueueArea()->verticalScrollBar();
    // An angle delta of -240 is two wheel notches downward. From 0 it lands on the edge of the
    // second 40-pixel row, 80.
    QWheelEvent wheel(QPointF(50, 50), Panel()->QueueArea()->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -240),
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Panel()->QueueArea()->viewport(), &wheel);
    EXPECT_EQ(scroll->value(), 80);
    EXPECT_GT(thin->Handle().top(), 0);
    // Pressing on the handle's centre and dragging to the bar's bottom scrolls to the maximum.
    QTest::mousePress(thin, Qt::LeftButton, {}, thin->Handle().center());
    QMouseEvent drag(QEvent::MouseMove, QPointF(3, thin->height()), thin->mapToGlobal(QPointF(3, thin->height())), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(thin, &drag);
    QTest::mouseRelease(thin, Qt::LeftButton, {}, QPoint(3, thin->height()));
    EXPECT_EQ(scroll->value(), scroll->maximum());

    // Fewer rows than room: no bar.
    Load({rows[0], rows[1]});
    // With two rows everything fits, and the thin bar hides.
    EXPECT_TRUE(WaitUntil([&] { return !thin->isVisible(); }, 2000));
}

TEST_F(TPlayerViewsTest, TheCoverFillsTheAreaBlurred)
{
    const QString cover = Library.Folder() + "/cover.png";
    // A 300 x 300 picture in one flat colour, saved into the library's folder.
    QImage picture(300, 300, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    picture.save(cover);
    Load({FileRow(LongTone())}, 0);
    ASSERT_TRUE(WaitStatus(tsPlay));
    EXPECT_FALSE(Panel()->CoverView()->Picture().isNull()) << "the blank cover while nothing better is known";
    Player->SetCover(cover);
    EXPECT_EQ(Panel()->CoverView()->Picture().size(), QSize(300, 300));
    // 73 is 130 * 9 / 16 = 73.125, truncated. Blurring a one-colour picture leaves its centre,
    // (65, 36), at that colour.
    EXPECT_EQ(Panel()->CoverView()->Background().size(), QSize(130, 73));
    EXPECT_EQ(Panel()->CoverView()->Background().pixelColor(65, 36), QColor(200, 40, 40));
}

// The engine's position ticks several times a second: they repaint, never lay anything out.
TEST_F(TPlayerViewsTest, PositionTicksLayNothingOut)
{
    // The panel is opened so that its widgets are shown while the ticks arrive.
    State()->SetPanelOpen(true);
    Load({FileRow(LongTone())}, 0);
    ASSERT_TRUE(WaitStatus(tsPlay));
    ASSERT_TRUE(WaitUntil([&] { return Player->TrackPosition() >= 1; }, 5000));
    // Layout requests left over from loading are handled before the counter is installed, so they
    // do not count.
    QApplication::processEvents();

    // An application-wide filter that counts layout requests for widgets in the test window. The
    // names are collected only for the failure message. It returns false, so every event is still
    // delivered.
    struct TLayoutCounter : QObject {
        QWidget *Root;
        int Count = 0;
        QStringList Where;
        explicit TLayoutCounter(QWidget *root) : Root(root) {}
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // window() == Root leaves out the layout requests of any other top-level window.
            if (event->type() == QEvent::LayoutRequest && watched->isWidgetType()
                && static_cast<QWidget *>(watched)->window() == Root) {
                ++Count;
                Where << watched->objectName() + "/" + watched->metaObject()->className();
            }
            return false;
        }
    } counter(Window.get());
    qApp->installEventFilter(&counter);
    const QString before = Control()->TimePassedText();
    // From second 1 to second 3 at least two ticks arrive. The changed time text proves they
    // reached the widgets.
    ASSERT_TRUE(WaitUntil([&] { return Player->TrackPosition() >= 3; }, 10000));
    EXPECT_NE(Control()->TimePassedText(), before);
    // The filter is removed before the count is checked and before counter goes out of scope.
    qApp->removeEventFilter(&counter);
    EXPECT_EQ(counter.Count, 0) << counter.Where.join(", ").toStdString();
}

TEST_F(TPlayerViewsTest, FullScreenBorrowsThePictureTheControlAndTheQueue)
{
    Load({FileRow(LongVideo()), FileRow(LongTone())});
    Player->SetShowVideo(true);
    Player->TrackPlay(Player->Track(0));
    ASSERT_TRUE(WaitStatus(tsPlay));
    State()->SetPanelOpen(true);
    // The panel's width is recorded to compare against the queue panel in full screen.
    const int queueWidth = Panel()->width();
    // The queue widget found by its object name is the one that moves between windows.
    QWidget *queue = Panel()->findChild<QWidget *>("Queue");
    ASSERT_TRUE(queue);

    QTest::mouseClick(Panel()->FullScreenButton(), Qt::LeftButton);
    ASSERT_TRUE(State()->FullScreen());
    TfFullScreen *full = Host->FullScreen();
    ASSERT_TRUE(full);
    EXPECT_TRUE(full->isVisible());
    EXPECT_FALSE(Window->isVisible());
    // The full-screen window is titled with the playing file's name while the main window hides.
    EXPECT_EQ(full->windowTitle(), "long-video.mkv");
    EXPECT_EQ(Control()->parentWidget(), full->Header());
    EXPECT_EQ(queue->parentWidget(), full->QueuePanel());
    // The video widget moves into the full-screen window and fills it.
    EXPECT_EQ(Player->FFPlay()->parentWidget(), full);
    EXPECT_EQ(Player->FFPlay()->geometry(), full->rect());
    EXPECT_EQ(full->QueuePanel()->width(), queueWidth);
    EXPECT_FALSE(full->QueuePanel()->isVisible());
    EXPECT_TRUE(full->TimerActive());
    // The queue panel starts hidden, and the timer polls every 3000 ms.
    EXPECT_EQ(full->TimerInterval(), 3000);

    // The queue button opens the queue beside the picture.
    State()->PlaylistOpenClick();
    EXPECT_TRUE(full->QueuePanel()->isVisible());
    EXPECT_EQ(Control()->PlaylistOpen()->IconName(), "playlist_close");
    // A mouse at rest away from header and queue: all of it goes, the cursor too.
    const QPoint still = full->mapToGlobal(QPoint(20, full->height() - 20));
    // Two ticks at one point make sure at least one of them sees the mouse unmoved, whatever
    // position the state started from.
    full->TimerTick(still);
    full->TimerTick(still);
    EXPECT_FALSE(full->HeaderShown());
    EXPECT_FALSE(full->CursorShown());
    EXPECT_FALSE(Player->FFPlay()->ShowCursor());
    EXPECT_FALSE(State()->QueueOpen());
    // Hiding also closes the queue and drops polling to 100 ms.
    EXPECT_EQ(full->TimerInterval(), 100);
    // A 5-pixel move is enough to show the header and the cursor again.
    full->TimerTick(still + QPoint(5, 0));
    EXPECT_TRUE(full->HeaderShown());
    EXPECT_TRUE(full->CursorShown());

    // Escape brings everything back and leaves the panel open.
    ASSERT_TRUE(QTest::qWaitForWindowActive(full));
    // The key reaches full only once it is the active window, which the wait above ensures.
    QTest::keyClick(full, Qt::Key_Escape);
    EXPECT_FALSE(State()->FullScreen());
    EXPECT_TRUE(Window->isVisible());
    EXPECT_EQ(Control()->parentWidget(), Host->Header());
    EXPECT_EQ(queue->parentWidget(), Panel());
    // The video returns to the panel's area, not to wherever it was before the panel.
    EXPECT_EQ(Player->FFPlay()->parentWidget(), Panel()->Area());
    EXPECT_TRUE(Panel()->isVisible());
    EXPECT_TRUE(Player->FFPlay()->isVisible()) << "the picture shows in the panel again";
    EXPECT_TRUE(Player->FFPlay()->ShowCursor());
    // The full-screen window is deleted later, so its release is awaited.
    EXPECT_TRUE(WaitUntil([&] { return !Host->FullScreen(); }, 2000)) << "the window is freed";
    EXPECT_EQ(Player->CurrentTrackStatus(), tsPlay) << "playing went on";
}

TEST_F(TPlayerViewsTest, SpacePlaysAndPausesInBothWindows)
{
    Load({FileRow(LongTone())}, 0);
    ASSERT_TRUE(WaitStatus(tsPlay));
    QTest::keyClick(Window.get(), Qt::Key_Space);
    EXPECT_EQ(Player->CurrentTrackStatus(), tsPause);
    QTest::keyClick(Window.get(), Qt::Key_Space);
    EXPECT_EQ(Player->CurrentTrackStatus(), tsPlay);
    // After switching, the same Space key is sent to the full-screen window once it is active.
    State()->SetFullScreen(true);
    ASSERT_TRUE(QTest::qWaitForWindowActive(Host->FullScreen()));
    QTest::keyClick(Host->FullScreen(), Qt::Key_Space);
    EXPECT_EQ(Player->CurrentTrackStatus(), tsPause);
}

// Full screen keeps the screen saver away while a picture plays, on a session bus that offers it.
class TSessionScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // Calls made on the fake service, in the order they arrived.
    QStringList Calls;

public slots:
    // The returned cookie, 7, is what the test later expects to see passed to UnInhibit.
    uint Inhibit(const QString &, const QString &)
    {
        Calls << "Inhibit";
        return 7;
    }
    void UnInhibit(uint cookie) { Calls << "UnInhibit " + QString::number(cookie); }
};

// Registers the fake screen saver under the inhibitor's own path and service on a private session
// bus. The inhibitor uses a second connection to the same bus, so its calls travel over the bus.
class FullScreenPowerTest : public TPlayerViewsTest {
protected:
    FullScreenPowerTest()
    {
        ADD_FAILURE_IF_NOT(Session.registerObject(TScreenSaverInhibitor::Path, &Saver, QDBusConnection::ExportAllSlots));
        ADD_FAILURE_IF_NOT(Session.registerService(TScreenSaverInhibitor::Service));
        Host->SetScreenSaverInhibitor(&Inhibitor);
    }
    ~FullScreenPowerTest() override
    {
        // Full screen ends while the fake is still on the bus.
        State()->SetFullScreen(false);
        Session.unregisterService(TScreenSaverInhibitor::Service);
        Session.unregisterObject(TScreenSaverInhibitor::Path);
    }
    // Records a non-fatal failure and lets construction go on.
    static void ADD_FAILURE_IF_NOT(bool ok) { EXPECT_TRUE(ok); }

    QDBusConnection Session = TPrivateSessionBus::Instance().Connect("desktop-session");
    TSessionScreenSaver Saver;
    TScreenSaverInhibitor Inhibitor{TPrivateSessionBus::Instance().Connect("tunelark")};
};

TEST_F(FullScreenPowerTest, APictureInFullScreenKeepsTheScreenOn)
{
    Load({FileRow(LongVideo())});
    Player->SetShowVideo(true);
    Player->TrackPlay(Player->Track(0));
    ASSERT_TRUE(WaitStatus(tsPlay));
    // Playing video alone does not want the screen kept on.
    EXPECT_FALSE(Inhibitor.Wanted()) << "not before full screen";
    State()->SetFullScreen(true);
    ASSERT_TRUE(WaitUntil([&] { return Inhibitor.Inhibited(); }, 10000));
    Player->Pause();
    // Pausing releases with the cookie that Inhibit returned.
    EXPECT_TRUE(WaitUntil([&] { return Saver.Calls == QStringList({"Inhibit", "UnInhibit 7"}); }, 10000)) << Saver.Calls.join(", ").toStdString();
    Player->Play();
    ASSERT_TRUE(WaitUntil([&] { return Inhibitor.Inhibited(); }, 10000));
    State()->SetFullScreen(false);
    // Leaving full screen clears Inhibited at once, but the bus delivers the second UnInhibit
    // later, hence the wait for four calls.
    EXPECT_FALSE(Inhibitor.Inhibited());
    EXPECT_TRUE(WaitUntil([&] { return Saver.Calls.size() == 4; }, 10000)) << Saver.Calls.join(", ").toStdString();
}

TEST_F(FullScreenPowerTest, SoundAloneLetsTheScreenSaverBe)
{
    Load({FileRow(LongTone())}, 0);
    ASSERT_TRUE(WaitStatus(tsPlay));
    State()->SetFullScreen(true);
    // The check is forced now instead of waiting for the timer. The 500 ms wait is expected to
    // time out with no calls.
    Host->FullScreen()->PowerTick();
    EXPECT_FALSE(WaitUntil([&] { return !Saver.Calls.isEmpty(); }, 500));
    EXPECT_FALSE(Inhibitor.Wanted());
}


TEST_F(TPlayerViewsTest, PlayingARowKeepsThePanelOpen)
{
    Load({FileRow(LongTone()), FileRow(TestMedia().Wav)}, 0);
    ASSERT_TRUE(WaitStatus(tsPlay));
    QTest::mouseClick(Control()->PlaylistOpen(), Qt::LeftButton);
    ASSERT_TRUE(Panel()->isVisible());
    QApplication::processEvents();
    const QList<TTrackRow *> rows = Panel()->findChildren<TTrackRow *>();
    ASSERT_EQ(rows.size(), 2);
    // A click on the second row plays it. After events run, the panel must still be open.
    QTest::mouseClick(rows[1], Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return Player->PlayingTrackIndex() == 1; }, 5000));
    QApplication::processEvents();
    EXPECT_TRUE(Panel()->isVisible());
}


// "/set_video_toggle" of the remote control: the picture on, in full screen; and back.
TEST_F(TPlayerViewsTest, TheRemoteVideoToggleEntersAndLeavesFullScreen)
{
    TRemotePlayer remote(Player.get());
    // The host follows the remote: the first VideoToggle turns the picture on and enters full
    // screen, and the second turns both off while playing goes on.
    Host->ConnectRemote(&remote);
    Load({FileRow(LongVideo())}, 0);
    ASSERT_TRUE(WaitStatus(tsPlay));
    ASSERT_TRUE(remote.VideoToggle());
    EXPECT_TRUE(Player->ShowVideo());
    EXPECT_TRUE(State()->FullScreen());
    ASSERT_TRUE(Host->FullScreen());
    EXPECT_TRUE(Host->FullScreen()->isVisible());
    ASSERT_TRUE(remote.VideoToggle());
    EXPECT_FALSE(Player->ShowVideo());
    EXPECT_FALSE(State()->FullScreen());
    EXPECT_TRUE(Window->isVisible());
    EXPECT_EQ(Player->CurrentTrackStatus(), tsPlay);
}

} // namespace

#include "PlayerWidgetsTest.moc"
