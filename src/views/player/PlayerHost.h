#pragma once

#include "views/player/FullScreen.h"

#include <QObject>
#include <QPair>
#include <QPointF>
#include <QPointer>
#include <functional>

class QHBoxLayout;
class QWidget;
class TPlayerControl;
class TPlayerFrame;
class TPlayerPanel;
class TDimOverlay;
class TPlayerShortcuts;
class TPlayerViewState;
class TRemotePlayer;
class TScreenSaverInhibitor;

// The player's widgets in the main window: the compact control in a header the window puts at its
// top, the panel that drops down under it over the content, and the full-screen window that borrows
// the picture, the control and the queue. It follows the view state; the window's keys are set up
// here too.
class TPlayerHost : public QObject {
    Q_OBJECT
public:
    // window: the main window, hidden while full screen shows; content: where the panel drops down
    // (the header is expected at its top).
    TPlayerHost(TPlayerFrame *player, QWidget *window, QWidget *content);
    ~TPlayerHost() override;

    QWidget *Header() const { return FHeader; }
    TPlayerControl *Control() const { return FControl; }
    TPlayerPanel *Panel() const { return FPanel; }
    TPlayerViewState *State() const { return FState; }
    TfFullScreen *FullScreen() const { return FFullScreen; }
    // The remote control's video toggle enters and leaves this full screen.
    void ConnectRemote(TRemotePlayer *remote);
    // The inhibitor the full screen uses; without one, one on the session bus is made when needed.
    void SetScreenSaverInhibitor(TScreenSaverInhibitor *inhibitor);
    // The header's row: the window puts its own buttons before the control.
    QHBoxLayout *HeaderLayout() const { return FHeaderLayout; }
    // What the window's Escape closes before the player's panel or full screen.
    void SetEscapeFirst(std::function<bool()> closeFirst);
    // The darkening under the open panel, over the content but the header.
    TDimOverlay *Dim() const { return FDim; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void PlacePanel();
    void ShowPanel(bool open);
    void EnterFullScreen();
    void LeaveFullScreen();
    bool Inside(const QWidget *widget) const;

    QPointer<TPlayerFrame> FPlayer;
    QPointer<QWidget> FWindow;
    QPointer<QWidget> FContent;
    TPlayerViewState *FState = nullptr;
    QWidget *FHeader = nullptr;
    QHBoxLayout *FHeaderLayout = nullptr;
    TPlayerControl *FControl = nullptr;
    TPlayerPanel *FPanel = nullptr;
    TDimOverlay *FDim = nullptr;
    TPlayerShortcuts *FShortcuts = nullptr;
    QPointer<TfFullScreen> FFullScreen;
    QPointer<TScreenSaverInhibitor> FInhibitor;
    bool FWatchingClicks = false;
    QPair<quint64, QPointF> FLastPress;
};
