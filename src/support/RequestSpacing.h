#pragma once

#include "support/HttpClient.h"

#include <QString>

// Request spacing of the open web services, by endpoint name: each service (the Wikimedia ones share
// one turn) is asked one request at a time, with at least its spacing between the end of one request
// and the start of the next, whichever thread sends them; waits go through Clock(). A 429 or 503 answer
// with a "Retry-After" of seconds pushes the next request back by that much (two minutes at most).
// MusicBrainz keeps its own gate (services/MusicBrainzGate.h). A service that cannot be reached is
// logged once when the outage begins and once when it answers again.

// Sends the request in the service's turn. A name without spacing of its own is sent at once.
THttpResponse SpacedSend(const QString &service, const THttpRequest &request);

// The spacing of a service in ms (0: none).
qint64 ServiceSpacingMs(const QString &service);
