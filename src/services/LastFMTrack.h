#pragma once

#include "services/LastFMBase.h"

#include <QList>

struct TLastFMTrackUpdateNowPlaying {
    QString artist;
    QString track;
    QString album;
    QString trackNumber;
    QString context;
    QString mbid;
    int duration = 0; // seconds; left out when not above 0
    QString albumArtist;
};

struct TLastFMTrackScrobbleRecord {
    QString artist;
    QString track;
    QString timestamp; // Unix seconds, decimal
    QString album;
    QString context;
    QString streamId;
    QString chosenByUser;
    QString trackNumber;
    QString mbid;
    QString albumArtist;
    int duration = 0; // seconds; left out when not above 0
};

using TLastFMTrackScrobbleRecords = QList<TLastFMTrackScrobbleRecord>;

// Now-playing and scrobble reports: signed POSTs whose parameters travel in the address.
// Results are the service's error number; the replies are kept.
class TLastFMTrack : public TCustomLastFM {
public:
    using TCustomLastFM::TCustomLastFM;

    // At most this many records go into one scrobble request; the rest are not sent.
    static constexpr int MaxScrobbleBatch = 50;

    int UpdateNowPlaying(const TLastFMTrackUpdateNowPlaying &params, const QString &sk);
    int Scrobble(const TLastFMTrackScrobbleRecords &records, const QString &sk);

    TJsonObject UpdateNowPlayingResponse;
    TJsonObject ScrobbleResponse;

private:
    int SignedPost(const QString &method, const QList<QPair<QString, QString>> &params, TJsonObject &reply);
};
