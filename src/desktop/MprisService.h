#pragma once

#include "desktop/MprisSnapshot.h"
#include "player/PlayerFrame.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

class TMprisPlayerAdaptor;
class TMprisRootAdaptor;

// The player on the session bus as an MPRIS2 media player, so that media keys, desktop widgets and
// playerctl drive it. Follows the player's status broadcast and display changes and tells the bus what
// changed. Lives on the user-interface thread with the player.
class TMprisService : public QObject {
    Q_OBJECT
public:
    static constexpr const char *ServiceName = "org.mpris.MediaPlayer2.tunelark";
    static constexpr const char *ObjectPath = "/org/mpris/MediaPlayer2";
    static constexpr const char *PlayerInterface = "org.mpris.MediaPlayer2.Player";

    TMprisService(TPlayerFrame *player, const QDBusConnection &bus, QObject *parent = nullptr);
    ~TMprisService() override;

    // Claims the bus name (a second copy of the program takes a name of its own) and exports the
    // object. False, with ErrorText, when the bus refuses.
    bool Register();
    QString RegisteredName() const { return FName; }
    QString ErrorText() const { return FError; }

    // The main window's part: bring it to the front, close the program. Unset: the bus is told it cannot.
    std::function<void()> OnRaise;
    std::function<void()> OnQuit;

    // --- For the adaptors ---
    TPlayerFrame *Player() const { return FPlayer; }
    TMprisSnapshot Current() const;
    qint64 PositionUs() const;
    void Play();
    void PlayPause();
    // Next, Previous, Pause, Stop: what the player does for them.
    void Call(void (TPlayerFrame::*action)());
    void Seek(qint64 offsetUs);
    void SetPosition(const QString &trackId, qint64 positionUs);
    void SetVolume(double volume);
    void SetShuffle(bool on);
    void OpenUri(const QString &uri);

private:
    void StatusBroadcast(int status);
    void ScheduleRefresh();
    void Refresh();
    void SeekTo(qint64 positionUs);
    QString ArtUrl() const;

    QPointer<TPlayerFrame> FPlayer;
    QDBusConnection FBus;
    TMprisRootAdaptor *FRoot = nullptr;
    TMprisPlayerAdaptor *FPlayerAdaptor = nullptr;
    QString FName;
    QString FError;
    bool FObjectRegistered = false;
    TMprisSnapshot FSent;
    bool FRefreshPending = false;
    quint64 FStartSerial = 0;   // moves on with every start of an entry
    int FLastStatus = 0;
    int FLastPosition = 0;
    QString FLastTrackId;
    mutable QHash<QString, QString> FArtUrls; // cover path -> file URL, or empty when there is no file
};
