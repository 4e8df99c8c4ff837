#pragma once

#include <QObject>

// Where the player shows itself: the panel dropped down under the control, the full-screen window,
// and the full-screen window's queue. The widgets follow it; the remote control, the keys and the
// tests change it.
class TPlayerViewState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool PanelOpen() const { return FPanelOpen; }
    void SetPanelOpen(bool open);
    bool FullScreen() const { return FFullScreen; }
    // Leaving full screen brings the panel back.
    void SetFullScreen(bool on);
    // The queue beside the picture in full screen; closed with the full screen.
    bool QueueOpen() const { return FQueueOpen; }
    void SetQueueOpen(bool open);

    // The control's queue button: in full screen the queue beside the picture, otherwise the panel.
    void PlaylistOpenClick();
    // Escape: leaves full screen, else closes the panel. False when there was nothing to close.
    bool Escape();

signals:
    void PanelOpenChanged(bool open);
    void FullScreenChanged(bool on);
    void QueueOpenChanged(bool open);

private:
    bool FPanelOpen = false;
    bool FFullScreen = false;
    bool FQueueOpen = false;
};
