/*
 * Carries the remote control's reads and commands over to the player window's thread and waits for
 * them there. Every call goes through WithPlayer, which runs its work through the TUiCaller and
 * reports false when the call could not run or the player is gone. Read lets requests with the
 * same key share one read as long as that read has not begun. ReadLater instead queues reads and
 * answers them together in a single queued RunLaterReads pass. CancelCalls and ResumeCalls stop
 * and restart both paths, and FReadsMutex guards FReads and the fields of the queued reads.
 */
#include "remote/RemotePlayer.h"

#include "player/PlayerFrame.h"
#include "player/SourceKinds.h"
#include "player/TrackItem.h"
#include "remote/RemoteJson.h"

#include <cmath>

namespace {

TRemoteEntry EntryOf(const TTrackItem &item)
{
    return TRemoteEntry{item.Title1(), item.Artist1(), item.TimeText(), item.Time1(), item.ArtistID};
}

} // namespace

TRemotePlayer::TRemotePlayer(TPlayerFrame *player, QObject *parent)
    : QObject(parent), FPlayer(player), FCaller(this)
{
}

TRemotePlayer::~TRemotePlayer()
{
    // Any queued reads still waiting get their done call, with ok false, before the object goes
    // away.
    CancelCalls();
}

bool TRemotePlayer::WithPlayer(const std::function<void(TPlayerFrame &)> &fn)
{
    // had stays false when the QPointer was cleared by the player's destruction. This tells a
    // missing player apart from a call that did run.
    bool had = false;
    const bool ran = FCaller.Call([&] {
        if (TPlayerFrame *player = FPlayer.data()) {
            had = true;
            fn(*player);
        }
    });
    return ran && had;
}

struct TRemotePlayer::TSharedRead {
    bool Started = false; // the window's thread began reading: later readers need a read of their own
    bool Done = false;
    bool Ok = false;
    TRemotePlayerView View;
};

// The key uses sourcesEntry only when sources are read, and -1 otherwise. Example: parts 1 with
// entries 3 and 7 both give the key (1, -1) and share one read.
bool TRemotePlayer::Read(int parts, int sourcesEntry, TRemotePlayerView &view)
{
    // Requests that arrive together share one read on the window's thread, as long as it has not begun:
    // each still sees the state of a moment after it arrived.
    const std::pair<int, int> key{parts, (parts & vpSources) ? sourcesEntry : -1};
    std::shared_ptr<TSharedRead> read;
    bool leader = false;
    {
        std::lock_guard lock(FReadsMutex);
        std::shared_ptr<TSharedRead> &slot = FReads[key];
        // A new read starts when the key has none, or when the one there has already begun on the
        // window's thread. Otherwise this request joins that read and waits for it.
        if (!slot || slot->Started) {
            slot = std::make_shared<TSharedRead>();
            leader = true;
        }
        read = slot;
    }
    if (leader) {
        // The callback marks the read as begun from inside the window's thread, under the same
        // mutex. A request that arrives after that moment therefore starts its own read instead of
        // taking older state.
        const bool ok = ReadNow(parts, sourcesEntry, read->View, [&] {
            std::lock_guard lock(FReadsMutex);
            read->Started = true;
        });
        // Done and Ok are set under the mutex before notify_all, and waiters test Done under that
        // mutex, so none can miss the wake-up. The finished read stays in its slot until a later
        // request replaces it.
        std::lock_guard lock(FReadsMutex);
        read->Ok = ok;
        read->Done = true;
        read->Started = true;
        FReadDone.notify_all();
    } else {
        std::unique_lock lock(FReadsMutex);
        // Each waiter tests its own read's Done, because one notify_all wakes the waiters of every
        // key.
        FReadDone.wait(lock, [&] { return read->Done; });
    }
    view = read->View;
    return read->Ok;
}

void TRemotePlayer::ReadLater(int parts, int sourcesEntry, TReadDone done)
{
    bool schedule = false;
    bool cancelled = false;
    {
        std::lock_guard lock(FReadsMutex);
        cancelled = FLaterCancelled;
        if (!cancelled) {
            FLaterReads.push_back({parts, sourcesEntry, std::move(done)});
            // Only the first read after a pass schedules RunLaterReads. Later reads join the queue
            // that pass will empty.
            schedule = !FLaterScheduled;
            FLaterScheduled = true;
        }
    }
    if (cancelled) {
        done(false, TRemotePlayerView());
        return;
    }
    // The call is queued to this object's thread, so RunLaterReads runs on the window's thread
    // after the current event, never inside this call.
    if (schedule)
        QMetaObject::invokeMethod(this, &TRemotePlayer::RunLaterReads, Qt::QueuedConnection);
}

int TRemotePlayer::QueuedReads()
{
    std::lock_guard lock(FReadsMutex);
    return int(FLaterReads.size());
}

void TRemotePlayer::RunLaterReads()
{
    std::vector<TLaterRead> reads;
    {
        std::lock_guard lock(FReadsMutex);
        // The whole list is taken and the flag cleared in one step. A ReadLater that arrives
        // during this pass therefore schedules a fresh run instead of being lost.
        reads.swap(FLaterReads);
        FLaterScheduled = false;
    }
    std::map<std::pair<int, int>, std::pair<bool, TRemotePlayerView>> made;
    for (TLaterRead &read : reads) {
        const std::pair<int, int> key{read.Parts, (read.Parts & vpSources) ? read.Entry : -1};
        auto it = made.find(key);
        if (it == made.end()) {
            TRemotePlayerView view;
            const bool ok = ReadNow(read.Parts, read.Entry, view, [] {});
            // The serial counts the distinct reads made for ReadLater, so callers that hold equal
            // serials were given the very same view.
            view.Serial = ++FLaterSerial;
            it = made.emplace(key, std::pair{ok, std::move(view)}).first;
        }
        read.Done(it->second.first, it->second.second);
    }
}

void TRemotePlayer::CancelCalls()
{
    // The caller is cancelled first, so waiting Read and command calls return false. Then the
    // queued reads are answered with ok false, and FLaterCancelled makes any later ReadLater
    // answer at once.
    FCaller.Cancel();
    std::vector<TLaterRead> reads;
    {
        std::lock_guard lock(FReadsMutex);
        FLaterCancelled = true;
        reads.swap(FLaterReads);
    }
    for (TLaterRead &read : reads)
        read.Done(false, TRemotePlayerView());
}

void TRemotePlayer::ResumeCalls()
{
    FCaller.Resume();
    std::lock_guard lock(FReadsMutex);
    FLaterCancelled = false;
}

bool TRemotePlayer::ReadNow(int parts, int sourcesEntry, TRemotePlayerView &view, const std::function<void()> &started)
{
    return WithPlayer([&](TPlayerFrame &player) {
        // started is called before any state is read, so a request that joins this read still gets
        // state taken after it arrived.
        started();
        view.Current = player.PlayingTrackIndex();
        view.Position = player.TrackPosition();
        view.Volume = player.Volume();
        view.Status = int(player.CurrentTrackStatus());
        view.PlayVisible = player.PlayButtonVisible();
        view.PauseVisible = player.PauseButtonVisible();
        view.Video = player.ShowVideo();
        view.Error = player.TrackRetry();
        view.QueueCount = player.Count();
        TTrackItem *current = player.CurrentTrack();
        view.HasCurrent = current != nullptr;
        if (current)
            view.CurrentEntry = EntryOf(*current);
        // Every row is copied only with vpQueue; QueueCount is filled on every read.
        if (parts & vpQueue)
            for (int i = 0; i < player.Count(); ++i)
                view.Queue << EntryOf(*player.Track(i));
        if (parts & vpSources) {
            // When Track gives no entry, the sources part stays at index -1 with no captions.
            if (TTrackItem *entry = player.Track(sourcesEntry)) {
                if (entry->SourcesMenuBuilt()) {
                    view.SourceIndex = entry->SourcesMenu()->Checked();
                    view.SourceCaptions = entry->SourcesMenu()->Captions();
                } else {
                    // The lines its menu would show, without building it here.
                    const TSources &sources = entry->Sources();
                    for (int i = 0; i < sources.Count(); ++i)
                        view.SourceCaptions << SourceTypeLabel(sources.GetItem(i).SourceType) + u' '
                                + sources.GetItem(i).SourceName;
                    view.SourceIndex = sources.ItemIndex();
                }
            }
        }
        if ((parts & vpShare) && current) {
            if (const TSourceItem *source = current->Sources().SelectedItem()) {
                view.HasShareSource = true;
                view.ShareName = source->SourceName;
                view.ShareBrowseUrl = source->BrowseUrl;
            }
        }
    });
}

bool TRemotePlayer::PlayControl(const QString &value)
{
    return WithPlayer([&](TPlayerFrame &player) {
        if (value == QLatin1String("play_pause"))
            player.PressPlayPause();
        else if (value == QLatin1String("next"))
            player.Next();
        else if (value == QLatin1String("prev"))
            player.Previous();
    });
}

bool TRemotePlayer::PlayTrack(int index, int sourceIndex)
{
    return WithPlayer([&](TPlayerFrame &player) {
        TTrackItem *entry = player.Track(index);
        if (!entry)
            return;
        if (sourceIndex < 0) {
            entry->Click();
            return;
        }
        // An index past the entry's sources does nothing. Otherwise the menu button is pressed
        // first and then the line is chosen, in the order a user would.
        if (sourceIndex >= entry->Sources().Count())
            return;
        entry->SourcesMenuButtonClick();
        entry->MenuItemClick(sourceIndex);
    });
}

bool TRemotePlayer::PlayAlbumRelease(int albumReleaseID, int index)
{
    return WithPlayer([&](TPlayerFrame &player) { player.SendPlaylistTrack(albumReleaseID, index); });
}

bool TRemotePlayer::VideoToggle()
{
    return WithPlayer([&](TPlayerFrame &player) {
        player.SetShowVideo(!player.ShowVideo());
        // Without the FullScreenNow hook the window counts as not full-screen. Switching video on
        // then calls EnterFullScreen if it is set, and switching it off never calls
        // CloseFullScreen.
        const bool fullScreen = FullScreenNow && FullScreenNow();
        if (player.ShowVideo() && !fullScreen && EnterFullScreen)
            EnterFullScreen();
        else if (!player.ShowVideo() && fullScreen && CloseFullScreen)
            CloseFullScreen();
    });
}

bool TRemotePlayer::SetVolume(int value)
{
    return WithPlayer([&](TPlayerFrame &player) { player.SetVolume(value); });
}

bool TRemotePlayer::SetPositionPercent(int percent)
{
    return WithPlayer([&](TPlayerFrame &player) {
        TTrackItem *current = player.CurrentTrack();
        if (!current)
            return;
        // The position in seconds is that percent of the current entry's length, rounded half to
        // even. Example: 200 s at 37 gives 74; 250 s at 1 gives 2.5, which rounds to 2.
        player.SetTrackPosition(int(RoundHalfEven(double(current->Time1()) / 100.0 * percent)));
    });
}

bool TRemotePlayer::PressRetryButton(int result)
{
    return WithPlayer([&](TPlayerFrame &player) { player.TrackRetryButton(result); });
}
