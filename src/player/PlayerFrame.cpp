/*
 * Drives the player's queue and transport. TrackIn owns the queue entries, FCurrentPlayTrack
 * indexes the current one, and FDisplay gathers what the view shows, published through
 * DisplayChanged. Send methods rebuild the queue through ResetQueue and start playback. TrackPlay
 * makes an entry current and tells it to play. Resolver results come back through ResolverResult,
 * which opens the stream on the FFPlay panel. Panel events move the status through loading,
 * buffering, play, pause and stop, and choose retries, the failure dialog or the next entry.
 * FPlayGeneration is bumped on every switch, so delayed or queued work for an older entry does
 * nothing.
 */
#include "player/PlayerFrame.h"

#include "playback/FFPlay.h"
#include "player/LookupRandomTrack.h"
#include "player/RadioByArtistThread.h"
#include "player/TrackItem.h"
#include "player/YouTubeDL.h"
#include "storage/DB.h"
#include "support/Errors.h"
#include "support/Log.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>

namespace {

const char *const BlankCover = "Resources/album_blank.png";
const char *const NoTime = "--:--";

// Maps the four account kinds to slots 0 to 3 by their distance from stVK. StartAccountResolver
// ignores anything outside that range, so these kinds must stay consecutive in the enum.
int AccountSlot(TSourceType type)
{
    return int(type) - int(stVK); // VK, OneDrive, Google Drive, DropBox
}

} // namespace

TPlayerFrame::TPlayerFrame(TDB *db, const TEngineConfig &engine, QObject *parent)
    : QObject(parent), FDB(db), FPlaylists(db)
{
    FFPlayPanel = new TFFPlay(nullptr, engine);
    connect(FFPlayPanel, &TFFPlay::OnStreamOpen, this, [this] { StreamOpened(); });
    connect(FFPlayPanel, &TFFPlay::OnStreamClose, this, [this] { StreamClosed(); });
    connect(FFPlayPanel, &TFFPlay::OnStreamPosition, this, [this] { StreamPosition(); });
    connect(FFPlayPanel, &TFFPlay::OnStreamError, this, [this](TFFPlay *, int code) { StreamError(code); });
    // Delayed work runs on a single-shot timer bound to this object, so it is dropped if the frame
    // goes first. SetDelayRunner can replace this runner.
    FDelayRunner = [this](int ms, std::function<void()> fn) { QTimer::singleShot(ms, this, std::move(fn)); };
    FDisplay.PlayingNow = QString::fromUtf8(ProductName);
    FDisplay.ControlTitle = QString::fromUtf8(ProductName);
    FDisplay.ControlTimePassed = FDisplay.ControlTimeRemain = QString::fromUtf8(NoTime);
    FDisplay.Cover = QString::fromUtf8(BlankCover);
}

TPlayerFrame::~TPlayerFrame()
{
    // StreamClosed returns at once while this is set, so teardown starts no reconnect and no next
    // entry.
    FDestroying = true;
    // The artist-radio builder goes before the entries, because its callback calls back into this
    // frame.
    FRadioByArtistThread.reset();
    FreeResolvers();
    qDeleteAll(TrackIn);
    TrackIn.clear();
    delete FFPlayPanel.data();
}

// ---- The queue ----

TTrackItem *TPlayerFrame::Track(int index) const
{
    // Out-of-range indexes give null, so PlayIndex(-1) or PlayIndex past the end does nothing.
    return index >= 0 && index < TrackIn.size() ? TrackIn[index] : nullptr;
}

int TPlayerFrame::IndexOf(const TTrackItem *item) const
{
    return int(TrackIn.indexOf(const_cast<TTrackItem *>(item)));
}

TTrackItem *TPlayerFrame::NewEntry(int index)
{
    auto *item = new TTrackItem(this, this);
    // Tag is the zero-based queue index and Number its one-based label. Renumber restores both
    // after a removal.
    item->Tag = index;
    item->Number = QString::number(index + 1);
    item->OnPlay = [this](TTrackItem *entry) { TrackPlay(entry); };
    item->OnDelete = [this](TTrackItem *entry) { RemoveTrack(entry); };
    TrackIn.append(item);
    return item;
}

void TPlayerFrame::Renumber()
{
    for (int i = 0; i < TrackIn.size(); ++i) {
        TrackIn[i]->Tag = i;
        TrackIn[i]->Number = QString::number(i + 1);
        emit TrackIn[i]->Changed();
    }
}

void TPlayerFrame::ResetQueue()
{
    // The playing entry is told it stopped before the queue is freed, so its mirror and tiles show
    // the stop too.
    if (CurrentTrack() && FCurrentTrackStatus != tsStop)
        SetCurrentTrackStatus(tsStop);
    // Bumping the generation makes pending reconnects and queued retries for the old queue do
    // nothing.
    ++FPlayGeneration;
    CloseStream();
    FreeResolvers();
    CloseTrackRetry();
    FCurrentPlayTrack = -1;
    // ResetQueue always leaves standard mode. Artist radio sets its mode again after calling this.
    FPlayerMode = pmStandart;
    FPRadioStream.clear();
    FPRadioByArtist.clear();
    FRadioByArtist.clear();
    FRadioFailuresInRow = 0;
    for (const QPointer<TTrackItem> &item : FPTrackOut)
        if (item)
            item->TrackOut = false;
    FPTrackOut.clear();
    FAlbumReleaseID = 0;
    FDiscID.clear();
    qDeleteAll(TrackIn);
    TrackIn.clear();
    FShowVideo = false;
    ShowPicture(false);
    FShuffleTracks.reset();
    FFailuresInRow = 0;
    emit ShowQueue();
}

void TPlayerFrame::PlayRowsFrom(QList<TTrackItem *> rows, int index)
{
    SetDiscID(QString());
    SendPlaylistTrack(rows);
    if (TTrackItem *entry = Track(index))
        TrackPlay(entry);
}

void TPlayerFrame::SendPlaylistTrack(const QList<TTrackItem *> &tracks)
{
    // Whoever listens to the reset may free rows of its own view.
    QList<QPointer<TTrackItem>> given;
    for (TTrackItem *track : tracks)
        given << track;
    ResetQueue();
    QList<TTrackItem *> mirrored;
    // Rows freed during the reset are skipped in both lists, so mirror i still matches queue entry
    // i.
    for (const QPointer<TTrackItem> &track : given) {
        if (!track)
            continue;
        mirrored << track;
        TTrackItem *entry = NewEntry(int(TrackIn.size()));
        entry->Assign(*track);
        entry->Number = QString::number(entry->Tag + 1);
        entry->Sources().Assign(track->Sources());
        // With exactly one source, that source is selected right away.
        if (entry->Sources().Count() == 1)
            entry->Sources().SetItemIndex(0);
    }
    SetTracksOut(mirrored);
    emit QueueChanged();
}

void TPlayerFrame::SendPlaylistTrack(int albumReleaseID, int index)
{
    // Sending the album release that is already loaded keeps the queue and only plays the given
    // index.
    if (albumReleaseID != FAlbumReleaseID) {
        TSqlQuery select = FDB->Query("TrackSelect");
        select.Bind(QStringLiteral("id_album_release"), albumReleaseID).Exec();
        ResetQueue();
        const TSqlRows &rows = select.Rows();
        for (int row = 0; row < rows.Count(); ++row) {
            TTrackItem *entry = NewEntry(int(TrackIn.size()));
            entry->ArtistID = rows.Value(row, QStringLiteral("ArtistID")).toInt();
            entry->ArtistMBID = rows.Value(row, QStringLiteral("ArtistMBID")).toString();
            entry->TrackID = rows.Value(row, QStringLiteral("id")).toInt();
            entry->RecordingMBID = rows.Value(row, QStringLiteral("recording_mbid")).toString();
            entry->SetOrigTitle(rows.Value(row, QStringLiteral("title")).toString());
            entry->SetOrigArtist(rows.Value(row, QStringLiteral("name")).toString());
            entry->SetOrigTime(rows.Value(row, QStringLiteral("time")).toInt());
            entry->AlbumGroupID = rows.Value(row, QStringLiteral("AlbumID")).toInt();
            entry->AlbumTitle = rows.Value(row, QStringLiteral("AlbumTitle")).toString();
        }
        FAlbumReleaseID = albumReleaseID;
        emit QueueChanged();
    }
    PlayIndex(index);
}

void TPlayerFrame::SendRadioStream(const QString &radioName, const QString &radioStream)
{
    SendRadioStream(nullptr, radioName, radioStream);
}

void TPlayerFrame::SendRadioStream(TRadioTile *tile, const QString &name, const QString &stream)
{
    QPointer<TRadioTile> station(tile);
    // A tile, when given, supplies the name and stream instead of the arguments.
    const QString radioName = tile ? tile->RadioName() : name;
    const QString radioStream = tile ? tile->RadioStream() : stream;
    ResetQueue();
    FPRadioStream = station;
    TTrackItem *entry = NewEntry(0);
    entry->SetOrigTitle(radioName);
    entry->SetOrigTime(0);
    entry->Sources().Add(radioName, stRadioStream, QString(), radioStream);
    entry->Sources().SetItemIndex(0);
    emit QueueChanged();
    TrackPlay(entry);
}

void TPlayerFrame::SendFiles(const QStringList &files)
{
    if (files.isEmpty())
        return;
    ResetQueue();
    for (const QString &file : files) {
        TTrackItem *entry = NewEntry(int(TrackIn.size()));
        const QString path = QFileInfo(file).absoluteFilePath();
        const QString title = QFileInfo(file).fileName();
        entry->SetOrigTitle(title);
        entry->SetOrigTime(0);
        entry->Sources().Add(title, stFile, QString(), path);
        entry->Sources().SetItemIndex(0);
        entry->LoadInfo();
    }
    emit QueueChanged();
    // A hidden frame holds the start until SetVisible(true) or MainWindowActivated plays entry 0.
    if (FVisible)
        PlayIndex(0);
    else
        FWaitPlay = true;
}

void TPlayerFrame::SendSource(const TSourceItem &source)
{
    ResetQueue();
    TTrackItem *entry = NewEntry(0);
    entry->SetOrigTitle(source.SourceName);
    entry->Sources().Add(source);
    entry->Sources().SetItemIndex(0);
    emit QueueChanged();
    if (FVisible)
        PlayIndex(0);
    else
        FWaitPlay = true;
}

void TPlayerFrame::SendPlaylistVideo(const QList<TVideoEntry> &videos, int index)
{
    ResetQueue();
    for (const TVideoEntry &video : videos) {
        TTrackItem *entry = NewEntry(int(TrackIn.size()));
        entry->SetOrigTitle(video.Title);
        entry->SetOrigTime(video.Time);
        entry->ArtistID = video.ArtistID;
        entry->ArtistMBID = video.ArtistMBID;
        entry->Sources().Add(video.Title, stYouTube, video.VideoURL, video.Stream);
        entry->Sources().SetItemIndex(0);
    }
    FShowVideo = true;
    emit QueueChanged();
    PlayIndex(index);
}

void TPlayerFrame::SendPlaylistRows(const QList<TTrackItem *> &rows, int playIndex)
{
    // Rows still searching for sources are reset before they are copied into the queue.
    for (TTrackItem *row : rows)
        if (row->LookupSourcesNow())
            row->SourcesReset();
    SendPlaylistTrack(rows);
    // Unlike a plain SendPlaylistTrack, the given rows are not kept as mirrors, and the album
    // release is forgotten.
    SetTracksOut({});
    FAlbumReleaseID = 0;
    PlayIndex(playIndex);
}

bool TPlayerFrame::SetTracksOut(const QList<TTrackItem *> &items)
{
    // New mirrors are taken only when none are set. An empty list always clears them. A second
    // non-empty call while mirrors exist returns false and changes nothing.
    if (!items.isEmpty() && !FPTrackOut.isEmpty())
        return false;
    for (const QPointer<TTrackItem> &item : FPTrackOut)
        if (item)
            item->TrackOut = false;
    FPTrackOut.clear();
    for (int i = 0; i < items.size(); ++i) {
        FPTrackOut << items[i];
        items[i]->TrackOut = true;
        // Each mirror takes the status and time of the queue entry at the same index.
        if (TTrackItem *entry = Track(i)) {
            items[i]->SetStatus(entry->Status());
            items[i]->SetTime1(entry->Time1());
        }
    }
    return true;
}

int TPlayerFrame::TrackOutIndex(const TTrackItem *item) const
{
    for (int i = 0; i < FPTrackOut.size(); ++i)
        if (FPTrackOut[i] == item)
            return i;
    return -1;
}

void TPlayerFrame::RemoveSourcesFromTracks(TSourceType type)
{
    for (TTrackItem *entry : TrackIn) {
        const TSourceItem *selected = entry->Sources().SelectedItem();
        // An entry whose selected source is of the removed kind is reset as a whole. Other entries
        // only lose the sources of that kind.
        if (selected && selected->SourceType == type) {
            entry->SourcesReset();
            continue;
        }
        entry->Sources().RemoveKind(type);
        // Lines point into the list by index: they are built anew from what is left.
        if (entry->SourcesMenuBuilt() && !entry->LookupSourcesNow()) {
            TSourcesMenu *menu = entry->SourcesMenu();
            menu->Clear();
            for (int i = 0; i < entry->Sources().Count(); ++i) {
                const TSourceItem &source = entry->Sources().GetItem(i);
                menu->Add(TSourceLine{SourceTypeLabel(source.SourceType) + u' ' + source.SourceName, i, slgNotPinnable, true});
            }
            // The check returns to the line whose tag is the selected source's index.
            menu->SetChecked(menu->IndexOfTag(entry->Sources().ItemIndex()));
        }
    }
}

void TPlayerFrame::RemoveTrack(TTrackItem *item)
{
    const int index = IndexOf(item);
    if (index < 0)
        return;
    // Any removal breaks the index match between the queue and the mirrors. Mirroring therefore
    // ends, the mirrors show a stop, and the album release is forgotten so that sending it again
    // rebuilds the queue.
    if (!FPTrackOut.isEmpty()) {
        for (const QPointer<TTrackItem> &mirrored : FPTrackOut)
            if (mirrored) {
                mirrored->SetStatus(tsStop);
                mirrored->TrackOut = false;
            }
        FPTrackOut.clear();
        FAlbumReleaseID = 0;
    }
    if (FShuffleTracks)
        FShuffleTracks->removeAll(item);
    const bool wasCurrent = index == FCurrentPlayTrack;
    // Removing the playing entry closes its stream, its resolvers and its dialog first, and bumps
    // the generation so that late work for it is dropped.
    if (wasCurrent) {
        SetCurrentTrackStatus(tsStop);
        ++FPlayGeneration;
        CloseStream();
        FreeResolvers();
        CloseTrackRetry();
        FCurrentPlayTrack = -1;
    } else if (FCurrentPlayTrack > index) {
        --FCurrentPlayTrack;
    }
    TrackIn.removeAt(index);
    // The entry may be inside its own delete handler.
    item->SourcesReset();
    item->deleteLater();
    Renumber();
    emit QueueChanged();
    // Without shuffle, the entry that moved into the removed index plays next. For example,
    // removing the playing index 2 of 5 plays the old index 3, which is now 2. When the removed
    // entry was the last, playback stops.
    if (wasCurrent) {
        if (FShuffle) {
            if (AllShufflePlayed())
                Stop();
            else
                Next();
        } else if (index >= TrackIn.size()) {
            Stop();
        } else {
            TrackPlay(TrackIn[index]);
        }
    }
    // An empty queue shows no picture and no cover.
    if (TrackIn.isEmpty()) {
        FDisplay.PictureShown = false;
        FDisplay.Cover.clear();
        FDisplay.CoverPicture = QImage();
        emit DisplayChanged();
    }
}

// ---- Transport ----

void TPlayerFrame::PlayIndex(int index)
{
    if (TTrackItem *entry = Track(index))
        TrackPlay(entry);
}

void TPlayerFrame::TrackPlay(TTrackItem *item)
{
    const int index = IndexOf(item);
    // An entry with neither title nor artist cannot play, for example an artist-radio row still
    // waiting for its recording.
    if (index < 0 || (item->OrigTitle().isEmpty() && item->OrigArtist().isEmpty()))
        return;
    // Any pause requested for the previous entry is dropped.
    FPauseFlag = false;
    // An entry that has just ended has told its stop already.
    if (CurrentTrack() && FCurrentTrackStatus != tsStop)
        SetCurrentTrackStatus(tsStop);
    ++FPlayGeneration;
    // A question about the entry left behind has no answer any more.
    CloseTrackRetry();
    // Each new entry starts with no failures counted and with the first radio retry pause.
    FFailuresInRow = 0;
    FRadioRetryMs = RadioRetryFirstMs;
    FCurrentPlayTrack = index;
    SetCurrentTrackStatus(tsLoading);
    item->ShowVideo = FShowVideo;
    item->FHD = FHDToggle;
    item->StartPosition = 0;
    RefreshMenuButtons();
    item->Play();
    // Artist radio keeps one row prepared ahead of the one playing.
    if (FPlayerMode == pmRadioByArtist && index == TrackIn.size() - 1)
        AppendRadioRow();
    // Shuffle history begins with the first entry played after shuffle was turned on.
    if (FShuffle && !FShuffleTracks)
        FShuffleTracks = QList<TTrackItem *>{item};
    emit DisplayChanged();
}

void TPlayerFrame::PlayEntry(int index, int sourceIndex)
{
    TTrackItem *entry = Track(index);
    if (!entry)
        return;
    // A negative source index clicks the entry as a whole. Otherwise the menu is built when
    // needed, so the source's line exists before it is clicked.
    if (sourceIndex < 0) {
        entry->Click();
        return;
    }
    if (sourceIndex >= entry->Sources().Count())
        return;
    if (!entry->SourcesMenuBuilt())
        entry->SourcesMenuButtonClick();
    entry->MenuItemClick(sourceIndex);
}

void TPlayerFrame::Play()
{
    TTrackItem *entry = CurrentTrack();
    if (!entry)
        return;
    // While opening, Play only cancels a pending pause, which StreamOpened would otherwise apply.
    if (FCurrentTrackStatus == tsLoading || FCurrentTrackStatus == tsBuffering) {
        FPauseFlag = false;
        ShowButtons(true);
        return;
    }
    // An entry that has ended has no stream to resume: it starts again.
    if (FCurrentTrackStatus == tsStop) {
        TrackPlay(entry);
        return;
    }
    FFPlayPanel->SetStreamPause(false);
    SetCurrentTrackStatus(tsPlay);
}

void TPlayerFrame::Pause()
{
    if (!CurrentTrack())
        return;
    if (FCurrentTrackStatus == tsLoading || FCurrentTrackStatus == tsBuffering) {
        FPauseFlag = true;
        ShowButtons(false);
        return;
    }
    // Only a playing stream is paused. A stopped or already paused one is left alone.
    if (FCurrentTrackStatus != tsPlay)
        return;
    FFPlayPanel->SetStreamPause(true);
    SetCurrentTrackStatus(tsPause);
}

void TPlayerFrame::PressPlayPause()
{
    // The action follows whichever button is showing, so the press always matches what the user
    // sees.
    if (FDisplay.PlayVisible)
        Play();
    else if (FDisplay.PauseVisible)
        Pause();
}

void TPlayerFrame::Stop()
{
    ++FPlayGeneration;
    CloseTrackRetry();
    CloseStream();
    FreeResolvers();
    if (FCurrentTrackStatus != tsStop)
        SetCurrentTrackStatus(tsStop);
    FCurrentPlayTrack = -1;
    FTrackPosition = 0;
    FPauseFlag = false;
    ShowButtons(false);
    FDisplay.PictureShown = false;
    // The cover is blank art for a non-empty queue and nothing for an empty one.
    FDisplay.Cover = TrackIn.isEmpty() ? QString() : QString::fromUtf8(BlankCover);
    FDisplay.CoverPicture = QImage();
    FCoverLookup.reset();
    FDisplay.PlayingNow = QString::fromUtf8(ProductName);
    FDisplay.ControlTitle = QString::fromUtf8(ProductName);
    FDisplay.FavouriteOn = false;
    FDisplay.ArtistEnabled = false;
    FDisplay.HDVisible = false;
    FShuffleTracks.reset();
    emit DisplayChanged();
}

bool TPlayerFrame::AllShufflePlayed() const
{
    // All entries are played once the history is as long as the queue.
    return FShuffleTracks && FShuffleTracks->size() >= TrackIn.size();
}

void TPlayerFrame::Next()
{
    if (FShuffle) {
        if (AllShufflePlayed())
            return;
        QList<TTrackItem *> unplayed;
        for (TTrackItem *entry : TrackIn)
            if (!FShuffleTracks || !FShuffleTracks->contains(entry))
                unplayed << entry;
        if (unplayed.isEmpty())
            return;
        // The pick is uniform among entries not yet in the history. For example, with 5 entries
        // and 2 played, one of the other 3 is chosen.
        TTrackItem *chosen = unplayed[QRandomGenerator::global()->bounded(int(unplayed.size()))];
        if (!FShuffleTracks)
            FShuffleTracks = QList<TTrackItem *>();
        FShuffleTracks->append(chosen);
        TrackPlay(chosen);
        return;
    }
    PlayIndex(FCurrentPlayTrack + 1);
}

void TPlayerFrame::Previous()
{
    if (FShuffle) {
        // Going back drops the current entry from the history and plays the one before it. With
        // fewer than two entries in the history there is nowhere to go.
        if (!FShuffleTracks || FShuffleTracks->size() < 2)
            return;
        FShuffleTracks->removeLast();
        TrackPlay(FShuffleTracks->last());
        return;
    }
    if (FCurrentPlayTrack > 0)
        PlayIndex(FCurrentPlayTrack - 1);
}

QList<int> TPlayerFrame::ShuffleTracks() const
{
    QList<int> indexes;
    if (FShuffleTracks)
        for (TTrackItem *entry : *FShuffleTracks)
            indexes << IndexOf(entry);
    return indexes;
}

void TPlayerFrame::Mute()
{
    // A volume of 0 counts as muted, so the next Mute restores FVolumeBeforeMute.
    if (FVolume == 0) {
        SetVolume(FVolumeBeforeMute);
    } else {
        FVolumeBeforeMute = FVolume;
        SetVolume(0);
    }
}

void TPlayerFrame::SetVolume(int value)
{
    quint8 volume = quint8(value & 0xFF);
    // Values above 100 are capped, so 150 becomes 100.
    if (volume > 100)
        volume = 100;
    FVolume = volume;
    FFPlayPanel->SetVolume(volume);
    emit DisplayChanged();
}

void TPlayerFrame::SetShuffle(bool value)
{
    FShuffle = value;
    // Toggling shuffle either way restarts the history. When shuffle is turned on, the history
    // starts with the current entry.
    FShuffleTracks.reset();
    if (value && CurrentTrack())
        FShuffleTracks = QList<TTrackItem *>{CurrentTrack()};
    emit DisplayChanged();
}

void TPlayerFrame::SetTrackPosition(int seconds)
{
    // No seeking while opening, or on a stream of unknown length, which includes every radio
    // station.
    if (!CurrentTrack() || FCurrentTrackStatus == tsLoading || FCurrentTrackStatus == tsBuffering || FTrackLength == 0)
        return;
    FTrackPosition = seconds;
    FFPlayPanel->SetStreamPosition(seconds);
    // A seek while paused plays on from the new place, as the status says.
    FFPlayPanel->SetStreamPause(false);
    SetCurrentTrackStatus(tsPlay);
}

void TPlayerFrame::SetShowVideo(bool value)
{
    FShowVideo = value;
    TTrackItem *entry = CurrentTrack();
    if (!entry) {
        emit DisplayChanged();
        return;
    }
    entry->ShowVideo = value;
    const TSourceItem *source = entry->Sources().SelectedItem();
    if (source && source->SourceType == stYouTube) {
        // The picture is another stream of the page: reopened where it was.
        ReopenCurrent();
    } else if (FFPlayPanel->StreamHasVideo()) {
        // A stream with a picture of its own shows or hides it as it plays.
        FFPlayPanel->SetStreamVideo(value);
        ShowPicture(value);
    }
    // A stream of sound alone has nothing to show: it plays on untouched.
    emit DisplayChanged();
}

void TPlayerFrame::SetHDToggle(bool value)
{
    FHDToggle = value;
    if (TTrackItem *entry = CurrentTrack()) {
        entry->FHD = value;
        const TSourceItem *source = entry->Sources().SelectedItem();
        if (source && source->SourceType == stYouTube && entry->ShowVideo)
            ReopenCurrent();
    }
    emit DisplayChanged();
}

void TPlayerFrame::ReopenCurrent()
{
    TTrackItem *entry = CurrentTrack();
    if (!entry)
        return;
    // Only a playing or paused entry reopens at its last reported position. Otherwise
    // StartPosition stays as it was.
    if (FCurrentTrackStatus == tsPlay || FCurrentTrackStatus == tsPause) {
        entry->StartPosition = FTrackPosition;
        // A paused entry stays paused once its new stream opens.
        FPauseFlag = FCurrentTrackStatus == tsPause;
    }
    entry->Play();
}

void TPlayerFrame::ShowButtons(bool playing)
{
    FDisplay.PauseVisible = playing;
    FDisplay.PlayVisible = !playing;
    emit DisplayChanged();
}

void TPlayerFrame::SetCurrentTrackStatus(TTrackStatus status)
{
    // Nothing happens without a current entry, so callers set FCurrentPlayTrack first, as
    // RadioByArtistReady does before announcing loading.
    TTrackItem *entry = CurrentTrack();
    if (!entry)
        return;
    FCurrentTrackStatus = status;
    emit TrackStatusBroadcast(int(status));
    switch (status) {
    case tsStop:
        FDisplay.Progress = 0;
        FDisplay.PlayingNow.clear();
        FDisplay.TimeRemain.clear();
        FDisplay.ControlTitle.clear();
        FDisplay.ControlTimePassed = FDisplay.ControlTimeRemain = QString::fromUtf8(NoTime);
        FDisplay.Cover = QString::fromUtf8(BlankCover);
        FDisplay.CoverPicture = QImage();
        FCoverLookup.reset();
        break;
    case tsLoading:
    case tsBuffering:
        FDisplay.Progress = 0;
        FTrackPosition = 0;
        FDisplay.TimeRemain.clear();
        FDisplay.ControlTimePassed = FDisplay.ControlTimeRemain = QString::fromUtf8(NoTime);
        if (status == tsBuffering)
            FDisplay.PlayingNow = FDisplay.ControlTitle = QStringLiteral("Буферизация...");
        break;
    case tsPlay:
        FDisplay.PlayingNow = entry->Title1();
        if (!entry->Artist1().isEmpty())
            FDisplay.PlayingNow += QStringLiteral(" | ") + entry->Artist1();
        FDisplay.ControlTitle =
            entry->Artist1().isEmpty() ? entry->Title1() : entry->Artist1() + QStringLiteral(" - ") + entry->Title1();
        break;
    case tsPause:
        break;
    }
    // While a pause is pending, the buttons stay as Pause left them.
    if (!FPauseFlag)
        ShowButtons(status == tsLoading || status == tsBuffering || status == tsPlay);
    entry->SetStatus(status);
    // The status also reaches the mirrored row and the station or artist tile that started the
    // queue.
    if (TTrackItem *mirror = MirroredEntry())
        mirror->SetStatus(status);
    if (FPRadioStream)
        FPRadioStream->SetStatus(status);
    if (FPRadioByArtist)
        FPRadioByArtist->SetStatus(status);
    emit DisplayChanged();
}

TTrackItem *TPlayerFrame::MirroredEntry() const
{
    // The mirror is the row at the same index as the current entry, if mirroring is on.
    return FCurrentPlayTrack >= 0 && FCurrentPlayTrack < FPTrackOut.size() ? FPTrackOut[FCurrentPlayTrack].data()
                                                                            : nullptr;
}

// ---- Stream events ----

void TPlayerFrame::StreamOpened()
{
    TTrackItem *entry = CurrentTrack();
    if (!entry)
        return;
    SetCurrentTrackStatus(tsPlay);
    // A requested start position is applied once, after the stream opens, and then cleared.
    if (entry->StartPosition > 0) {
        FFPlayPanel->SetStreamPosition(entry->StartPosition);
        entry->StartPosition = 0;
    }
    // A pause asked for while opening takes effect now that there is a stream to pause.
    if (FPauseFlag) {
        FPauseFlag = false;
        Pause();
    }
    emit BalloonShown((entry->Title1() + u'\n' + entry->Artist1()).trimmed());
    // A station is live: whatever length the engine guesses from what it buffered, it has none, so
    // it is never sought and shows no remaining time.
    const TSourceItem *source = entry->Sources().SelectedItem();
    const bool live = source && source->SourceType == stRadioStream;
    FTrackLength = live ? 0 : qMax(0, FFPlayPanel->StreamDuration());
    // Whether hours are shown is fixed here from the length, so all times of this entry keep one
    // format.
    FTimeWithHours = HasWholeHours(FTrackLength);
    FTimeRemain = FTrackLength > 0 ? QStringLiteral(" / ") + FormatSeconds(FTrackLength, FTimeWithHours) : QString();
    entry->SetTime1(FTrackLength);
    if (TTrackItem *mirror = MirroredEntry())
        mirror->SetTime1(FTrackLength);
    emit DisplayChanged();
}

void TPlayerFrame::StreamPosition()
{
    TTrackItem *entry = CurrentTrack();
    if (!entry)
        return;
    const int p = FFPlayPanel->StreamPosition();
    // The display is refreshed only when the reported position changes.
    if (p == FTrackPosition)
        return;
    FTrackPosition = p;
    // The stream plays: earlier failed openings no longer count.
    if (p > FOpenedAt)
        FFailuresInRow = 0;
    // Ten seconds of play past the opening point resets the radio reconnect pause to its first
    // value.
    if (p >= FOpenedAt + 10)
        FRadioRetryMs = RadioRetryFirstMs;
    FDisplay.ControlTimePassed = FormatSeconds(p, FTimeWithHours);
    // For a length of 200 and a position of 50, the remaining time is "-" followed by
    // FormatSeconds(150). With no length, the no-time text is shown instead.
    FDisplay.ControlTimeRemain = FTrackLength > 0 ? QStringLiteral("-") + FormatSeconds(qMax(0, FTrackLength - p), FTimeWithHours)
                                                  : QString::fromUtf8(NoTime);
    FDisplay.TimeRemain = u' ' + FormatSeconds(p, FTimeWithHours) + FTimeRemain;
    if (FTrackLength > 0)
        FDisplay.Progress = ProgressPercent(p, FTrackLength);

    const TSourceItem *source = entry->Sources().SelectedItem();
    if (source && source->SourceType == stRadioStream && FCurrentTrackStatus == tsPlay) {
        // The station's StreamTitle metadata, or the source name when the metadata is empty,
        // becomes the title. The rest runs only when that differs from the title already shown.
        QString title = FFPlayPanel->Engine()->MetadataValue(QStringLiteral("StreamTitle"));
        if (title.isEmpty())
            title = source->SourceName;
        if (title != FDisplay.ControlTitle) {
            SetTitleLabels(title);
            entry->FindMetadata(title);
            entry->SetPartOfCollection(!entry->Artist1().isEmpty());
            if (FPRadioStream)
                FPRadioStream->StreamTitleChanged(title);
            emit BalloonShown(title);
        }
    }
    emit DisplayChanged();
}

void TPlayerFrame::ReconnectRadio()
{
    const int delay = FRadioRetryMs;
    // Each reconnect doubles the next pause, up to RadioRetryMaxMs. The current pause is used this
    // time.
    FRadioRetryMs = qMin(RadioRetryMaxMs, FRadioRetryMs * 2);
    const quint64 generation = FPlayGeneration;
    QPointer<TTrackItem> entry = CurrentTrack();
    FDelayRunner(delay, [this, entry, generation] {
        // The delayed play is dropped if another entry started, playback stopped, or the entry was
        // freed in the meantime.
        if (entry && generation == FPlayGeneration && CurrentTrack() == entry)
            entry->Play();
    });
}

void TPlayerFrame::StreamClosed()
{
    if (FDestroying)
        return;
    TTrackItem *entry = CurrentTrack();
    if (!entry)
        return;
    const TSourceItem *source = entry->Sources().SelectedItem();
    const TSourceType kind = source ? source->SourceType : stFile;
    if (kind == stRadioStream) {
        // A station comes back by itself sooner or later; the pause keeps a dead one from hammering.
        ReconnectRadio();
        return;
    }
    // A file that closes while opening is not retried. It falls through to end-of-entry handling.
    if ((FCurrentTrackStatus == tsLoading || FCurrentTrackStatus == tsBuffering) && kind != stFile) {
        // A source that closes before playing is tried again, but not for ever.
        if (++FFailuresInRow >= MaxFailuresInRow) {
            FFailuresInRow = 0;
            TrackRetryMessage(QString::fromUtf8(OpenFailedText));
            return;
        }
        entry->Play();
        return;
    }
    EndOfEntry();
}

bool TPlayerFrame::NextIsPlayable() const
{
    const TTrackItem *next = Track(FCurrentPlayTrack + 1);
    return next && (!next->OrigTitle().isEmpty() || !next->OrigArtist().isEmpty());
}

void TPlayerFrame::EndOfEntry()
{
    SetCurrentTrackStatus(tsStop);
    // Artist radio without shuffle moves to the next row that has a title or an artist. With none,
    // it stops.
    if (FPlayerMode == pmRadioByArtist && !FShuffle) {
        // Rows that failed keep their error and are passed over; a row still loading starts by itself
        // once it has its recording, as the player then has no current entry.
        for (int i = FCurrentPlayTrack + 1; i < TrackIn.size(); ++i) {
            if (!TrackIn[i]->OrigTitle().isEmpty() || !TrackIn[i]->OrigArtist().isEmpty()) {
                TrackPlay(TrackIn[i]);
                return;
            }
        }
        Stop();
        return;
    }
    const bool last = FCurrentPlayTrack + 1 >= TrackIn.size();
    // Without shuffle, playback stops at the last entry or before an entry with no title and no
    // artist. With shuffle, it stops once every entry has played.
    if ((!FShuffle && (last || !NextIsPlayable())) || (FShuffle && AllShufflePlayed()))
        Stop();
    else
        Next();
}

void TPlayerFrame::StreamError(int code)
{
    TTrackItem *entry = CurrentTrack();
    if (!entry)
        return;
    if (code == secBrokeOff) {
        const int p = FFPlayPanel->StreamPosition();
        // A break more than 3 seconds before the known end resumes from where it broke. Nearer the
        // end it is handled like a normal close.
        if (p < entry->Time1() - 3) {
            // A stream that keeps breaking at the same place is not resumed for ever either.
            if (p <= FOpenedAt && ++FFailuresInRow >= MaxFailuresInRow) {
                FFailuresInRow = 0;
                TrackRetryMessage(QString::fromUtf8(OpenFailedText));
                return;
            }
            SetCurrentTrackStatus(tsLoading);
            entry->StartPosition = p;
            entry->Play();
        } else {
            StreamClosed();
        }
        return;
    }
    if (code == secOpenFailed) {
        // The engine tells a refused opening apart; the player treats it as a stream that closed.
        StreamClosed();
        return;
    }
    ShowMessage(QStringLiteral("FFPlay unknown error - %1").arg(code));
}

// ---- Artist radio ----

bool TPlayerFrame::RadioByArtistBusy() const
{
    return FRadioByArtistThread && FRadioByArtistThread->Busy();
}

void TPlayerFrame::SetLastFMKeys(const QString &key, const QString &secret)
{
    FLastFMKey = key;
    FLastFMSecret = secret;
}

void TPlayerFrame::ForgetRadioTile(TRadioTile *tile)
{
    if (FPRadioStream == tile)
        FPRadioStream.clear();
    if (FPRadioByArtist == tile)
        FPRadioByArtist.clear();
}

void TPlayerFrame::SendRadioByArtist(TRadioTile *tile, const QString &artistName)
{
    FPlayerMode = pmRadioByArtist;
    // The mode is set even when a list is still being built, but no second build starts.
    if (RadioByArtistBusy())
        return;
    if (tile)
        tile->SetStatus(tsLoading);
    QPointer<TRadioTile> artistTile(tile);
    FRadioByArtistThread = std::make_unique<TRadioByArtistThread>(
        artistName, FLastFMKey, FLastFMSecret,
        [this, artistTile](const QStringList &artists, const QString &error) { RadioByArtistReady(artistTile, artists, error); });
}

void TPlayerFrame::RadioByArtistReady(const QPointer<TRadioTile> &tile, const QStringList &artists, const QString &error)
{
    // Something else was started while the list was being built.
    if (FPlayerMode != pmRadioByArtist) {
        if (tile)
            tile->SetStatus(tsStop);
        return;
    }
    if (!error.isEmpty()) {
        if (tile)
            tile->SetStatus(tsStop);
        ShowMessage(QStringLiteral("Ошибка формирования радио: ") + error);
        return;
    }
    ResetQueue();
    // Set again because ResetQueue returned to standard mode.
    FPlayerMode = pmRadioByArtist;
    FPRadioByArtist = tile;
    FRadioByArtist = artists;
    AppendRadioRow();
    // The first row becomes current while it still waits for its recording, so loading shows at
    // once. RadioRowLoaded then plays it.
    FCurrentPlayTrack = 0;
    SetCurrentTrackStatus(tsLoading);
    SetTitleLabels(QStringLiteral("Загрузка..."));
    emit QueueChanged();
}

void TPlayerFrame::AppendRadioRow()
{
    if (FRadioByArtist.isEmpty())
        return;
    // The last artist in the list is picked only when it is the only one.
    const QString artist = FRadioByArtist[RandomIndexExceptLast(int(FRadioByArtist.size()))];
    TTrackItem *row = NewEntry(int(TrackIn.size()));
    row->LoadRandomTrack(artist);
    emit QueueChanged();
}

void TPlayerFrame::RadioRowLoaded(TTrackItem *row)
{
    const int index = IndexOf(row);
    if (index < 0 || FPlayerMode != pmRadioByArtist)
        return;
    FRadioFailuresInRow = 0;
    // Plays the queue's last row when it is the only row, or when nothing is current, for example
    // after EndOfEntry stopped with no loaded row ahead.
    if (TrackIn.size() == 1 || !CurrentTrack())
        PlayIndex(int(TrackIn.size()) - 1);
}

void TPlayerFrame::RadioRowFailed(TTrackItem *row, const QString &error)
{
    const int index = IndexOf(row);
    if (index < 0 || FPlayerMode != pmRadioByArtist)
        return;
    const QString message = QStringLiteral("Ошибка формирования радио: ") + error;
    // When the only row fails, the radio ends with the message.
    if (TrackIn.size() == 1) {
        SetCurrentTrackStatus(tsStop);
        Stop();
        ShowMessage(message);
        return;
    }
    // The radio goes on with another artist; a lasting outage ends it with the message instead of
    // filling the queue with failed rows.
    if (++FRadioFailuresInRow >= MaxFailuresInRow) {
        ShowMessage(message);
        return;
    }
    // Only a failure of the last row appends a replacement, which keeps one row ahead of the one
    // playing.
    if (index == TrackIn.size() - 1)
        AppendRadioRow();
}

// ---- Visibility ----

void TPlayerFrame::SetVisible(bool visible)
{
    FVisible = visible;
    if (visible)
        MainWindowActivated();
}

void TPlayerFrame::MainWindowActivated()
{
    // Only a start held back by SendFiles or SendSource while hidden is resumed here.
    if (!FWaitPlay)
        return;
    FWaitPlay = false;
    PlayIndex(0);
}

// ---- Source failure dialog ----

void TPlayerFrame::TrackRetryMessage(const QString &text)
{
    FTrackRetry = true;
    FTrackRetryText = text;
    emit TrackRetryShow(text);
    emit DisplayChanged();
}

bool TPlayerFrame::TrackRetryNextEnabled() const
{
    return FCurrentPlayTrack >= 0 && FCurrentPlayTrack + 1 < TrackIn.size();
}

void TPlayerFrame::CloseTrackRetry()
{
    if (!FTrackRetry)
        return;
    FTrackRetry = false;
    emit TrackRetryClosed();
}

void TPlayerFrame::TrackRetryButton(int result)
{
    if (!FTrackRetry)
        return;
    // Taken before the dialog closes, while FCurrentPlayTrack still names the failed entry.
    const bool nextEnabled = TrackRetryNextEnabled();
    CloseTrackRetry();
    FFailuresInRow = 0;
    const quint64 generation = FPlayGeneration;
    switch (result) {
    case trrStop:
        Stop();
        break;
    case trrNext:
        if (nextEnabled) {
            const int next = FCurrentPlayTrack + 1;
            // Runs from the event loop after this handler returns.
            QMetaObject::invokeMethod(this, [this, next] { PlayIndex(next); }, Qt::QueuedConnection);
        }
        break;
    case trrRetry:
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                // A retry is dropped if anything started or stopped playback in between.
                if (generation == FPlayGeneration)
                    RestartCurrent();
            },
            Qt::QueuedConnection);
        break;
    default:
        break;
    }
}

void TPlayerFrame::RestartCurrent()
{
    TTrackItem *entry = CurrentTrack();
    if (!entry)
        return;
    // A stopped entry is started over through TrackPlay. One still opening or playing only reopens
    // its source.
    if (FCurrentTrackStatus == tsStop)
        TrackPlay(entry);
    else
        entry->Play();
}

// ---- Display ----

void TPlayerFrame::SetTitleLabels(const QString &text)
{
    FDisplay.PlayingNow = text;
    FDisplay.ControlTitle = text;
    emit DisplayChanged();
}

void TPlayerFrame::ShowPicture(bool show)
{
    FDisplay.PictureShown = show;
    emit DisplayChanged();
}

void TPlayerFrame::SetHDButtonVisible(bool visible)
{
    FDisplay.HDVisible = visible;
    emit DisplayChanged();
}

void TPlayerFrame::SetCover(const QString &path)
{
    FCoverLookup.reset();
    FDisplay.Cover = path;
    FDisplay.CoverPicture = QImage();
    emit DisplayChanged();
}

void TPlayerFrame::LookupCover(TTrackItem *entry, int albumGroupID, const QString &albumTitle, const QString &artist)
{
    // A cover is looked up only for the current entry and only when a lookup factory has been set.
    if (!FCoverLookupFactory || !entry || entry != CurrentTrack())
        return;
    QPointer<TTrackItem> owner(entry);
    // Replacing FCoverLookup releases any earlier lookup, so one lookup at most is in flight.
    FCoverLookup = FCoverLookupFactory(albumGroupID, albumTitle, artist, [this, owner](const QImage &picture) {
        // The entry may have ended meanwhile: its cover is no longer the one to show.
        if (!owner || owner != CurrentTrack() || picture.isNull())
            return;
        FDisplay.CoverPicture = picture;
        emit DisplayChanged();
    });
}

void TPlayerFrame::SetAlbumReleaseID(int id)
{
    FAlbumReleaseID = id;
    // An album release and a disc id exclude each other. Setting a non-zero value of one clears
    // the other.
    if (id != 0)
        FDiscID.clear();
}

void TPlayerFrame::SetDiscID(const QString &discID)
{
    FDiscID = discID;
    if (!discID.isEmpty())
        FAlbumReleaseID = 0;
}

void TPlayerFrame::AlbumArrived(int albumId)
{
    if (FDiscID.isEmpty() || !FDB)
        return;
    // Runs only while a disc id is pending. An album that has no release for that disc changes
    // nothing.
    const int releaseId = FDB->GetAlbumReleaseID(albumId, FDiscID);
    if (releaseId == 0)
        return;
    SetAlbumReleaseID(releaseId);
    TSqlQuery select = FDB->Query("TrackSelect");
    select.Bind(QStringLiteral("id_album_release"), releaseId).Exec();
    const TSqlRows &rows = select.Rows();
    // Library ids are copied row by row onto the queue entry at the same index, up to the shorter
    // of the two lists.
    for (int row = 0; row < rows.Count() && row < TrackIn.size(); ++row) {
        TTrackItem *entry = TrackIn[row];
        entry->TrackID = rows.Value(row, QStringLiteral("id")).toInt();
        entry->ArtistID = rows.Value(row, QStringLiteral("ArtistID")).toInt();
        entry->AlbumGroupID = rows.Value(row, QStringLiteral("AlbumID")).toInt();
    }
}

void TPlayerFrame::RefreshMenuButtons()
{
    TTrackItem *entry = CurrentTrack();
    FDisplay.ArtistEnabled = entry && (!entry->ArtistMBID.isEmpty() || entry->ArtistID != 0);
    FDisplay.FavouriteOn = false;
    if (entry && FDB) {
        try {
            // A favourites id of 0 means the playlists are not loaded yet. A failure here is
            // logged and the button shows off.
            if (FPlaylists.FavouritesID() == 0)
                FPlaylists.Load();
            FDisplay.FavouriteOn = entry->InPlaylist(FPlaylists.FavouritesID());
        } catch (const EError &e) {
            WriteLog(QStringLiteral("Favourite button error: ") + e.Message());
        }
    }
    emit DisplayChanged();
}

void TPlayerFrame::ToggleFavourite()
{
    TTrackItem *entry = CurrentTrack();
    if (!entry || !FDB)
        return;
    if (FPlaylists.FavouritesID() == 0)
        FPlaylists.Load();
    const int favourites = FPlaylists.FavouritesID();
    if (entry->InPlaylist(favourites))
        entry->DelInPlaylist(favourites);
    else
        entry->AddInPlaylist(favourites);
    RefreshMenuButtons();
}

const TSourceItem *TPlayerFrame::CurrentSource() const
{
    const TTrackItem *entry = CurrentTrack();
    return entry ? entry->Sources().SelectedItem() : nullptr;
}

TShareRequest TPlayerFrame::Share(int action)
{
    const TSourceItem *source = CurrentSource();
    if (!source)
        return {};
    // A copy is handed on, not a pointer into the entry's source list. Opening anything but a file
    // elsewhere pauses playback first.
    const TSourceItem copy = *source;
    if (action == saOpen && copy.SourceType != stFile)
        Pause();
    return ShareRequest(copy, action);
}

// ---- Source playback ----

void TPlayerFrame::OpenStream(const QString &url, int flags)
{
    const TTrackItem *entry = CurrentTrack();
    // FOpenedAt records the position this opening starts from. StreamPosition and StreamError
    // compare against it to tell progress from repeated breaks.
    FOpenedAt = entry ? entry->StartPosition : 0;
    FFPlayPanel->StreamOpen(url, flags);
}

void TPlayerFrame::CloseStream()
{
    if (FFPlayPanel)
        FFPlayPanel->StreamClose();
}

void TPlayerFrame::FreeResolvers()
{
    for (auto &slot : FYouTubeDL)
        slot.reset();
    for (auto &slot : FAccountResolvers)
        slot.reset();
}

bool TPlayerFrame::ResolverRunning(TResolverSlot slot) const
{
    // The two YouTube slots index FYouTubeDL directly. The account slots are offset by
    // rsVKAudioStream into FAccountResolvers.
    if (slot == rsYouTubeDL || slot == rsYouTubeDL_HD)
        return FYouTubeDL[slot] != nullptr;
    return FAccountResolvers[slot - rsVKAudioStream] != nullptr;
}

void TPlayerFrame::StartYouTubeDL(TResolverSlot slot, const QString &format, const QString &pageUrl,
                                  std::function<void(const QString &result)> onResult)
{
    if (slot != rsYouTubeDL && slot != rsYouTubeDL_HD)
        return;
    FYouTubeDL[slot] = std::make_unique<TYouTubeDL>(
        TYouTubeDL::GetUrlArgs(format, pageUrl),
        [onResult](TYouTubeDL *resolver) {
            // The handler may free this resolver: keep what it needs on the stack.
            const auto handler = onResult;
            const QString result = resolver->Result();
            handler(result);
        },
        this, FYouTubeDLTool);
}

void TPlayerFrame::YouTubeDLResult(const QString &result)
{
    // Empty tool output becomes a could-not-execute text, which then fails the http check in
    // ResolverResult. Video mode asks for a stream with picture.
    ResolverResult(result.isEmpty() ? QStringLiteral("youtube-dl: ") + QString::fromUtf8(TConsoleRunner::CouldNotExecute) : result,
                   FShowVideo ? sfVideo : sfAudio, QStringLiteral("YouTubeDL error: "));
}

void TPlayerFrame::StartAccountResolver(const TSourceItem &source)
{
    const int slot = AccountSlot(source.SourceType);
    // Kinds outside the four account slots start nothing.
    if (slot < 0 || slot >= 4)
        return;
    const TResolverFactory factory = TSourceKinds::Instance().Resolver(source.SourceType);
    // A kind with no registered resolver is answered at once with an unavailable message, which
    // reaches the retry dialog.
    if (!factory) {
        AccountResolverResult(source.SourceType, QStringLiteral("Источник ") + SourceTypeLabel(source.SourceType)
                                                     + QStringLiteral(" недоступен"));
        return;
    }
    const TSourceType type = source.SourceType;
    FAccountResolvers[slot] = factory(source, [this, type](const QString &result) { AccountResolverResult(type, result); });
}

void TPlayerFrame::AccountResolverResult(TSourceType type, const QString &result)
{
    switch (type) {
    case stVK:
        ResolverResult(result, sfAudio, QStringLiteral("VK play error: "));
        break;
    case stOneDrive:
        ResolverResult(result, sfDownload, QStringLiteral("OneDrive play error: "));
        break;
    case stGoogleDrive:
        ResolverResult(result, sfAudio, QStringLiteral("GoogleDrive play error: "));
        break;
    case stDropBox:
        ResolverResult(result, sfAudio, QStringLiteral("DropBox play error: "));
        break;
    default:
        break;
    }
}

void TPlayerFrame::ResolverResult(const QString &result, int flags, const QString &logPrefix)
{
    SetCurrentTrackStatus(tsBuffering);
    // A result starting with "http" is a stream address and is opened. Anything else is an error
    // text, which is logged and shown in the retry dialog.
    if (result.startsWith(QLatin1String("http"))) {
        OpenStream(result, flags);
        return;
    }
    WriteLog(logPrefix + result);
    TrackRetryMessage(result);
}

void TPlayerFrame::ShowMessage(const QString &text)
{
    emit MessageShown(text);
}

void TPlayerFrame::SetDelayRunner(TDelayRunner runner)
{
    FDelayRunner = std::move(runner);
}
