#pragma once

#include "support/BackgroundJob.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// Builds the artist list of an artist radio on a worker: the artist's similar artists from Last.fm
// (at most MaxSimilar, in the service's order) followed by the artist. Without a Last.fm key the list is
// the artist alone. The result comes back on the user-interface thread unless stopped.
class TRadioByArtistThread {
public:
    static constexpr int MaxSimilar = 35;

    // error empty on success.
    using TDone = std::function<void(const QStringList &artists, const QString &error)>;
    TRadioByArtistThread(const QString &artistName, const QString &lastFMKey, const QString &lastFMSecret, TDone done);
    ~TRadioByArtistThread();

    // FBusy of the worker: true until its work has ended.
    bool Busy() const { return !FJob->Finished(); }
    void Stop() { FJob->Stop(); }

    // The list itself, blocking (the worker's body).
    static QStringList ArtistsList(const QString &artistName, const QString &lastFMKey, const QString &lastFMSecret);

private:
    std::unique_ptr<TBackgroundJob> FJob;
};
