/*
 * Reads the editions of an album from MusicBrainz in a background job: a release-group lookup when
 * an id is given, else a search on title and artist. Releases are sorted by date, each one is
 * looked up in full and delivered through the handlers, and Finished or Failed ends the run. Stop
 * and the destructor end the job.
 */
#include "views/library/ReleasesLookup.h"

#include "services/MusicBrainzQuery.h"
#include "views/common/ViewServices.h"

QString TReleasesLookup::SearchQuery(const QString &title, const QString &artist)
{
    return QStringLiteral("release:") + MusicBrainzQuoted(title) + QStringLiteral(" AND artist:") + MusicBrainzQuoted(artist);
}

TReleasesLookup::TReleasesLookup(const QString &releaseGroupMBID, const QString &title, const QString &artist,
                                 THandlers handlers)
{
    // The lambda copies the arguments and handlers, so the job does not depend on the caller's
    // strings.
    FJob = std::make_unique<TBackgroundJob>([=](TJobToken &token) {
        try {
            TMBReleases releases;
            const bool search = releaseGroupMBID.isEmpty();
            if (search)
                releases.Search(SearchQuery(title, artist));
            else
                releases.LookupByReleaseGroupID(releaseGroupMBID);
            releases.SortByDate();
            for (int i = 0; i < releases.Count(); ++i) {
                // The stop is checked before and after each full lookup, so no release is
                // delivered after a stop.
                if (token.Stopped())
                    return;
                TMBRelease release = releases.GetRelease(i);
                // Search results below a score of 100 are skipped; a release-group lookup keeps
                // every release.
                if (search && release.Score != 100)
                    continue;
                release.Lookup();
                if (token.Stopped())
                    return;
                token.Deliver([&] { handlers.Release(release); });
            }
            token.Deliver([&] { handlers.Finished(); });
        } catch (const std::exception &e) {
            const QString message = FailureText(e);
            token.Deliver([&] { handlers.Failed(message); });
        }
    });
}

TReleasesLookup::~TReleasesLookup()
{
    Stop();
}

void TReleasesLookup::Stop()
{
    FJob->Stop();
}

bool TReleasesLookup::Finished() const
{
    return FJob->Finished();
}
