/*
 * Drives the album player. AlbumPlay clears all state, then either reads a library album's
 * releases into the editions menu or starts a TReleasesLookup, whose releases then arrive one by
 * one through ReleaseFound. EditionsChange builds the track rows of the chosen edition and
 * ShowRows sizes the block. PlayRow hands the rows to the player as a queue identified by the
 * release id or the disc id, and DeleteTrack removes library tracks. State changes end in Changed
 * for the widget, while SetWidth and SetHeight animate the size on a timer that emits SizeChanged
 * on every tick.
 */
#include "views/library/AlbumPlayFrame.h"

#include "player/PlayerFrame.h"
#include "player/TrackItem.h"
#include "storage/DB.h"
#include "support/DiscId.h"
#include "support/Log.h"
#include "views/common/ViewRows.h"

#include <QRect>

namespace {

// Menu caption: "date. title" when there is a date, the bare title otherwise.
QString EditionCaption(const QString &date, const QString &title)
{
    return date.isEmpty() ? title : date + QStringLiteral(". ") + title;
}

} // namespace

TAlbumPlayFrame::TAlbumPlayFrame(TDB *db, TPlayerFrame *player, QObject *parent)
    : QObject(parent), FDB(db), FPlayer(player)
{
    FAnimation.setInterval(FrameMs);
    connect(&FAnimation, &QTimer::timeout, this, &TAlbumPlayFrame::AnimationFrame);
}

TAlbumPlayFrame::~TAlbumPlayFrame()
{
    // The lookup, whose handlers capture this, is stopped first; then the player forgets the rows
    // before they are freed.
    StopLookup();
    ForgetRows();
    FreeRows();
}

void TAlbumPlayFrame::SetAlbumItem(TAlbumItem *item, int tag)
{
    FAlbumItem = item;
    FAlbumTag = tag;
}

void TAlbumPlayFrame::SetStyle(TAlbumPlayStyle style)
{
    FStyle = style;
    // A style change zeroes both the current and the target height; the width is kept.
    FHeight = FTargetHeight = 0;
    emit Changed();
}

QString TAlbumPlayFrame::Title() const
{
    return FAlbumItem ? FAlbumItem->FTitle.toUpper() : QString();
}

QRect TAlbumPlayFrame::RowRect(int index)
{
    // Rows overlap by one pixel: row 0 starts at y 10, row 1 at 49, row 2 at 88.
    return QRect(20, 10 + index * (RowHeight - 1), 280, RowHeight);
}

void TAlbumPlayFrame::ForgetRows()
{
    ::ForgetRows(FPlayer, FTracks);
}

void TAlbumPlayFrame::FreeRows()
{
    ::FreeRows(nullptr, FTracks);
}

void TAlbumPlayFrame::StopLookup()
{
    if (FLookup)
        FLookup->Stop();
    // The lookup object is destroyed after Stop; clearing FLookupRunning makes Loading report
    // false.
    FLookup.reset();
    FLookupRunning = false;
}

void TAlbumPlayFrame::AlbumPlay()
{
    // Every trace of the previous album goes, including FAlbumReleaseID and DiscID, which PlayRow
    // uses to recognise the current queue.
    StopLookup();
    ForgetRows();
    FreeRows();
    FEditions.clear();
    FLoadingEntry = -1;
    FReleases.clear();
    FSeenDiscIDs.clear();
    FMessage.clear();
    FAlbumReleaseID = 0;
    DiscID.clear();
    if (!FAlbumItem) {
        emit Changed();
        return;
    }
    // AlbumGroupID 0 marks an album outside the library: it shows the loading text, grows to 200
    // high (vertical) or 260 wide (horizontal), and fetches its editions from MusicBrainz.
    if (FAlbumItem->AlbumGroupID == 0) {
        FTrackListVisible = false;
        FMessage = QStringLiteral("Загрузка...");
        FVisible = true;
        if (FStyle == apsVer)
            SetHeight(200);
        else
            SetWidth(260);
        StartLookup();
        emit Changed();
        return;
    }
    FVisible = true;
    // Menu index of the album's active release; when none matches it stays -1 and the first
    // edition is shown instead.
    int chosen = -1;
    try {
        TSqlQuery releases = FDB->Query("AlbumReleaseSelect");
        releases.Bind(QStringLiteral("id_album"), FAlbumItem->AlbumGroupID).Exec();
        const TSqlRows &rows = releases.Rows();
        for (int i = 0; i < rows.Count(); ++i) {
            TEditionEntry entry;
            entry.Tag = rows.Value(i, QStringLiteral("id")).toInt();
            entry.Caption = EditionCaption(rows.Value(i, QStringLiteral("date")).toString(),
                                           rows.Value(i, QStringLiteral("title")).toString());
            FEditions << entry;
            if (entry.Tag == FAlbumItem->AlbumReleaseActiveID)
                chosen = i;
        }
    } catch (const std::exception &e) {
        // A database failure is only logged; with no editions the block stays visible but empty.
        WriteLog(QStringLiteral("AlbumReleaseSelect error: ") + QString::fromUtf8(e.what()));
    }
    if (!FEditions.isEmpty())
        EditionsChange(chosen < 0 ? 0 : chosen);
    else
        emit Changed();
}

void TAlbumPlayFrame::AlbumClose()
{
    StopLookup();
    ForgetRows();
    SetWidth(0);
    FVisible = false;
    emit Changed();
}

void TAlbumPlayFrame::EditionsChange(int entryIndex)
{
    // Out-of-range indexes are ignored, and so is an album item that has been deleted, since
    // FAlbumItem is a QPointer.
    if (entryIndex < 0 || entryIndex >= FEditions.size() || !FAlbumItem)
        return;
    ForgetRows();
    FreeRows();
    for (int i = 0; i < FEditions.size(); ++i)
        FEditions[i].Checked = i == entryIndex;
    FMessage.clear();
    FTrackListVisible = false;
    // For a library album the entry's tag is a release id; otherwise it is an index into
    // FReleases.
    if (FAlbumItem->AlbumGroupID != 0)
        ShowLibraryEdition(FEditions[entryIndex].Tag);
    else
        ShowWebEdition(FEditions[entryIndex].Tag);
    ShowRows();
}

TTrackItem *TAlbumPlayFrame::NewRow(int index)
{
    // Rows are parented to this frame and kept in FTracks; Tag is the 0-based index and Number the
    // 1-based number shown.
    auto *row = new TTrackItem(FPlayer, this);
    row->setObjectName(QStringLiteral("Track") + QString::number(index + 1));
    row->Tag = index;
    row->Number = QString::number(index + 1);
    row->OnPlay = [this](TTrackItem *item) { PlayRow(item); };
    row->OnDelete = [this](TTrackItem *item) { DeleteTrack(item); };
    FTracks << row;
    return row;
}

void TAlbumPlayFrame::ShowLibraryEdition(int releaseId)
{
    TAlbumItem *album = FAlbumItem;
    // Choosing another edition makes it the album's active release in the database; the in-memory
    // id is updated even if that write fails.
    if (releaseId != album->AlbumReleaseActiveID) {
        try {
            FDB->Query("AlbumSetReleaseActive")
                .Bind(QStringLiteral("id_album"), album->AlbumGroupID)
                .Bind(QStringLiteral("id_album_release_active"), releaseId)
                .Exec();
        } catch (const std::exception &e) {
            WriteLog(QStringLiteral("AlbumSetReleaseActive error: ") + QString::fromUtf8(e.what()));
        }
        album->AlbumReleaseActiveID = releaseId;
    }
    try {
        TSqlQuery select = FDB->Query("TrackSelect");
        select.Bind(QStringLiteral("id_album_release"), releaseId).Exec();
        const TSqlRows &rows = select.Rows();
        for (int i = 0; i < rows.Count(); ++i) {
            TTrackItem *row = NewRow(i);
            // Artist and album data come from the album item; only the id, recording MBID, title,
            // artist name and time come from each database row.
            row->ArtistID = album->ArtistID;
            row->ArtistMBID = album->ArtistMBID;
            row->AlbumGroupID = album->AlbumGroupID;
            row->AlbumTitle = album->FTitle;
            row->TrackID = rows.Value(i, QStringLiteral("id")).toInt();
            row->RecordingMBID = rows.Value(i, QStringLiteral("recording_mbid")).toString();
            row->SetOrigTitle(rows.Value(i, QStringLiteral("title")).toString());
            row->SetOrigArtist(rows.Value(i, QStringLiteral("name")).toString());
            row->SetOrigTime(rows.Value(i, QStringLiteral("time")).toInt());
        }
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("TrackSelect error: ") + QString::fromUtf8(e.what()));
    }
    FAlbumReleaseID = releaseId;
    // When the player's queue is this release, the new rows are handed to it through SetTracksOut.
    if (FPlayer && FPlayer->AlbumReleaseID() == releaseId && !FTracks.isEmpty())
        FPlayer->SetTracksOut(FTracks);
}

void TAlbumPlayFrame::ShowWebEdition(int releaseIndex)
{
    if (releaseIndex < 0 || releaseIndex >= int(FReleases.size()))
        return;
    const TMBRelease &release = FReleases[size_t(releaseIndex)];
    // Only the first medium is shown; a release without mediums yields no rows, and ShowRows then
    // only emits Changed.
    if (release.Mediums.Count() == 0)
        return;
    const TMBTracks &tracks = release.Mediums.GetMedium(0).Tracks;
    QList<qint64> lengths;
    for (int i = 0; i < tracks.Count(); ++i) {
        const TMBTrack &track = tracks.GetMBTrack(i);
        lengths << track.Length;
        TTrackItem *row = NewRow(i);
        row->ArtistMBID = track.Recording.Artist.MBID;
        row->AlbumTitle = release.Title;
        row->RecordingMBID = track.Recording.MBID;
        row->SetOrigTitle(track.Recording.Title);
        row->SetOrigArtist(track.Recording.Artist.Name);
        // Lengths stay in milliseconds for the disc id and are shown in whole seconds: 245600
        // gives 245.
        row->SetOrigTime(track.Length / 1000);
    }
    // For albums outside the library, this disc id built from the track lengths identifies the
    // track list as the player's queue.
    DiscID = DiscId(lengths);
    if (FPlayer && !DiscID.isEmpty() && FPlayer->DiscID() == DiscID && !FTracks.isEmpty())
        FPlayer->SetTracksOut(FTracks);
}

void TAlbumPlayFrame::ShowRows()
{
    if (FTracks.isEmpty()) {
        emit Changed();
        return;
    }
    FVisible = true;
    FTrackListVisible = true;
    // Vertical height is 10 plus 39 per row plus 60, so 12 rows give 538; horizontally the block
    // always widens to 342.
    if (FStyle == apsVer)
        SetHeight(RowRect(0).top() + (RowHeight - 1) * int(FTracks.size()) + 60);
    else
        SetWidth(342);
    emit Changed();
}

void TAlbumPlayFrame::PlayRow(TTrackItem *row)
{
    if (!FPlayer || !row)
        return;
    const int index = int(FTracks.indexOf(row));
    if (index < 0)
        return;
    const bool library = FAlbumItem && FAlbumItem->AlbumGroupID != 0;
    // The player's queue counts as this album only when its release id (library) or disc id (web)
    // matches a non-empty value of ours; only in that case are the rows not sent again.
    const bool sameQueue = library ? FPlayer->AlbumReleaseID() == FAlbumReleaseID && FAlbumReleaseID != 0
                                   : FPlayer->DiscID() == DiscID && !DiscID.isEmpty();
    if (!sameQueue) {
        for (TTrackItem *track : FTracks)
            track->SourcesReset();
        // The player receives a copy of the list, not FTracks itself.
        const QList<TTrackItem *> rows = FTracks;
        FPlayer->SendPlaylistTrack(rows);
        if (library)
            FPlayer->SetAlbumReleaseID(FAlbumReleaseID);
        else
            FPlayer->SetDiscID(DiscID);
    }
    // The player looks up its own track at the row's index; nothing plays if it has none there.
    if (TTrackItem *entry = FPlayer->Track(index))
        FPlayer->TrackPlay(entry);
}

void TAlbumPlayFrame::DeleteTrack(TTrackItem *row)
{
    const int index = int(FTracks.indexOf(row));
    if (index < 0 || !FAlbumItem)
        return;
    // The track is deleted from the database before any row changes.
    FDB->Query("TrackDel").Bind(QStringLiteral("id"), row->TrackID).Exec();
    // If the player's queue is this release, that queue is dropped, because the row indexes are
    // about to shift.
    if (FPlayer && FAlbumReleaseID != 0 && FPlayer->AlbumReleaseID() == FAlbumReleaseID) {
        FPlayer->SetTracksOut({});
        FPlayer->SetAlbumReleaseID(0);
    }
    FTracks.removeAt(index);
    row->SourcesReset();
    row->deleteLater();
    // The remaining rows are renumbered and set back to stopped: deleting row 2 of 4 turns rows 3
    // and 4 into 2 and 3, with matching Tags and object names.
    for (int i = 0; i < FTracks.size(); ++i) {
        TTrackItem *track = FTracks[i];
        track->Tag = i;
        track->Number = QString::number(i + 1);
        track->setObjectName(QStringLiteral("Track") + QString::number(i + 1));
        track->TrackOut = false;
        track->SetStatus(tsStop);
    }
    if (FTracks.isEmpty()) {
        // With the last track gone the release group is deleted too; the album pointer is kept
        // before AlbumClose so OnAlbumDeleted still receives it.
        TAlbumItem *album = FAlbumItem;
        FDB->Query("ReleaseGroupDel").Bind(QStringLiteral("id"), album->AlbumGroupID).Exec();
        AlbumClose();
        if (OnAlbumDeleted)
            OnAlbumDeleted(album);
        return;
    }
    emit Changed();
}

// ---- editions of an album outside the library

void TAlbumPlayFrame::StartLookup()
{
    // A disabled placeholder sits at the end of the menu while the lookup runs, and found editions
    // are inserted before it.
    TEditionEntry loading;
    loading.Caption = QStringLiteral("Загрузка...");
    loading.Enabled = false;
    FEditions << loading;
    FLoadingEntry = int(FEditions.size()) - 1;
    FLookupRunning = true;
    TReleasesLookup::THandlers handlers;
    handlers.Release = [this](const TMBRelease &release) { ReleaseFound(release); };
    handlers.Finished = [this] { LookupFinished(); };
    handlers.Failed = [this](const QString &message) { LookupFailed(message); };
    // The handlers capture this; StopLookup, called by AlbumPlay, AlbumClose and the destructor,
    // ends the lookup.
    FLookup = std::make_unique<TReleasesLookup>(FAlbumItem->AlbumGroupMBID, FAlbumItem->FTitle, FAlbumItem->FArtist,
                                                std::move(handlers));
}

void TAlbumPlayFrame::ReleaseFound(const TMBRelease &release)
{
    // Every release is stored, even a duplicate, so entry tags index FReleases directly.
    FReleases.push_back(release);
    const int index = int(FReleases.size()) - 1;
    QList<qint64> lengths;
    if (release.Mediums.Count() > 0) {
        const TMBTracks &tracks = release.Mediums.GetMedium(0).Tracks;
        for (int i = 0; i < tracks.Count(); ++i)
            lengths << tracks.GetMBTrack(i).Length;
    }
    // Editions with the same track list are one entry.
    const QString discId = DiscId(lengths);
    // A release whose first-medium lengths give a disc id already seen adds no menu entry.
    if (FSeenDiscIDs.contains(discId))
        return;
    FSeenDiscIDs.insert(discId);
    TEditionEntry entry;
    entry.Caption = EditionCaption(release.Date, release.Title);
    entry.Tag = index;
    // The new entry takes the placeholder's slot and pushes the placeholder one down; once the
    // placeholder is gone, entries go to the end.
    const int at = FLoadingEntry >= 0 ? FLoadingEntry : int(FEditions.size());
    FEditions.insert(at, entry);
    if (FLoadingEntry >= 0)
        ++FLoadingEntry;
    // first stays true only when no other enabled entry exists, i.e. for the first edition found,
    // which is then shown at once; later editions only update the menu.
    bool first = true;
    for (const TEditionEntry &other : FEditions)
        if (other.Enabled && &other != &FEditions[at])
            first = false;
    if (first)
        EditionsChange(at);
    else
        emit Changed();
}

void TAlbumPlayFrame::RemoveLoadingEntry()
{
    if (FLoadingEntry >= 0 && FLoadingEntry < FEditions.size())
        FEditions.removeAt(FLoadingEntry);
    FLoadingEntry = -1;
    FLookupRunning = false;
}

void TAlbumPlayFrame::LookupFinished()
{
    RemoveLoadingEntry();
    // When no editions remain once the placeholder is removed, the message takes the place of the
    // track list.
    if (FEditions.isEmpty()) {
        FMessage = QStringLiteral("Не найдено");
        FTrackListVisible = false;
    }
    emit Changed();
}

void TAlbumPlayFrame::LookupFailed(const QString &message)
{
    RemoveLoadingEntry();
    if (FEditions.isEmpty()) {
        FMessage = message;
        FTrackListVisible = false;
    } else {
        // With editions already listed, the failure becomes a disabled menu entry instead.
        TEditionEntry entry;
        entry.Caption = message;
        entry.Enabled = false;
        FEditions << entry;
    }
    emit Changed();
}

// ---- size animation

void TAlbumPlayFrame::SetWidth(int target)
{
    // Setting one dimension keeps the other at its current value and restarts the countdown: 200 /
    // 50 gives 4 frames.
    FTargetWidth = target;
    FTargetHeight = FHeight;
    FFramesLeft = AnimationMs / FrameMs;
    FAnimation.start();
}

void TAlbumPlayFrame::SetHeight(int target)
{
    FTargetHeight = target;
    FTargetWidth = FWidth;
    FFramesLeft = AnimationMs / FrameMs;
    FAnimation.start();
}

void TAlbumPlayFrame::AnimationFrame()
{
    // The last tick snaps to the target, so integer division never leaves a gap.
    if (FFramesLeft <= 1) {
        FinishAnimation();
        return;
    }
    // Each tick moves by the distance left divided by the frames left: from 0 to 342 the width
    // goes 85, 170, 256, then 342 on the fourth tick.
    FWidth += (FTargetWidth - FWidth) / FFramesLeft;
    FHeight += (FTargetHeight - FHeight) / FFramesLeft;
    --FFramesLeft;
    emit SizeChanged();
}

void TAlbumPlayFrame::FinishAnimation()
{
    // It also works with no animation running; then it only re-emits SizeChanged at the current
    // targets.
    FAnimation.stop();
    FFramesLeft = 0;
    FWidth = FTargetWidth;
    FHeight = FTargetHeight;
    emit SizeChanged();
}
