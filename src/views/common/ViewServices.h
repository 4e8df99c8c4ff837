#pragma once

#include "player/YouTube3.h"
#include "services/AmazonImage.h"
#include "services/LastFM.h"

// The web clients the views create, each with the keys of this process: those fixed at build time
// unless a test (or a profile) set others. Safe from any thread.
struct TViewServiceKeys {
    QString LastFMApiKey;
    QString LastFMSecret;
    QString YouTubeKey; // empty: the built-in one
    TAmazonCredentials Amazon;
    static TViewServiceKeys BuildDefaults();
};

void SetViewServiceKeys(const TViewServiceKeys &keys);
TViewServiceKeys ViewServiceKeys();

TLastFM ViewLastFM();
TYouTube3 ViewYouTube();
TAmazonImage ViewAmazon();

// The message of a failure as a user reads it.
QString FailureText(const std::exception &e);

