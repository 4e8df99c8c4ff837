#pragma once

#include "player/PlayerFrame.h"
#include "player/TrackItem.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TCoverView;
class TIconButton;
class TPlayerBar;
class TThinScrollBar;

// The player's panel that drops down under the compact control: the player menu (playlists,
// favourite, artist, video, share) spread over its top, the cover or the video picture in a 16:9
// area with the now-playing line, the time, the HD and full-screen buttons beneath, the progress
// strip, and the queue (or a playlist) with a thin scroll bar of its own. It shows the player's state
// and forwards clicks; the failure dialog it shows presses the player's buttons. Its parts are placed
// by hand on resize: a position tick changes two fixed-size labels and the strip, nothing more.
class TPlayerPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int MenuBarHeight = 40;
    static constexpr int AreaBarHeight = 25;

    explicit TPlayerPanel(TPlayerFrame *player, QWidget *parent = nullptr);
    ~TPlayerPanel() override;

    TPlayerFrame *Player() const { return FPlayer; }
    // The queue rows shown (tests).
    int RowCount() const;
    QString PlayingNowText() const;
    QString TimeRemainText() const;
    QMessageBox *TrackRetryBox() const { return FRetryBox; }
    // Shows a playlist's rows instead of the queue; 0 goes back to the queue.
    void ShowPlaylist(int playlistID);
    int ShownPlaylist() const { return FShownPlaylist; }
    // Brings the current entry's row into view.
    void ScrollToCurrent();

    // The stream player panel and the queue leave for the full-screen window and come back.
    QWidget *ReleaseVideo();
    void ReclaimVideo();
    QWidget *ReleaseQueue();
    void ReclaimQueue();

    // Whether the window's front view is the artist card of this artist ("artist_on"); unset: never.
    std::function<bool(int artistID, const QString &artistMBID)> ArtistShown;
    // The window's front view changed: the artist button asks ArtistShown again.
    void FrontViewChanged();

    // For tests and the window.
    TCoverView *CoverView() const { return FCover; }
    TPlayerBar *Navigate() const { return FNavigate; }
    QWidget *Area() const { return FArea; }
    QScrollArea *QueueArea() const { return FQueueArea; }
    TThinScrollBar *QueueScrollBar() const { return FThinBar; }
    QList<TIconButton *> MenuIcons() const;
    TIconButton *VideoButton() const { return FVideo; }
    TIconButton *HDButton() const { return FHD; }
    TIconButton *FullScreenButton() const { return FFullScreen; }
    TIconButton *ArtistButton() const { return FArtist; }

signals:
    void GoToArtist(const QString &mbid, int artistID, const QString &name);
    void FullScreenClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Arrange();
    void RefreshDisplay();
    void RebuildQueue();
    void RebuildPlaylistsMenu();
    void ShowTrackRetry(const QString &text);
    void ShowShareMenu();
    void DeletePlaylist();
    void FillRows(const QList<TTrackItem *> &items);

    QPointer<TPlayerFrame> FPlayer;
    QWidget *FMenuBar = nullptr;
    TIconButton *FPlaylistsButton = nullptr;
    QMenu *FPlaylistsMenu = nullptr;
    TIconButton *FFavourite = nullptr;
    TIconButton *FArtist = nullptr;
    TIconButton *FVideo = nullptr;
    TIconButton *FShare = nullptr;
    QWidget *FArea = nullptr;
    TCoverView *FCover = nullptr;
    QLabel *FLoading = nullptr;
    QPointer<QWidget> FVideoPanel;
    bool FVideoReleased = false;
    QWidget *FAreaBar = nullptr;
    QLabel *FPlayingNow = nullptr;
    QString FPlayingNowText; // in full; the label shows it cut to its width
    QLabel *FTimeRemain = nullptr;
    TIconButton *FHD = nullptr;
    TIconButton *FFullScreen = nullptr;
    TPlayerBar *FNavigate = nullptr;
    QWidget *FPlaylistBar = nullptr;
    QLineEdit *FPlaylistName = nullptr;
    QPushButton *FPlaylistDelete = nullptr;
    QWidget *FQueueBox = nullptr;
    bool FQueueReleased = false;
    QScrollArea *FQueueArea = nullptr;
    TThinScrollBar *FThinBar = nullptr;
    QWidget *FQueue = nullptr;
    QVBoxLayout *FQueueLayout = nullptr;
    QObject *FPlaylistRows = nullptr; // owns the rows of a shown playlist
    int FShownPlaylist = 0;
    int FWheelRest = 0;               // a wheel's turn not yet a whole notch
    bool FPictureShown = false;
    bool FPictureApplied = false;
    QPointer<QMessageBox> FRetryBox;
};
