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
    FCaller.Cancel();
}

bool TRemotePlayer::WithPlayer(const std::function<void(TPlayerFrame &)> &fn)
{
    bool had = false;
    const bool ran = FCaller.Call([&] {
        if (TPlayerFrame *player = FPlayer.data()) {
            had = true;
            fn(*player);
        }
    });
    return ran && had;
}

bool TRemotePlayer::Read(int parts, int sourcesEntry, TRemotePlayerView &view)
{
    return WithPlayer([&](TPlayerFrame &player) {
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
        if (parts & vpQueue)
            for (int i = 0; i < player.Count(); ++i)
                view.Queue << EntryOf(*player.Track(i));
        if (parts & vpSources) {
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
        player.SetTrackPosition(int(RoundHalfEven(double(current->Time1()) / 100.0 * percent)));
    });
}

bool TRemotePlayer::PressRetryButton(int result)
{
    return WithPlayer([&](TPlayerFrame &player) { player.TrackRetryButton(result); });
}
