#pragma once

#include "views/player/PlayerControlLogic.h"

#include <QPointer>
#include <QWidget>

class TIconButton;
class TPlayerBar;
class TPlayerFrame;

// The compact player control of the window's header, 50 pixels high: previous, play or pause, next,
// shuffle; the title with the queue button; the times around the progress bar; mute and volume.
// It mirrors the player's display and forwards every click to the player. Its texts are drawn, not
// labels, so the position ticks of the player repaint a few pixels and never lay anything out.
class TPlayerControl : public QWidget {
    Q_OBJECT
public:
    explicit TPlayerControl(TPlayerFrame *player, QWidget *parent = nullptr);

    // Stores and draws the progress, 0..100.
    void TrackPositionDraw(int value);
    int TrackPosition() const { return FTrackPosition; }
    // Draws the volume bar and its picture for a value.
    void VolumeDraw(int value);
    // The queue button's picture: "playlist_close" while the panel or the full-screen queue is open.
    void SetPlaylistOpen(bool open);
    bool VolChange() const { return FVolChange; }

    QString TitleText() const { return FTitle; }
    QString TimePassedText() const { return FTimePassed; }
    QString TimeRemainText() const { return FTimeRemain; }
    TIconButton *PrevTrack() const { return FPrev; }
    TIconButton *PlayTrack() const { return FPlay; }
    TIconButton *PauseTrack() const { return FPause; }
    TIconButton *NextTrack() const { return FNext; }
    TIconButton *ShuffleButton() const { return FShuffle; }
    TIconButton *PlaylistOpen() const { return FPlaylistOpen; }
    TIconButton *VolMute() const { return FVolMute; }
    TPlayerBar *Navigate() const { return FNavigate; }
    TPlayerBar *Vol() const { return FVol; }
    const TPlayerControlLogic::TLayout &Layout() const { return FLayout; }

signals:
    void PlaylistOpenClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Refresh();
    void SetText(QString &field, const QString &value, const QRect &where);
    void SetVolumeFromBar(int x);

    QPointer<TPlayerFrame> FPlayer;
    TPlayerControlLogic::TLayout FLayout;
    TIconButton *FPrev = nullptr;
    TIconButton *FPlay = nullptr;
    TIconButton *FPause = nullptr;
    TIconButton *FNext = nullptr;
    TIconButton *FShuffle = nullptr;
    TIconButton *FPlaylistOpen = nullptr;
    TIconButton *FVolMute = nullptr;
    TPlayerBar *FNavigate = nullptr;
    TPlayerBar *FVol = nullptr;
    QString FTitle;
    QString FElidedTitle;
    QString FTimePassed;
    QString FTimeRemain;
    int FTrackPosition = 0;
    bool FVolChange = false;
};
