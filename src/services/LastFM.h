#pragma once

#include "services/LastFMAlbum.h"
#include "services/LastFMArtist.h"
#include "services/LastFMAuth.h"
#include "services/LastFMChart.h"
#include "services/LastFMLibrary.h"
#include "services/LastFMTrack.h"
#include "services/LastFMUser.h"

// The Last.fm client a caller creates per task: one sub-client of each kind sharing the key and secret.
class TLastFM {
public:
    // The key and secret of the keys store (empty: every operation raises ENotConfigured).
    TLastFM();
    TLastFM(const QString &apiKey, const QString &secret);

    bool IsConfigured() const { return Artist.IsConfigured(); }

    TLastFMAuth Auth;
    TLastFMArtist Artist;
    TLastFMAlbum Album;
    TLastFMLibrary Lib;
    TLastFMTrack Track;
    TLastFMUser User;
    TLastFMChart Chart;
};
