#pragma once

#include "services/LastFMBase.h"

// chart.* methods; an error reply raises ELastFMException.
class TLastFMChart : public TCustomLastFM {
public:
    using TCustomLastFM::TCustomLastFM;

    TJsonObject GetTopArtists(int page, int limit);
    TJsonObject GetTopTracks(int page, int limit);
};
