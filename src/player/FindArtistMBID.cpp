/*
 * Searches MusicBrainz on a background job for a recording with the entry's title and artist. It
 * passes the chosen artist MBID, recording MBID and album title back to the entry in one token
 * delivery. A process-wide search function, guarded by a mutex, can take the place of the live
 * MusicBrainz search. The entry is held through a QPointer, so a delivery that arrives after the
 * entry was freed does nothing.
 */
#include "player/FindArtistMBID.h"

#include "player/TrackItem.h"
#include "services/MusicBrainz.h"
#include "services/MusicBrainzQuery.h"
#include "support/Errors.h"

#include <mutex>

namespace {

std::mutex gSearchMutex;
TFindArtistMBID::TRecordingSearch gSearch;

// The search function is copied under the lock and the copy is called outside it, so
// SetRecordingSearch never waits for a running search.
std::vector<TMBRecording> SearchRecordings(const QString &query)
{
    TFindArtistMBID::TRecordingSearch search;
    {
        std::lock_guard lock(gSearchMutex);
        search = gSearch;
    }
    if (search)
        return search(query);
    TMBRecordings recordings;
    recordings.Search(query);
    std::vector<TMBRecording> found;
    for (int i = 0; i < recordings.Count(); ++i)
        found.push_back(recordings.GetRecording(i));
    return found;
}

} // namespace

void TFindArtistMBID::SetRecordingSearch(TRecordingSearch search)
{
    std::lock_guard lock(gSearchMutex);
    gSearch = std::move(search);
}

QString TFindArtistMBID::Query(const QString &title, const QString &artist)
{
    // Quoted with their own quotes and backslashes escaped: a title such as 12" Mix stays one phrase.
    return QStringLiteral("recording:") + MusicBrainzQuoted(title) + QStringLiteral(" AND artist:") + MusicBrainzQuoted(artist);
}

TFindArtistMBID::TFindArtistMBID(TTrackItem *owner, const QString &title, const QString &artist)
{
    QPointer<TTrackItem> item(owner);
    // Whether the entry knew nothing of its album when the lookup began: then a found album gives the cover.
    const bool lackedAlbum = owner && owner->AlbumGroupID == 0 && owner->AlbumTitle.isEmpty();
    FJob = std::make_unique<TBackgroundJob>([item, title, artist, lackedAlbum](TJobToken &token) {
        // With no title or no artist there is nothing to search for, so nothing is delivered.
        if (title.isEmpty() || artist.isEmpty())
            return;
        std::vector<TMBRecording> recordings;
        try {
            recordings = SearchRecordings(Query(title, artist));
        } catch (const std::exception &) {
            return;
        }
        QString artistMBID, recordingMBID, albumTitle;
        bool found = false;
        bool setAlbum = false;
        // The first recording scored exactly 100 that has an official album release wins. For
        // example, with scores 100, 100 and 98, the first recording is checked, then the second,
        // and the third is never used.
        for (int i = 0; i < int(recordings.size()) && !found; ++i) {
            const TMBRecording &recording = recordings[size_t(i)];
            if (recording.Score != 100)
                continue;
            for (int r = 0; r < recording.Releases.Count(); ++r) {
                const TMBRelease &release = recording.Releases.GetRelease(r);
                if (release.Status == mbrsOfficial && release.ReleaseGroup.ReleaseType == mbrtAlbum) {
                    artistMBID = recording.Artist.MBID;
                    recordingMBID = recording.MBID;
                    albumTitle = release.Title;
                    found = setAlbum = true;
                    break;
                }
            }
        }
        // Otherwise the top result is used, but only when it also scores 100. Its first release,
        // of any status or type, names the album.
        if (!found && !recordings.empty() && recordings.front().Score == 100) {
            const TMBRecording &first = recordings.front();
            artistMBID = first.Artist.MBID;
            recordingMBID = first.MBID;
            if (first.Releases.Count() > 0) {
                albumTitle = first.Releases.GetRelease(0).Title;
                setAlbum = true;
            }
            found = true;
        }
        // Without an exact match the entry is left untouched.
        if (!found)
            return;
        token.Deliver([&] {
            if (item)
                item->ApplyArtistMBID(artistMBID, recordingMBID, albumTitle, setAlbum, lackedAlbum, artist);
        });
    });
}

TFindArtistMBID::~TFindArtistMBID()
{
    Stop();
}

void TFindArtistMBID::Stop()
{
    FJob->Stop();
}

bool TFindArtistMBID::Finished() const
{
    return FJob->Finished();
}
