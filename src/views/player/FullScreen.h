#pragma once

#include "views/player/FullScreenState.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QPushButton;
class TPlayerFrame;
class TPlayerViewState;
class TScreenSaverInhibitor;

// The full-screen video window: borderless over the whole screen, the picture behind everything,
// a header (the player control and "Закрыть") and the queue at the right that show while the mouse
// moves, the cursor hidden with them, and the screen saver kept away while a picture plays. It
// borrows the picture, the control and the queue from the main window, which takes them back.
class TfFullScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int HeaderHeight = 50;

    TfFullScreen(TPlayerFrame *player, TPlayerViewState *state, TScreenSaverInhibitor *inhibitor, QWidget *parent = nullptr);
    ~TfFullScreen() override;

    // Takes the parts in and shows the window over the whole screen of the given window.
    void Open(QWidget *video, QWidget *control, QWidget *queue, int queueWidth, QWidget *screenOf);
    // Before the borrowed parts go back: the timers stop, the cursor shows, the screen saver is free.
    void Finish();
    // The queue panel beside the picture.
    void ShowQueue(bool show);

    // Timer1: looks at the mouse (public for the tests, which move no real mouse).
    void TimerTick();
    void TimerTick(const QPoint &mouse);
    // The power timer: asks again for the screen to stay on while a picture plays.
    void PowerTick();

    QWidget *Header() const { return FHeader; }
    QWidget *QueuePanel() const { return FPanel1; }
    bool HeaderShown() const;
    bool CursorShown() const { return FCursorShown; }
    int TimerInterval() const { return FTimer1.interval(); }
    bool TimerActive() const { return FTimer1.isActive(); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void Arrange();
    void SetCursorShown(bool show);
    void UpdatePower();

    QPointer<TPlayerFrame> FPlayer;
    QPointer<TPlayerViewState> FState;
    QPointer<TScreenSaverInhibitor> FInhibitor;
    QWidget *FHeader = nullptr;
    QPushButton *FClose = nullptr;
    QWidget *FPanel1 = nullptr;
    QPointer<QWidget> FVideo;
    QPointer<QWidget> FControl;
    QPointer<QWidget> FQueue;
    int FQueueWidth = 0;
    QTimer FTimer1;
    QTimer FPowerOff;
    TFullScreenState FLogic;
    bool FCursorShown = true;
    bool FKeepOn = false;
};
