#pragma once

#include <QByteArray>
#include <QString>

// GET of a MusicBrainz path ("/ws/2/...") through the process-wide gate: at most one request at a time,
// and at least 1500 ms (read from Clock()) between the end of one answered request and the start of the
// next, whichever thread sends them. Raises EHttpError or EHttpStatusError; returns the body.
QByteArray MusicBrainzSpacedGet(const QString &pathAndQuery);

// GET of a MusicBrainz path outside the gate, with the default time-outs.
QByteArray MusicBrainzGet(const QString &pathAndQuery);

// The spacing the gate keeps, in ms.
constexpr qint64 MusicBrainzSpacingMs = 1500;
