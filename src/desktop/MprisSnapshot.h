#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

class TPlayerFrame;

// The player as a desktop media widget sees it, read in one go. Comparing two readings gives the
// properties a PropertiesChanged signal has to carry.
struct TMprisSnapshot {
    static constexpr const char *NoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

    QString PlaybackStatus = QStringLiteral("Stopped"); // "Playing", "Paused" or "Stopped"
    QString TrackId = QString::fromLatin1(NoTrack);      // a D-Bus object path
    QString Title;
    QStringList Artists;
    QString Album;
    qint64 LengthUs = 0;
    QString ArtUrl;
    double Volume = 1.0;
    bool Shuffle = false;
    bool CanGoNext = false;
    bool CanGoPrevious = false;
    bool CanPlay = false;
    bool CanPause = false;
    bool CanSeek = false;

    // trackId names the current start of an entry; artUrl is the cover as a file URL, or empty.
    static TMprisSnapshot Read(const TPlayerFrame &player, const QString &trackId, const QString &artUrl);

    // The xesam/mpris metadata map: only the track id while nothing is current.
    QVariantMap Metadata() const;
    // The Player interface's properties that differ from before.
    QVariantMap ChangedFrom(const TMprisSnapshot &before) const;
    // The status word for a player status, a pause asked for while loading counting as paused.
    static QString StatusText(int status, bool hasCurrent, bool pauseAsked);
};
