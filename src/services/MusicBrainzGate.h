#pragma once

#include <QByteArray>
#include <QString>

// Who a MusicBrainz request is for; the gate serves the waiting requests in this order, and in the
// order they came within one kind.
enum class TMusicBrainzPriority {
    User = 0,           // what the user is looking at: an artist card, an album, a search (the default)
    Identification = 1, // the background identification of artists imported by their tags
    Background = 2,     // discographies and albums of artists the user is not looking at, the weekly pass
};

// The priority of the MusicBrainz requests this thread makes while the scope lives.
class TMusicBrainzPriorityScope {
public:
    explicit TMusicBrainzPriorityScope(TMusicBrainzPriority priority);
    ~TMusicBrainzPriorityScope();
    TMusicBrainzPriorityScope(const TMusicBrainzPriorityScope &) = delete;
    TMusicBrainzPriorityScope &operator=(const TMusicBrainzPriorityScope &) = delete;

private:
    TMusicBrainzPriority FPrevious;
};

// The priority of this thread's requests now.
TMusicBrainzPriority MusicBrainzPriority();

// GET of a MusicBrainz path ("/ws/2/...") through the process-wide gate: at most one request at a time,
// at least 1500 ms (read from Clock()) between the end of one answered request and the start of the
// next, whichever thread sends them, and the waiting requests served by priority. Raises EHttpError or
// EHttpStatusError; returns the body.
QByteArray MusicBrainzSpacedGet(const QString &pathAndQuery);

// GET of a MusicBrainz path outside the gate, with the default time-outs.
QByteArray MusicBrainzGet(const QString &pathAndQuery);

// Requests waiting for their turn at the gate now (not the one being sent).
int MusicBrainzGateWaiting();

// The spacing the gate keeps, in ms.
constexpr qint64 MusicBrainzSpacingMs = 1500;
