#pragma once

#include "player/PlayerFrame.h"
#include "player/TrackItem.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QMenu;

class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;



// The player's panel: cover or video, the player menu (playlists, favourite, artist, video, HD, share),
// the now-playing line, times, progress, transport buttons, volume, and the queue or a playlist. It
// only shows the player's state and forwards clicks to it; the failure dialog it shows presses the
// player's buttons.
class TPlayerPanel : public QWidget {
    Q_OBJECT
public:
    explicit TPlayerPanel(TPlayerFrame *player, QWidget *parent = nullptr);
    ~TPlayerPanel() override;

    TPlayerFrame *Player() const { return FPlayer; }
    // The queue rows shown (tests).
    int RowCount() const;
    QString PlayingNowText() const;
    bool PlayButtonVisible() const;
    QMessageBox *TrackRetryBox() const { return FRetryBox; }
    // Shows a playlist's rows instead of the queue; 0 goes back to the queue.
    void ShowPlaylist(int playlistID);
    int ShownPlaylist() const { return FShownPlaylist; }

signals:
    void GoToArtist(const QString &mbid, int artistID, const QString &name);

private:
    void RefreshDisplay();
    void RebuildQueue();
    void RebuildPlaylistsMenu();
    void ShowTrackRetry(const QString &text);
    void ShowShareMenu();
    void DeletePlaylist();
    void FillRows(const QList<TTrackItem *> &items);

    QPointer<TPlayerFrame> FPlayer;
    QStackedWidget *FPicture = nullptr;
    QLabel *FCover = nullptr;
    QLabel *FPlayingNow = nullptr;
    QLabel *FTimeRemain = nullptr;
    QProgressBar *FNavigate = nullptr;
    QPushButton *FPrev = nullptr;
    QPushButton *FPlay = nullptr;
    QPushButton *FPause = nullptr;
    QPushButton *FNext = nullptr;
    QToolButton *FShuffle = nullptr;
    QToolButton *FMute = nullptr;
    QSlider *FVolume = nullptr;
    QToolButton *FPlaylistsButton = nullptr;
    QMenu *FPlaylistsMenu = nullptr;
    QToolButton *FFavourite = nullptr;
    QToolButton *FArtist = nullptr;
    QToolButton *FVideo = nullptr;
    QToolButton *FHD = nullptr;
    QToolButton *FShare = nullptr;
    QWidget *FPlaylistBar = nullptr;
    QLineEdit *FPlaylistName = nullptr;
    QPushButton *FPlaylistDelete = nullptr;
    QScrollArea *FQueueArea = nullptr;
    QWidget *FQueue = nullptr;
    QVBoxLayout *FQueueLayout = nullptr;
    QObject *FPlaylistRows = nullptr; // owns the rows of a shown playlist
    int FShownPlaylist = 0;
    QPointer<QMessageBox> FRetryBox;
};
