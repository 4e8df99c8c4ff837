#pragma once

#include "playback/FFPlay.h"
#include "playback/PlayEngine.h"
#include "player/PlayerTypes.h"
#include "player/RadioTile.h"
#include "player/Playlists.h"
#include "player/Share.h"
#include "player/SourceKinds.h"
#include "player/Sources.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TDB;
class TFFPlay;
class TRadioByArtistThread;
class TTrackItem;
class TYouTubeDL;

// What the player's panels show; the panel widget and the main window's controls draw it.
struct TPlayerDisplay {
    QString PlayingNow;        // the one-line now-playing label
    QString TimeRemain;        // " <position> / <length>"
    int Progress = 0;          // 0..100
    QString ControlTitle;      // the compact control's title
    QString ControlTimePassed; // "--:--" while nothing plays
    QString ControlTimeRemain;
    bool PlayVisible = true;
    bool PauseVisible = false;
    bool PictureShown = false; // the video picture instead of the cover
    QString Cover;             // a picture path; empty while the queue is empty
    QImage CoverPicture;       // the album's picture when one was found; shown instead of Cover
    bool HDVisible = false;
    bool FavouriteOn = false;
    bool ArtistEnabled = false;
};

// A video of an artist card as the queue takes it.
struct TVideoEntry {
    QString Title;
    int Time = 0;
    int ArtistID = 0;
    QString ArtistMBID;
    QString Stream;   // the watch page
    QString VideoURL; // the page to open in a browser
};

// The resolver slots: one running resolver per kind at most.
enum TResolverSlot : int {
    rsYouTubeDL,
    rsYouTubeDL_HD,
    rsVKAudioStream,
    rsOneDriveAudioStream,
    rsGoogleDriveAudioStream,
    rsDropBoxAudioStream,
    rsCount,
};

// The player: the play queue, the current entry and its status, the transport, the stream events,
// the source failure dialog and the status broadcast. No widget: the panel widget observes it, and
// the remote control and the tests drive it through these operations. Everything runs on the
// user-interface thread.
class TPlayerFrame : public QObject {
    Q_OBJECT
public:
    static constexpr const char *ProductName = "Tunelark";
    static constexpr const char *OpenFailedText = "Не удалось открыть источник";
    // Closes of a stream before it played, in a row, after which the user is asked.
    static constexpr int MaxFailuresInRow = 3;
    static constexpr int RadioRetryFirstMs = 1000;
    static constexpr int RadioRetryMaxMs = 30000;

    explicit TPlayerFrame(TDB *db, const TEngineConfig &engine = {}, QObject *parent = nullptr);
    ~TPlayerFrame() override;

    TDB *DB() const { return FDB; }
    TFFPlay *FFPlay() const { return FFPlayPanel; }
    TPlaylists &Playlists() { return FPlaylists; }

    // --- The queue ---
    int Count() const { return int(TrackIn.size()); }
    TTrackItem *Track(int index) const;
    int IndexOf(const TTrackItem *item) const;
    TTrackItem *CurrentTrack() const { return Track(FCurrentPlayTrack); }

    // Loading: each first empties the queue and resets the context.
    void SendPlaylistTrack(const QList<TTrackItem *> &tracks);
    void SendPlaylistTrack(int albumReleaseID, int index);
    // A view's rows that are no album (search results, a chart) become the queue, played from the row at
    // index; taken by value, since views may free their rows when the queue is reset.
    void PlayRowsFrom(QList<TTrackItem *> rows, int index);
    void SendRadioStream(const QString &radioName, const QString &radioStream);
    // A station; with a tile its name and stream are the tile's, and the tile shows the status.
    void SendRadioStream(TRadioTile *tile, const QString &radioName, const QString &radioStream);
    // Artist radio: the artist's similar artists (and the artist) feed an endless queue with one row
    // always prepared ahead. The tile, when given, shows the status. Ignored while the list of an
    // earlier request is still being built.
    void SendRadioByArtist(TRadioTile *tile, const QString &artistName);
    void SendFiles(const QStringList &files);
    void SendSource(const TSourceItem &source);
    // The videos of an artist card, with the picture on; plays entry index.
    void SendPlaylistVideo(const QList<TVideoEntry> &videos, int index);
    // The queue loaded from a playlist's rows: no mirror, no album.
    void SendPlaylistRows(const QList<TTrackItem *> &rows, int playIndex);

    // --- Transport ---
    void TrackPlay(TTrackItem *item);
    // Plays an entry as if its row were clicked or, with a source index, as if that line of its
    // sources menu were chosen (the remote control). Indexes out of range do nothing.
    void PlayEntry(int index, int sourceIndex = -1);
    void Play();
    void Pause();
    void Stop();
    void Next();
    void Previous();
    void Mute();
    // A wider value keeps its low eight bits; above 100 becomes 100.
    void SetVolume(int value);
    int Volume() const { return FVolume; }
    void SetShuffle(bool value);
    bool Shuffle() const { return FShuffle; }
    // Seek; ignored without a current entry, while loading or buffering, or with no known length.
    void SetTrackPosition(int seconds);
    int TrackPosition() const { return FTrackPosition; }
    int TrackLength() const { return FTrackLength; }
    void SetCurrentTrackStatus(TTrackStatus status);
    TTrackStatus CurrentTrackStatus() const { return FCurrentTrackStatus; }
    int PlayingTrackIndex() const { return FCurrentPlayTrack; }
    bool PauseFlag() const { return FPauseFlag; }
    // The play button (the remote control's play_pause presses whichever is visible).
    bool PlayButtonVisible() const { return FDisplay.PlayVisible; }
    bool PauseButtonVisible() const { return FDisplay.PauseVisible; }
    void PressPlayPause();
    // The video and HD switches. A web video's page gives another stream: it is reopened where it
    // was. A stream with a picture of its own shows or hides it in place; sound alone plays on.
    void SetShowVideo(bool value);
    bool ShowVideo() const { return FShowVideo; }
    void SetHDToggle(bool value);
    bool HDToggle() const { return FHDToggle; }
    QList<int> ShuffleTracks() const;
    bool ShuffleStarted() const { return FShuffleTracks.has_value(); }
    TPlayerMode PlayerMode() const { return FPlayerMode; }
    // The artists feeding artist radio (empty outside it).
    QStringList RadioByArtist() const { return FRadioByArtist; }
    bool RadioByArtistBusy() const;
    TRadioTile *RadioStreamTile() const { return FPRadioStream; }
    TRadioTile *RadioByArtistTile() const { return FPRadioByArtist; }
    // A tile being deleted: the player no longer tells it anything.
    void ForgetRadioTile(TRadioTile *tile);
    // From the rows of artist radio.
    void RadioRowLoaded(TTrackItem *row);
    void RadioRowFailed(TTrackItem *row, const QString &error);
    // "Создать радио" of a row's toolbar: whoever hosts the radio view takes it from here.
    void RequestCreateRadio(const QString &artistName) { emit CreateRadioRequested(artistName); }
    // The Last.fm key and secret of artist radio (tests); empty: the built-in ones.
    void SetLastFMKeys(const QString &key, const QString &secret);
    int AlbumReleaseID() const { return FAlbumReleaseID; }
    // The album release or the disc identifier the queue came from; setting one clears the other.
    void SetAlbumReleaseID(int id);
    QString DiscID() const { return FDiscID; }
    void SetDiscID(const QString &discID);
    // The album's releases are in the library now: when the queue came from a web edition of it (by
    // disc identifier), it becomes that release and its entries take the library's ids.
    void AlbumArrived(int albumId);

    // A view's rows mirrored by the queue; refused while another mirror is attached.
    bool SetTracksOut(const QList<TTrackItem *> &items);
    // The place of a mirrored row, which is the place of its queue entry; -1 when not mirrored.
    int TrackOutIndex(const TTrackItem *item) const;
    // After signing out of an account.
    void RemoveSourcesFromTracks(TSourceType type);
    // The delete button of an entry.
    void RemoveTrack(TTrackItem *item);

    // --- Visibility and deferred play ---
    void SetVisible(bool visible);
    bool WaitPlay() const { return FWaitPlay; }
    // The main window became active for the first time: plays the deferred queue.
    void MainWindowActivated();

    // --- Source failure dialog ---
    void TrackRetryMessage(const QString &text);
    bool TrackRetry() const { return FTrackRetry; }
    QString TrackRetryText() const { return FTrackRetryText; }
    bool TrackRetryNextEnabled() const;
    // Presses a button of the open dialog (3 stop, 4 retry, 5 next); nothing while it is closed.
    void TrackRetryButton(int result);

    // --- Display ---
    const TPlayerDisplay &Display() const { return FDisplay; }
    void SetTitleLabels(const QString &text);
    void ShowPicture(bool show);
    void SetHDButtonVisible(bool visible);
    void SetCover(const QString &path);
    // The cover of the current entry's album, looked up by whoever was installed (the album tile's
    // picture lookup). A new lookup, or a new entry, drops the result of the one before.
    class ICoverLookup {
    public:
        virtual ~ICoverLookup() = default; // destroying it stops it
    };
    using TCoverFound = std::function<void(const QImage &picture)>;
    using TCoverLookupFactory = std::function<std::unique_ptr<ICoverLookup>(
        int albumGroupID, const QString &albumTitle, const QString &artist, TCoverFound found)>;
    void SetCoverLookup(TCoverLookupFactory factory) { FCoverLookupFactory = std::move(factory); }
    void LookupCover(TTrackItem *entry, int albumGroupID, const QString &albumTitle, const QString &artist);
    void RefreshMenuButtons();
    bool FavouriteOn() const { return FDisplay.FavouriteOn; }
    void ToggleFavourite();
    // The share menu of the current entry's selected source: what an item asks for (nothing without
    // one). Opening a web source pauses the player first. Raises EError when the link cannot be had.
    TShareRequest Share(int action);
    const TSourceItem *CurrentSource() const;

    // --- For the entries' source playback ---
    void OpenStream(const QString &url, int flags);
    void CloseStream();
    void FreeResolvers();
    void StartYouTubeDL(TResolverSlot slot, const QString &format, const QString &pageUrl,
                        std::function<void(const QString &result)> onResult);
    void StartAccountResolver(const TSourceItem &source);
    void YouTubeDLResult(const QString &result);
    void AccountResolverResult(TSourceType type, const QString &result);
    bool ResolverRunning(TResolverSlot slot) const;
    // A plain message ("URL is empty", engine errors).
    void ShowMessage(const QString &text);

    // Where the radio reconnect waits; tests replace it to see the pauses without waiting.
    using TDelayRunner = std::function<void(int ms, std::function<void()> fn)>;
    void SetDelayRunner(TDelayRunner runner);
    // The youtube-dl tool for the resolvers; empty: the default.
    void SetYouTubeDLTool(const QString &path) { FYouTubeDLTool = path; }

signals:
    // Every status change of the current entry, before anything is shown (the scrobbler listens).
    void TrackStatusBroadcast(int status);
    void DisplayChanged();
    void QueueChanged();
    void TrackRetryShow(const QString &text);
    void TrackRetryClosed();
    void MessageShown(const QString &text);
    void BalloonShown(const QString &text);
    // The panel returns from a playlist view to the queue.
    void ShowQueue();
    void CreateRadioRequested(const QString &artistName);

private:
    void ResetQueue();
    TTrackItem *NewEntry(int index);
    void Renumber();
    void PlayIndex(int index);
    void RestartCurrent();
    // Opens the current entry's source anew (another stream of the same page), resuming where it was.
    void ReopenCurrent();
    void StreamOpened();
    void StreamClosed();
    void StreamPosition();
    void StreamError(int code);
    void ShowButtons(bool playing);
    bool NextIsPlayable() const;
    bool AllShufflePlayed() const;
    void EndOfEntry();
    void CloseTrackRetry();
    void ResolverResult(const QString &result, int flags, const QString &logPrefix);
    void ReconnectRadio();
    void RadioByArtistReady(const QPointer<TRadioTile> &tile, const QStringList &artists, const QString &error);
    void AppendRadioRow();

    TDB *FDB;
    QPointer<TFFPlay> FFPlayPanel;
    TPlaylists FPlaylists;
    QList<TTrackItem *> TrackIn;
    int FCurrentPlayTrack = -1;
    TTrackStatus FCurrentTrackStatus = tsStop;
    bool FPauseFlag = false;
    bool FShuffle = false;
    std::optional<QList<TTrackItem *>> FShuffleTracks;
    TPlayerMode FPlayerMode = pmStandart;
    int FTrackLength = 0;
    int FTrackPosition = 0;
    bool FTimeWithHours = false;
    QString FTimeRemain;
    quint8 FVolume = 100;
    quint8 FVolumeBeforeMute = 100;
    bool FShowVideo = false;
    bool FHDToggle = false;
    bool FTrackRetry = false;
    QString FTrackRetryText;
    bool FWaitPlay = false;
    bool FVisible = false;
    QList<QPointer<TTrackItem>> FPTrackOut;
    // The mirrored row of the current entry in the view that started the queue, if any.
    TTrackItem *MirroredEntry() const;
    int FAlbumReleaseID = 0;
    QString FDiscID;
    TPlayerDisplay FDisplay;
    std::unique_ptr<TYouTubeDL> FYouTubeDL[2];
    std::unique_ptr<TStreamResolver> FAccountResolvers[4];
    QString FYouTubeDLTool;
    int FFailuresInRow = 0;
    int FOpenedAt = 0;
    int FRadioRetryMs = RadioRetryFirstMs;
    quint64 FPlayGeneration = 0; // moves on with every start and stop: drops stale reconnects
    TDelayRunner FDelayRunner;
    TCoverLookupFactory FCoverLookupFactory;
    std::unique_ptr<ICoverLookup> FCoverLookup;
    bool FDestroying = false;
    QPointer<TRadioTile> FPRadioStream;
    QPointer<TRadioTile> FPRadioByArtist;
    QStringList FRadioByArtist;
    std::unique_ptr<TRadioByArtistThread> FRadioByArtistThread;
    int FRadioFailuresInRow = 0;
    QString FLastFMKey, FLastFMSecret;
};
