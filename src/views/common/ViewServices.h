#pragma once

#include "player/YouTube3.h"
#include "services/AmazonImage.h"
#include "services/LastFM.h"

// The web clients the views create, each with the keys of the keys store as they are at the call (the
// user's, else the build's). Safe from any thread.
TLastFM ViewLastFM();
TYouTube3 ViewYouTube();
TAmazonImage ViewAmazon();

// The message of a failure as a user reads it.
QString FailureText(const std::exception &e);

