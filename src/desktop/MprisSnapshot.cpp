/*
 * Builds a value snapshot of everything the MPRIS player interface publishes, and compares
 * snapshots. Read takes it from the player frame, and Metadata turns it into the bus metadata map.
 * ChangedFrom lists only the properties that differ; the service sends those in PropertiesChanged
 * and keeps the new snapshot as its baseline.
 */
#include "desktop/MprisSnapshot.h"

#include "player/PlayerFrame.h"
#include "player/TrackItem.h"

#include <QDBusObjectPath>

QString TMprisSnapshot::StatusText(int status, bool hasCurrent, bool pauseAsked)
{
    // With no current entry the status is Stopped, whatever the player's status code.
    if (!hasCurrent)
        return QStringLiteral("Stopped");
    switch (status) {
    case tsPlay:
        return QStringLiteral("Playing");
    case tsPause:
        return QStringLiteral("Paused");
    case tsLoading:
    case tsBuffering:
        // The user asked to play: the widget shows it so while the source is found and opened.
        return pauseAsked ? QStringLiteral("Paused") : QStringLiteral("Playing");
    default:
        return QStringLiteral("Stopped");
    }
}

TMprisSnapshot TMprisSnapshot::Read(const TPlayerFrame &player, const QString &trackId, const QString &artUrl)
{
    TMprisSnapshot s;
    const TTrackItem *entry = player.CurrentTrack();
    const int index = player.PlayingTrackIndex();
    const int count = player.Count();
    s.PlaybackStatus = StatusText(player.CurrentTrackStatus(), entry != nullptr, player.PauseFlag());
    s.Volume = player.Volume() / 100.0;
    s.Shuffle = player.Shuffle();
    if (player.Shuffle()) {
        // The size of ShuffleTracks is compared with the queue count. With 3 of 5, both flags are
        // true; with 5 of 5, next is false; with 1, previous is false.
        const qsizetype played = player.ShuffleTracks().size();
        s.CanGoNext = entry && played < count;
        s.CanGoPrevious = played >= 2;
    } else {
        // In order, index 0 of 3 allows next only, and index 2 of 3 allows previous only.
        s.CanGoNext = index + 1 < count;
        s.CanGoPrevious = index > 0;
    }
    s.CanPlay = count > 0;
    s.CanPause = entry != nullptr;
    // Without an entry, the remaining fields keep the snapshot's defaults, so CanSeek stays false.
    if (!entry)
        return s;
    s.TrackId = trackId;
    // Title1 and Artist1 are preferred, with OrigTitle and OrigArtist used when they are empty.
    s.Title = entry->Title1().isEmpty() ? entry->OrigTitle() : entry->Title1();
    const QString artist = entry->Artist1().isEmpty() ? entry->OrigArtist() : entry->Artist1();
    if (!artist.isEmpty())
        s.Artists = QStringList{artist};
    s.Album = entry->AlbumTitle;
    // The player's length is used when known, otherwise the entry's Time1. Seconds become
    // microseconds, so 215 gives 215000000.
    const int length = player.TrackLength() > 0 ? player.TrackLength() : entry->Time1();
    s.LengthUs = qint64(length) * 1000000;
    s.ArtUrl = artUrl;
    // Seeking is allowed only with a known length and while playing or paused, never while loading
    // or buffering.
    s.CanSeek = player.TrackLength() > 0 && (player.CurrentTrackStatus() == tsPlay || player.CurrentTrackStatus() == tsPause);
    return s;
}

QVariantMap TMprisSnapshot::Metadata() const
{
    QVariantMap map;
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(TrackId)));
    // For the no-track id, only mpris:trackid is sent.
    if (TrackId == QLatin1String(NoTrack))
        return map;
    // Length, art, artists and album are left out when unknown rather than sent empty; the title
    // is always included.
    if (LengthUs > 0)
        map.insert(QStringLiteral("mpris:length"), LengthUs);
    if (!ArtUrl.isEmpty())
        map.insert(QStringLiteral("mpris:artUrl"), ArtUrl);
    map.insert(QStringLiteral("xesam:title"), Title);
    if (!Artists.isEmpty())
        map.insert(QStringLiteral("xesam:artist"), Artists);
    if (!Album.isEmpty())
        map.insert(QStringLiteral("xesam:album"), Album);
    return map;
}

QVariantMap TMprisSnapshot::ChangedFrom(const TMprisSnapshot &before) const
{
    QVariantMap changed;
    if (PlaybackStatus != before.PlaybackStatus)
        changed.insert(QStringLiteral("PlaybackStatus"), PlaybackStatus);
    // A change in any metadata field resends the whole Metadata map, because the bus carries it as
    // one property.
    if (TrackId != before.TrackId || Title != before.Title || Artists != before.Artists || Album != before.Album
        || LengthUs != before.LengthUs || ArtUrl != before.ArtUrl)
        changed.insert(QStringLiteral("Metadata"), Metadata());
    if (Volume != before.Volume)
        changed.insert(QStringLiteral("Volume"), Volume);
    if (Shuffle != before.Shuffle)
        changed.insert(QStringLiteral("Shuffle"), Shuffle);
    // Each Can* flag is included only when its value flipped.
    const auto flag = [&](const char *name, bool now, bool was) {
        if (now != was)
            changed.insert(QString::fromLatin1(name), now);
    };
    flag("CanGoNext", CanGoNext, before.CanGoNext);
    flag("CanGoPrevious", CanGoPrevious, before.CanGoPrevious);
    flag("CanPlay", CanPlay, before.CanPlay);
    flag("CanPause", CanPause, before.CanPause);
    flag("CanSeek", CanSeek, before.CanSeek);
    return changed;
}
