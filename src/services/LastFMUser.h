#pragma once

#include "services/LastFMBase.h"

// user.* methods. The reply is kept in ArtistTracks; the result is the service's error number.
class TLastFMUser : public TCustomLastFM {
public:
    using TCustomLastFM::TCustomLastFM;

    // The time stamps (Unix seconds as text) are left out when empty.
    int GetArtistTracks(const QString &user, const QString &artist, int limit, int page,
                        const QString &startTimestamp = QString(), const QString &endTimestamp = QString());

    TJsonObject ArtistTracks;
};
