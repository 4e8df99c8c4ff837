#pragma once

#include "playback/PlayEngine.h"

#include <QWidget>

// The panel that hosts the picture and drives the engine: the player's only way to the engine.
// Its four events carry the panel as the sender. A black 320 x 240 panel when created.
class TFFPlay : public QWidget {
    Q_OBJECT
public:
    explicit TFFPlay(QWidget *parent = nullptr, const TEngineConfig &config = {});
    ~TFFPlay() override;

    // Ends the open stream first; flags as TStreamFlags.
    void StreamOpen(const QString &stream, int params);
    void StreamClose();
    void StreamPauseToggle();
    bool StreamPause() const;
    void SetStreamPause(bool pause);
    // Whole seconds; 0 or less: no known length.
    int StreamDuration() const;
    // Whole seconds, rounded.
    int StreamPosition() const;
    void SetStreamPosition(int seconds);

    // The picture of the open stream on or off, in place; whether it has one at all.
    void SetStreamVideo(bool on);
    bool StreamHasVideo() const;

    int Volume() const { return FVolume; }
    void SetVolume(int volume);
    bool ShowCursor() const { return FShowCursor; }
    void SetShowCursor(bool show);

    // For the metadata reads of the player.
    TPlayEngine *Engine() const { return FEngine; }
    // The widget the picture is drawn into: none when the engine runs without pictures, and an OpenGL
    // one only from the panel's first showing on.
    QWidget *VideoView() const { return FVideoView; }

signals:
    void OnStreamOpen(TFFPlay *sender);
    void OnStreamClose(TFFPlay *sender);
    void OnStreamPosition(TFFPlay *sender);
    void OnStreamError(TFFPlay *sender, int errorCode);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void SetVideoView(QWidget *view);

    TPlayEngine *FEngine = nullptr;
    QWidget *FVideoView = nullptr;
    int FVolume = 100;
    bool FShowCursor = true;
};
