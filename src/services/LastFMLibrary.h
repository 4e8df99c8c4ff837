#pragma once

#include "services/LastFMBase.h"

// library.* methods. GetArtists keeps its reply in Artists; results are the service's error number.
class TLastFMLibrary : public TCustomLastFM {
public:
    using TCustomLastFM::TCustomLastFM;

    int GetArtists(const QString &user, int limit, int page);
    // Signed, sent as a multipart form; sk is the user's session key.
    int RemoveArtist(const QString &artist, const QString &sk);

    TJsonObject Artists;
};
