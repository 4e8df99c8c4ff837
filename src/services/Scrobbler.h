#pragma once

#include "services/LastFM.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <list>
#include <memory>

class TBackgroundJob;

// What the scrobbler reads of the player's current entry.
struct TScrobbleTrack {
    QString Artist;
    QString Title;
    int Duration = 0; // seconds
    int TrackID = 0;  // 0: not a library track
};

// Reports what the player plays to Last.fm: a now-playing notice at the 1st, 31st, 61st ... second of
// play and one scrobble once 70 % of the track has played. Fed with the player's status changes; lives
// on the user-interface thread. The reports run on short-lived workers (TLastFMThread), whose result
// codes come back here.
class TScrobbler : public QObject {
    Q_OBJECT
public:
    using TLastFMFactory = std::function<TLastFM()>;
    // Status ordinals of the player.
    enum { StatusStop = 0, StatusLoading = 1, StatusBuffering = 2, StatusPlay = 3, StatusPause = 4 };

    explicit TScrobbler(TLastFMFactory lastFM = {}, QObject *parent = nullptr);
    ~TScrobbler() override;

    void SetSessionKey(const QString &key) { FSessionKey = key; }
    bool Enabled() const { return FEnabled; }
    // Off stops the timer and forgets the current play.
    void SetEnabled(bool on);
    bool NoneBD() const { return FNoneBD; }
    void SetNoneBD(bool on) { FNoneBD = on; }

    // A status change of the current entry, with that entry as it is now.
    void StatusChanged(int status, const TScrobbleTrack &track);
    // One second of play (the timer's tick; tests call it directly).
    void Tick();
    // Forgets the current play (sign-out).
    void Reset();

    int Counter() const { return FCounter; }
    bool Scrobbled() const { return FScrobbled; }
    bool TimerActive() const { return FTimer.isActive(); }
    // Reports still running (tests wait for them).
    int Running() const;

    // Removes an artist from the account's Last.fm library (an unsubscribe) through the given client, on a
    // worker like a report, whether or not scrobbling is on; its result code comes back to HandleResultCode.
    void RemoveArtist(const TLastFM &lastFM, const QString &artist, const QString &sessionKey);

    // A report's or the unsubscribe's result code, on the user-interface thread: logged, and the codes
    // that mean the session is gone (4, 9, 10, 26) raise SessionLost.
    void HandleResultCode(int code);
    static bool SessionLostCode(int code) { return code == 4 || code == 9 || code == 10 || code == 26; }

signals:
    void SessionLost(int code);

private:
    void Submit(std::function<int(TLastFM &lastFM, const QString &sessionKey)> report);
    void Submit(TLastFM lastFM, const QString &sessionKey, std::function<int(TLastFM &lastFM, const QString &sessionKey)> report);

    TLastFMFactory FLastFM;
    QString FSessionKey;
    bool FEnabled = false;
    bool FNoneBD = false;
    QTimer FTimer;
    TScrobbleTrack FTrack;
    int FCounter = 0;
    bool FScrobbled = false;
    std::list<std::unique_ptr<TBackgroundJob>> FJobs;
};
