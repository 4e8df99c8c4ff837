/*
 * Hosts the player inside the main window and moves it into and out of full screen. A shared
 * TPlayerViewState carries the panel, queue and full-screen flags; every button, shortcut and
 * remote call changes that state, and the host reacts to its signals. The panel opens centred
 * below the header over a dim overlay and closes on a dim press, on focus or a click elsewhere in
 * the same window, or on going to an artist. Entering full screen lends the picture, the control
 * and the queue to a TfFullScreen and hides the main window; leaving shows the main window, takes
 * everything back and deletes the full-screen window later.
 */
#include "views/player/PlayerHost.h"

#include "desktop/ScreenSaverInhibitor.h"
#include "player/PlayerFrame.h"
#include "remote/RemotePlayer.h"
#include "views/common/DimOverlay.h"
#include "views/player/FullScreen.h"
#include "views/player/PlayerControl.h"
#include "views/player/PlayerPanel.h"
#include "views/player/PlayerPanelLogic.h"
#include "views/player/PlayerShortcuts.h"
#include "views/player/PlayerViewState.h"

#include <QApplication>
#include <QDBusConnection>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>

// The window is the QObject parent, so the host lives as long as the window.
TPlayerHost::TPlayerHost(TPlayerFrame *player, QWidget *window, QWidget *content)
    : QObject(window), FPlayer(player), FWindow(window), FContent(content)
{
    FState = new TPlayerViewState(this);
    FHeader = new QWidget(content);
    FHeader->setObjectName(QStringLiteral("PlayerHeader"));
    FHeader->setFixedHeight(TPlayerControlLogic::Height);
    // The control's own dark, under whatever the window puts beside it.
    FHeader->setAutoFillBackground(true);
    QPalette dark = FHeader->palette();
    dark.setColor(QPalette::Window, QColor(0x1D, 0x1D, 0x1D));
    FHeader->setPalette(dark);
    FHeaderLayout = new QHBoxLayout(FHeader);
    FHeaderLayout->setContentsMargins(0, 0, 0, 0);
    FHeaderLayout->setSpacing(0);
    FControl = new TPlayerControl(player, FHeader);
    FHeaderLayout->addWidget(FControl);

    FDim = new TDimOverlay(content);
    FDim->setObjectName(QStringLiteral("PlayerDim"));
    connect(FDim, &TDimOverlay::Pressed, FState, [this] { FState->SetPanelOpen(false); });
    FPanel = new TPlayerPanel(player, content);
    FPanel->hide();
    // The content's resizes are watched so an open panel can be placed again.
    content->installEventFilter(this);

    connect(FControl, &TPlayerControl::PlaylistOpenClicked, FState, &TPlayerViewState::PlaylistOpenClick);
    connect(FPanel, &TPlayerPanel::FullScreenClicked, FState, [this] { FState->SetFullScreen(true); });
    connect(FPanel, &TPlayerPanel::GoToArtist, FState, [this] { FState->SetPanelOpen(false); });
    connect(FState, &TPlayerViewState::PanelOpenChanged, this, &TPlayerHost::ShowPanel);
    connect(FState, &TPlayerViewState::FullScreenChanged, this, [this](bool on) {
        if (on)
            EnterFullScreen();
        else
            LeaveFullScreen();
    });
    // The queue flag drives both the full-screen queue panel and the control's queue icon.
    connect(FState, &TPlayerViewState::QueueOpenChanged, this, [this](bool open) {
        if (FFullScreen)
            FFullScreen->ShowQueue(open);
        FControl->SetPlaylistOpen(open);
    });
    // Leaving the panel for another part of the window closes it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // Focus moving to another widget in the same window closes the panel; focus moving into
        // another window, or any change during full screen, does not.
        if (FState->PanelOpen() && !FState->FullScreen() && now && now->window() == FPanel->window() && !Inside(now))
            FState->SetPanelOpen(false);
    });
    FShortcuts = new TPlayerShortcuts(window, player, FState);
}

TPlayerHost::~TPlayerHost()
{
    if (FWatchingClicks)
        qApp->removeEventFilter(this);
    // The picture belongs to the player, which may outlive this host.
    if (FFullScreen && FPlayer && FPlayer->FFPlay() && FFullScreen->isAncestorOf(FPlayer->FFPlay()))
        FPlayer->FFPlay()->setParent(nullptr);
    // Deleting through the QPointer does nothing if the window is already gone.
    delete FFullScreen.data();
}

void TPlayerHost::ConnectRemote(TRemotePlayer *remote)
{
    // The remote callbacks hold only a guarded pointer, so after the state is destroyed they
    // report no full screen and do nothing.
    QPointer<TPlayerViewState> state = FState;
    remote->FullScreenNow = [state] { return state && state->FullScreen(); };
    remote->EnterFullScreen = [state] {
        if (state)
            state->SetFullScreen(true);
    };
    remote->CloseFullScreen = [state] {
        if (state)
            state->SetFullScreen(false);
    };
}

void TPlayerHost::SetEscapeFirst(std::function<bool()> closeFirst)
{
    FShortcuts->BeforeEscape = std::move(closeFirst);
}

void TPlayerHost::SetScreenSaverInhibitor(TScreenSaverInhibitor *inhibitor)
{
    FInhibitor = inhibitor;
}

bool TPlayerHost::Inside(const QWidget *widget) const
{
    // Walks up the parent chain, so any descendant of the panel or the header counts as inside.
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (w == FPanel || w == FHeader)
            return true;
    return false;
}

bool TPlayerHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FContent && event->type() == QEvent::Resize && FPanel->isVisible())
        PlacePanel();
    // A click elsewhere in the window closes the open panel (the click still does its own work).
    if (FWatchingClicks && event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        // A press no one takes travels up to the window: only the widget under the mouse counts.
        const auto *press = static_cast<QMouseEvent *>(event);
        // An unhandled press reaches the filter once for each parent it travels through; matching
        // timestamp and position let only the first one count.
        if (press->timestamp() == FLastPress.first && press->globalPosition() == FLastPress.second)
            return false;
        FLastPress = {press->timestamp(), press->globalPosition()};
        auto *widget = static_cast<QWidget *>(watched);
        if (FState->PanelOpen() && widget->window() == FPanel->window() && !Inside(widget))
            FState->SetPanelOpen(false);
    }
    return QObject::eventFilter(watched, event);
}

void TPlayerHost::PlacePanel()
{
    if (!FContent)
        return;
    const int width = TPlayerPanelLogic::PanelWidth(FWindow ? FWindow->width() : FContent->width());
    // The panel starts below the header while the header is still in the content, and at the top
    // otherwise.
    const int top = FHeader->parentWidget() == FContent ? FHeader->geometry().bottom() + 1 : 0;
    // The panel is centred horizontally and reaches the content's bottom edge.
    FPanel->setGeometry((FContent->width() - width) / 2, top, width, FContent->height() - top);
    if (!FDim->isHidden())
        FDim->setGeometry(0, top, FContent->width(), FContent->height() - top);
}

void TPlayerHost::ShowPanel(bool open)
{
    FControl->SetPlaylistOpen(open);
    if (open) {
        // The dim is shown before placing so PlacePanel sizes it too, then stacked under the
        // raised panel.
        FDim->show();
        PlacePanel();
        FPanel->show();
        FPanel->raise();
        FDim->stackUnder(FPanel);
        FPanel->ScrollToCurrent();
        FPanel->setFocus();
        if (!FWatchingClicks) {
            // The application-wide filter is installed only while the panel is open, so clicks are
            // not inspected the rest of the time.
            qApp->installEventFilter(this);
            FWatchingClicks = true;
        }
        return;
    }
    FPanel->hide();
    FDim->hide();
    if (FWatchingClicks) {
        qApp->removeEventFilter(this);
        FWatchingClicks = false;
    }
    // Focus is moved back only when the window is active, so a window in the background is not
    // pulled forward.
    if (FContent && FPanel->window()->isActiveWindow())
        FContent->setFocus();
}

void TPlayerHost::EnterFullScreen()
{
    if (FFullScreen)
        return;
    // The inhibitor is made on the session bus the first time it is needed, unless one was set
    // earlier.
    if (!FInhibitor)
        FInhibitor = new TScreenSaverInhibitor(QDBusConnection::sessionBus(), this);
    FPanel->hide();
    FDim->hide();
    FFullScreen = new TfFullScreen(FPlayer, FState, FInhibitor);
    // The player's shortcuts are installed in the full-screen window as well.
    new TPlayerShortcuts(FFullScreen, FPlayer, FState);
    // The queue keeps the panel's current width in full screen.
    FFullScreen->Open(FPanel->ReleaseVideo(), FControl, FPanel->ReleaseQueue(), FPanel->width(), FWindow);
    FControl->SetPlaylistOpen(false);
    if (FWindow)
        FWindow->hide();
}

void TPlayerHost::LeaveFullScreen()
{
    if (!FFullScreen)
        return;
    // The main window first: the program is never without a window.
    if (FWindow)
        FWindow->show();
    // Adding the control back to the header layout reparents it to the header.
    FHeaderLayout->addWidget(FControl);
    FControl->show();
    FPanel->ReclaimVideo();
    FPanel->ReclaimQueue();
    TfFullScreen *window = FFullScreen;
    // The pointer is cleared before Finish, so a new EnterFullScreen cannot find the closing
    // window.
    FFullScreen = nullptr;
    window->Finish();
    window->hide();
    // Deletion is deferred because the request may come from the close button's click inside this
    // very window.
    window->deleteLater();
    if (FWindow)
        FWindow->activateWindow();
}
