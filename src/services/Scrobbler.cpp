/*
 * A one-second timer, started and stopped by the player's status changes, counts seconds of play.
 * Each tick may queue a now-playing notice and, once per play, the scrobble of the current track.
 * Every report runs as a background job with its own client and session key, and its result code
 * comes back through HandleResultCode.
 */
#include "services/Scrobbler.h"

#include "support/BackgroundJob.h"
#include <QPointer>
#include "support/Clock.h"
#include "support/Log.h"

#include <cmath>

TScrobbler::TScrobbler(TLastFMFactory lastFM, QObject *parent)
    : QObject(parent), FLastFM(lastFM ? std::move(lastFM) : TLastFMFactory([] { return TLastFM(); }))
{
    FTimer.setInterval(1000);
    connect(&FTimer, &QTimer::timeout, this, &TScrobbler::Tick);
}

TScrobbler::~TScrobbler() = default;

void TScrobbler::SetEnabled(bool on)
{
    FEnabled = on;
    if (!on)
        Reset();
}

void TScrobbler::Reset()
{
    FTimer.stop();
    FCounter = 0;
    FScrobbled = false;
}

void TScrobbler::StatusChanged(int status, const TScrobbleTrack &track)
{
    if (!FEnabled)
        return;
    FTrack = track;
    switch (status) {
    case StatusStop:
        Reset();
        break;
    case StatusPlay:
        // A track without an artist is never timed, so it is neither reported nor scrobbled.
        if (!track.Artist.isEmpty())
            FTimer.start();
        break;
    default: // loading, buffering, pause: the count is kept
        FTimer.stop();
        break;
    }
}

void TScrobbler::Tick()
{
    ++FCounter;
    // A track without a length cannot reach a share of it: it is reported as playing, never scrobbled.
    if (!FScrobbled && FTrack.Duration > 0 && std::lround(100.0 / FTrack.Duration * FCounter) >= 70) {
        FScrobbled = true;
        // Tracks outside the library are scrobbled only when the NoneBD setting is on; either way
        // FScrobbled stays set, so the test is not repeated during this play.
        if (FTrack.TrackID != 0 || FNoneBD) {
            TLastFMTrackScrobbleRecord record;
            record.artist = FTrack.Artist;
            record.track = FTrack.Title;
            record.timestamp = QString::number(Clock().Now().toSecsSinceEpoch());
            Submit([record](TLastFM &lastFM, const QString &sk) { return lastFM.Track.Scrobble({record}, sk); });
        }
    }
    // The counter is raised first, so counts 1, 31, 61 ... leave remainder 0: the notice goes out
    // on the first tick and every 30 seconds after.
    if ((FCounter - 1) % 30 == 0) {
        TLastFMTrackUpdateNowPlaying notice;
        notice.artist = FTrack.Artist;
        notice.track = FTrack.Title;
        Submit([notice](TLastFM &lastFM, const QString &sk) { return lastFM.Track.UpdateNowPlaying(notice, sk); });
    }
}

void TScrobbler::RemoveArtist(const TLastFM &lastFM, const QString &artist, const QString &sessionKey)
{
    Submit(lastFM, sessionKey, [artist](TLastFM &client, const QString &sk) { return client.Lib.RemoveArtist(artist, sk); });
}

void TScrobbler::Submit(std::function<int(TLastFM &lastFM, const QString &sessionKey)> report)
{
    Submit(FLastFM(), FSessionKey, std::move(report));
}

void TScrobbler::Submit(TLastFM lastFM, const QString &sessionKey, std::function<int(TLastFM &lastFM, const QString &sessionKey)> report)
{
    // Finished jobs are dropped only here, when a new report is submitted.
    FJobs.remove_if([](const std::unique_ptr<TBackgroundJob> &job) { return job->Finished(); });
    // The guard lets a result that arrives after the scrobbler is destroyed be dropped instead of
    // reaching a deleted object.
    QPointer<TScrobbler> self(this);
    FJobs.push_back(std::make_unique<TBackgroundJob>([lastFM, sessionKey, report, self](TJobToken &token) mutable {
        try {
            const int code = report(lastFM, sessionKey);
            token.Deliver([&] {
                if (self)
                    self->HandleResultCode(code);
            });
        } catch (const std::exception &e) {
            WriteLog(QStringLiteral("Last.fm thread error: ") + QString::fromUtf8(e.what()));
        }
    }));
}

int TScrobbler::Running() const
{
    int running = 0;
    for (const auto &job : FJobs)
        running += job->Finished() ? 0 : 1;
    return running;
}

void TScrobbler::HandleResultCode(int code)
{
    if (code == 0)
        return;
    WriteLog(QStringLiteral("Last.fm error handle - code ") + QString::number(code));
    if (SessionLostCode(code))
        emit SessionLost(code);
}
