#pragma once

#include "player/PlayerFrame.h"
#include "remote/UiCaller.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>


// One queue entry as the remote control reads it.
struct TRemoteEntry {
    QString Title;
    QString Artist;
    QString TimeText; // as its row shows it
    int Time = 0;     // seconds
    int ArtistID = 0;
};

// The player's state read in one go on the user-interface thread, so a reply never mixes two moments.
struct TRemotePlayerView {
    int Current = -1;
    int Position = 0;
    int Volume = 0;
    int Status = 0;
    bool PlayVisible = false;
    bool PauseVisible = false;
    bool Video = false;
    bool Error = false;
    bool HasCurrent = false;
    TRemoteEntry CurrentEntry;
    int QueueCount = 0;
    QList<TRemoteEntry> Queue; // only with vpQueue
    // vpSources: the sources menu of one entry
    int SourceIndex = -1;
    QStringList SourceCaptions;
    // vpShare: the current entry's selected source
    bool HasShareSource = false;
    QString ShareName;
    QString ShareBrowseUrl;
    // Moves on with every read made for ReadLater: equal serials, equal views.
    quint64 Serial = 0;
};

// The remote control's side of the player: consistent reads and the commands, each carried out on the
// user-interface thread while the request waits. Lives on that thread.
class TRemotePlayer : public QObject {
    Q_OBJECT
public:
    enum TViewPart : int { vpQueue = 1, vpSources = 2, vpShare = 4 };

    explicit TRemotePlayer(TPlayerFrame *player, QObject *parent = nullptr);
    ~TRemotePlayer() override;

    TPlayerFrame *Player() const { return FPlayer; }
    void SetPlayer(TPlayerFrame *player) { FPlayer = player; }

    // The full-screen window belongs to the main window; without these hooks there is none.
    std::function<bool()> FullScreenNow;
    std::function<void()> EnterFullScreen;
    std::function<void()> CloseFullScreen;

    // False without a player or when the call could not run.
    bool Read(int parts, int sourcesEntry, TRemotePlayerView &view);

    // Commands (false when there was no player or the call could not run).
    // "play_pause", "next", "prev"; other values do nothing.
    bool PlayControl(const QString &value);
    // Plays entry index; with sourceIndex >= 0 chooses that line of its sources menu.
    bool PlayTrack(int index, int sourceIndex);
    bool PlayAlbumRelease(int albumReleaseID, int index);
    bool VideoToggle();
    bool SetVolume(int value);
    bool SetPositionPercent(int percent);
    // 3 stop, 4 retry, 5 next; acts only while the failure dialog is open.
    bool PressRetryButton(int result);

    // A read that holds no thread while it waits: done runs on the user-interface thread once the read
    // is made (ok false without a player); reads queued together are made once. After CancelCalls done
    // runs at once, on the calling thread, with ok false.
    using TReadDone = std::function<void(bool ok, const TRemotePlayerView &view)>;
    void ReadLater(int parts, int sourcesEntry, TReadDone done);
    // How many reads wait for the window's thread (for the tests).
    int QueuedReads();

    // Runs fn on the user-interface thread and waits.
    bool OnUiThread(const std::function<void()> &fn) { return FCaller.Call(fn); }
    // The server's stop releases the waiting requests and answers the queued reads (on this thread,
    // which must be the user-interface thread).
    void CancelCalls();
    void ResumeCalls();

private:
    struct TSharedRead;
    struct TLaterRead {
        int Parts;
        int Entry;
        TReadDone Done;
    };
    void RunLaterReads();
    bool WithPlayer(const std::function<void(TPlayerFrame &)> &fn);
    // started: called on the window's thread as the read begins.
    bool ReadNow(int parts, int sourcesEntry, TRemotePlayerView &view, const std::function<void()> &started);

    QPointer<TPlayerFrame> FPlayer;
    TUiCaller FCaller;
    std::mutex FReadsMutex;
    std::condition_variable FReadDone;
    std::map<std::pair<int, int>, std::shared_ptr<TSharedRead>> FReads;
    std::vector<TLaterRead> FLaterReads; // under FReadsMutex
    bool FLaterScheduled = false;
    bool FLaterCancelled = false;
    quint64 FLaterSerial = 0;
};
