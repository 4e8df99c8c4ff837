#pragma once

#include "services/MusicBrainz.h"
#include "views/common/AlbumItem.h"
#include "views/library/ReleasesLookup.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class TDB;
class TPlayerFrame;
class TTrackItem;

enum TAlbumPlayStyle { apsVer, apsHor };

// One entry of the editions menu. Tag: a library release id, or an index into the releases found.
struct TEditionEntry {
    QString Caption;
    int Tag = 0;
    bool Checked = false;
    bool Enabled = true;
};

// The album player: an album's title, the menu of its editions and the track list of the chosen one,
// ready to play with the album as the queue. A library album is read from the database and the chosen
// edition becomes its active release; another album is read from MusicBrainz (TReleasesLookup), one
// edition per distinct track list. The widget shows it and forwards clicks.
class TAlbumPlayFrame : public QObject {
    Q_OBJECT
public:
    static constexpr int RowHeight = 40;
    static constexpr int FrameMs = 50;
    static constexpr int AnimationMs = 200;

    TAlbumPlayFrame(TDB *db, TPlayerFrame *player, QObject *parent = nullptr);
    ~TAlbumPlayFrame() override;

    TAlbumItem *AlbumItem() const { return FAlbumItem; }
    int AlbumTag() const { return FAlbumTag; }
    void SetAlbumItem(TAlbumItem *item, int tag);
    const QList<TTrackItem *> &Tracks() const { return FTracks; }
    int FAlbumReleaseID = 0;
    QString DiscID;
    TAlbumPlayStyle Style() const { return FStyle; }
    void SetStyle(TAlbumPlayStyle style);

    // The title (upper case), the editions menu, and what stands in place of the track list.
    QString Title() const;
    const QList<TEditionEntry> &Editions() const { return FEditions; }
    QString Message() const { return FMessage; }
    bool TrackListVisible() const { return FTrackListVisible; }
    bool Visible() const { return FVisible; }
    bool Loading() const { return bool(FLookup) && !FLookup->Finished() && FLookupRunning; }
    // Where a row stands inside the player.
    static QRect RowRect(int index);

    // (Re)loads and shows the tile's album.
    void AlbumPlay();
    // Closes (width animated to 0), hides, and makes the player forget the rows if it plays them.
    void AlbumClose();
    // Shows the edition of the menu entry.
    void EditionsChange(int entryIndex);
    // A click on a row: the album becomes the queue (once), then the row plays.
    void PlayRow(TTrackItem *row);
    // The delete button of a library row without a recording: the track goes; with the last one the
    // album goes too and OnAlbumDeleted tells the owner to drop the tile.
    void DeleteTrack(TTrackItem *row);

    // The size animation: 200 ms in frames of 50 ms, each covering the remaining distance divided by
    // the frames left. SizeChanged follows every frame (the owner lays its tiles out again).
    void SetWidth(int target);
    void SetHeight(int target);
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // Ends a running animation at its target at once (tests, the owner closing).
    void FinishAnimation();

    std::function<void()> OnClose;
    std::function<void(TAlbumItem *)> OnAlbumDeleted;

signals:
    void Changed();
    void SizeChanged();

private:
    void ForgetRows();
    void FreeRows();
    void StopLookup();
    void StartLookup();
    void ShowLibraryEdition(int releaseId);
    void ShowWebEdition(int releaseIndex);
    void ShowRows();
    void ReleaseFound(const TMBRelease &release);
    void LookupFinished();
    void LookupFailed(const QString &message);
    void RemoveLoadingEntry();
    TTrackItem *NewRow(int index);
    void AnimationFrame();

    TDB *FDB;
    QPointer<TPlayerFrame> FPlayer;
    QPointer<TAlbumItem> FAlbumItem;
    int FAlbumTag = 0;
    TAlbumPlayStyle FStyle = apsHor;
    QList<TTrackItem *> FTracks;
    QList<TEditionEntry> FEditions;
    int FLoadingEntry = -1; // the disabled "Загрузка..." entry while the lookup runs
    std::vector<TMBRelease> FReleases;
    QSet<QString> FSeenDiscIDs;
    std::unique_ptr<TReleasesLookup> FLookup;
    bool FLookupRunning = false;
    QString FMessage;
    bool FTrackListVisible = false;
    bool FVisible = false;
    int FWidth = 0;
    int FHeight = 0;
    int FTargetWidth = 0;
    int FTargetHeight = 0;
    int FFramesLeft = 0;
    QTimer FAnimation;
};
