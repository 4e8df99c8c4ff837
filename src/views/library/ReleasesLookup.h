#pragma once

#include "services/MusicBrainz.h"
#include "support/BackgroundJob.h"

#include <QString>
#include <functional>
#include <memory>

// The editions of an album outside the library, read from MusicBrainz on a worker: the releases of the
// release group (or, without one, a release search by title and artist keeping score 100 only), by
// date, each looked up in full and handed over one at a time. Stopping drops what is still to come.
class TReleasesLookup {
public:
    struct THandlers {
        std::function<void(const TMBRelease &release)> Release;
        std::function<void()> Finished;
        std::function<void(const QString &message)> Failed;
    };

    TReleasesLookup(const QString &releaseGroupMBID, const QString &title, const QString &artist, THandlers handlers);
    ~TReleasesLookup();
    void Stop();
    bool Finished() const;

    // The search used without a release group.
    static QString SearchQuery(const QString &title, const QString &artist);

private:
    std::unique_ptr<TBackgroundJob> FJob;
};
