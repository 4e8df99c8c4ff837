/*
 * Runs the borderless full-screen player window: it borrows the picture, the control and the
 * queue, stacks the picture under a header and a right-hand queue panel, and hides them again
 * after the mouse rests. Timer1 samples the cursor and hands each sample to a TFullScreenState,
 * whose verdict sets the header, the queue, the cursor and the next interval. A second timer and
 * the player's status signals decide through KeepScreenOn whether the screen saver inhibitor is
 * wanted. Finish must run before the borrowed widgets go back: it stops both timers, frees the
 * inhibitor, shows the cursor and cuts the player's signals.
 */
#include "views/player/FullScreen.h"

#include "desktop/ScreenSaverInhibitor.h"
#include "playback/FFPlay.h"
#include "player/PlayerFrame.h"
#include "views/player/PlayerViewState.h"

#include <QCursor>
#include <QPushButton>
#include <QScreen>

// FLogic starts from the current cursor position, so the first tick counts a still mouse as not
// moved and hides the header.
TfFullScreen::TfFullScreen(TPlayerFrame *player, TPlayerViewState *state, TScreenSaverInhibitor *inhibitor, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), FPlayer(player), FState(state), FInhibitor(inhibitor),
      FLogic(QCursor::pos())
{
    setObjectName(QStringLiteral("FullScreen"));
    // Closing this window is never closing the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    // The window fills with black wherever the picture does not cover it.
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    FHeader = new QWidget(this);
    FHeader->setObjectName(QStringLiteral("Header"));
    FHeader->setAutoFillBackground(true);
    QPalette header = FHeader->palette();
    header.setColor(QPalette::Window, QColor(0x1D, 0x1D, 0x1D));
    FHeader->setPalette(header);
    FClose = new QPushButton(QStringLiteral("Закрыть"), FHeader);
    FClose->setFlat(true);
    FClose->setCursor(Qt::PointingHandCursor);
    FClose->setFocusPolicy(Qt::NoFocus);
    FClose->setStyleSheet(QStringLiteral("QPushButton { color: #e6e6e6; border: none; padding: 6px 12px; }"
                                         "QPushButton:hover { color: white; background: #333333; }"));
    // The button only asks the shared view state; the host reacts to that state and tears the
    // window down.
    connect(FClose, &QPushButton::clicked, this, [this] {
        if (FState)
            FState->SetFullScreen(false);
    });

    FPanel1 = new QWidget(this);
    FPanel1->setObjectName(QStringLiteral("Panel1"));
    FPanel1->hide();

    // The first look comes after the full shown interval, so the header stays for three seconds
    // after opening.
    FTimer1.setInterval(TFullScreenState::ShownInterval);
    connect(&FTimer1, &QTimer::timeout, this, qOverload<>(&TfFullScreen::TimerTick));
    FPowerOff.setInterval(TFullScreenState::PowerInterval);
    connect(&FPowerOff, &QTimer::timeout, this, &TfFullScreen::PowerTick);
    if (player) {
        connect(player, &TPlayerFrame::TrackStatusBroadcast, this, &TfFullScreen::UpdatePower);
        connect(player, &TPlayerFrame::DisplayChanged, this, &TfFullScreen::UpdatePower);
        // A stream that opens while the header is away keeps the cursor away too.
        connect(player->FFPlay(), &TFFPlay::OnStreamOpen, this, [this] {
            if (!HeaderShown())
                SetCursorShown(false);
        });
    }
}

TfFullScreen::~TfFullScreen()
{
    // Finish is safe to repeat: it stops the timers, releases the inhibitor only if it was held,
    // and the cursor call returns early when nothing changes.
    Finish();
}

void TfFullScreen::Finish()
{
    FTimer1.stop();
    FPowerOff.stop();
    // Only a request this window made is withdrawn, so a closed window that never kept the screen
    // on leaves the inhibitor alone.
    if (FInhibitor && FKeepOn)
        FInhibitor->SetWanted(false);
    FKeepOn = false;
    SetCursorShown(true);
    if (FPlayer) {
        // No player signal may reach this window once the borrowed parts are back in the main
        // window.
        disconnect(FPlayer, nullptr, this, nullptr);
        disconnect(FPlayer->FFPlay(), nullptr, this, nullptr);
    }
}

void TfFullScreen::Open(QWidget *video, QWidget *control, QWidget *queue, int queueWidth, QWidget *screenOf)
{
    if (FPlayer)
        setWindowTitle(FPlayer->Display().ControlTitle);
    FVideo = video;
    FControl = control;
    FQueue = queue;
    FQueueWidth = queueWidth;
    if (video) {
        // lower() puts the picture below the header and the queue panel, which Arrange raises
        // again.
        video->setParent(this);
        video->lower();
        video->show();
    }
    if (control) {
        control->setParent(FHeader);
        control->show();
    }
    if (queue) {
        queue->setParent(FPanel1);
        queue->show();
    }
    // The window takes the whole geometry of the screen that holds the given window before it goes
    // full screen, so it opens on that screen.
    if (screenOf && screenOf->screen())
        setGeometry(screenOf->screen()->geometry());
    Arrange();
    showFullScreen();
    raise();
    activateWindow();
    FTimer1.start();
    FPowerOff.start();
    // Sets the inhibitor at once for a picture that is already playing, instead of waiting for the
    // next status signal.
    UpdatePower();
}

void TfFullScreen::ShowQueue(bool show)
{
    FPanel1->setVisible(show);
    if (show)
        FPanel1->raise();
}

bool TfFullScreen::HeaderShown() const
{
    // isHidden reflects the last explicit hide, so the answer holds even while the window itself
    // is not yet visible.
    return !FHeader->isHidden();
}

void TfFullScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Arrange();
}

void TfFullScreen::Arrange()
{
    // Each borrowed widget is placed only while it is still parented here; once the main window
    // takes it back, Arrange leaves it alone.
    if (FVideo && FVideo->parentWidget() == this)
        FVideo->setGeometry(rect());
    FHeader->setGeometry(0, 0, width(), HeaderHeight);
    const int close = 110;
    // The close button keeps 110 pixels at the right and the control gets the rest: at 1920 pixels
    // wide the button starts at 1810 and the control is 1810 wide.
    FClose->setGeometry(width() - close, 0, close, HeaderHeight);
    if (FControl && FControl->parentWidget() == FHeader)
        FControl->setGeometry(0, 0, width() - close, HeaderHeight);
    // The queue hangs from the header's bottom edge at the right: at 1920×1080 with a queue width
    // of 400 it lies at (1520, 50), 400×1030.
    FPanel1->setGeometry(width() - FQueueWidth, HeaderHeight, FQueueWidth, height() - HeaderHeight);
    if (FQueue && FQueue->parentWidget() == FPanel1)
        FQueue->setGeometry(FPanel1->rect());
    FHeader->raise();
    FPanel1->raise();
}

void TfFullScreen::TimerTick()
{
    TimerTick(QCursor::pos());
}

void TfFullScreen::TimerTick(const QPoint &mouse)
{
    const QPoint local = mapFromGlobal(mouse);
    // A part counts only while it is visible, so a cursor resting where the hidden header would be
    // does not bring it back.
    const bool overHeader = HeaderShown() && FHeader->geometry().contains(local);
    const bool overQueue = !FPanel1->isHidden() && FPanel1->geometry().contains(local);
    const TFullScreenState::TTick tick = FLogic.Tick(mouse, overHeader, overQueue);
    FHeader->setVisible(tick.HeaderShown);
    // A closing queue goes through the view state, which then hides the panel through ShowQueue.
    if (tick.CloseQueue && FState)
        FState->SetQueueOpen(false);
    FTimer1.setInterval(tick.Interval);
    SetCursorShown(tick.CursorShown);
}

void TfFullScreen::SetCursorShown(bool show)
{
    // Repeated ticks with the same verdict cost nothing here and make no repeated calls into the
    // player.
    if (show == FCursorShown)
        return;
    FCursorShown = show;
    // The picture widget is told as well as this window.
    if (FPlayer && FPlayer->FFPlay())
        FPlayer->FFPlay()->SetShowCursor(show);
    if (show)
        unsetCursor();
    else
        setCursor(Qt::BlankCursor);
}

void TfFullScreen::UpdatePower()
{
    const bool keepOn = FPlayer && TFullScreenState::KeepScreenOn(*FPlayer);
    // The inhibitor hears only about changes of the keep-on state.
    if (keepOn == FKeepOn)
        return;
    FKeepOn = keepOn;
    if (FInhibitor)
        FInhibitor->SetWanted(keepOn);
}

void TfFullScreen::PowerTick()
{
    // A session whose screen saver came late, or refused once, is asked again.
    if (FKeepOn && FInhibitor && !FInhibitor->Inhibited())
        FInhibitor->SetWanted(true);
}
