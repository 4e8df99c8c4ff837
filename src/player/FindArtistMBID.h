#pragma once

#include "support/BackgroundJob.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TMBRecording;
class TTrackItem;

// Looks up the artist MBID, recording MBID and album of a playing entry on MusicBrainz, and applies
// them to the entry on the user-interface thread unless stopped. A failed search is swallowed.
class TFindArtistMBID {
public:
    TFindArtistMBID(TTrackItem *owner, const QString &title, const QString &artist);
    ~TFindArtistMBID();
    void Stop();
    bool Finished() const;

    // The MusicBrainz query for a title and an artist.
    static QString Query(const QString &title, const QString &artist);

    // How recordings are searched: MusicBrainz unless a test puts another search in (empty: back).
    using TRecordingSearch = std::function<std::vector<TMBRecording>(const QString &query)>;
    static void SetRecordingSearch(TRecordingSearch search);

private:
    std::unique_ptr<TBackgroundJob> FJob;
};
