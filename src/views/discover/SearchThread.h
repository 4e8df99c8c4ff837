#pragma once

#include "services/MusicBrainz.h"
#include "support/BackgroundJob.h"
#include "support/StrictJson.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class TDB;

// What a search found, as the search panel shows it.
struct TSearchArtist {
    QString Name;
    QString MBID;
    int ArtistID = 0; // 0: not in the library
    QString Hint;     // the disambiguation
    bool FromWeb = true;
};
struct TSearchAlbum {
    QString ArtistMBID;
    QString ReleaseGroupMBID;
    TMBReleaseType Type = mbrtNone;
    QString Title;
    QString Artist;
};
struct TSearchResults {
    QString Query;
    QString ArtistPart; // the text before " - ", trimmed (empty without one)
    QString TrackPart;  // the text after it
    QList<TSearchArtist> Artists;
    QList<TSearchAlbum> Albums;
    TJsonObject YouTube;
};

// The search text with the query syntax's operators and special characters made literal (a backslash
// before each), so that a name such as "AC/DC & Friends!" or one with an odd quote is searched as typed.
QString MusicBrainzSearchText(const QString &text);

// The search itself, blocking: MusicBrainz artists (score 90 or more, in order until the first lower
// one), the library's artists by name, albums (recordings of artist and song, or release groups), and
// YouTube videos. Any failure raises. stopped is asked between the steps.
TSearchResults RunSearch(TDB &db, const QString &query, const std::function<bool()> &stopped = {});

// The search worker: RunSearch on a thread of its own, the results handed over once at the end unless
// it was stopped; a stopped worker's results never arrive.
class TSearchThread {
public:
    TSearchThread(TDB &db, const QString &query, std::function<void(const TSearchResults &)> found,
                  std::function<void(const QString &message)> failed);
    ~TSearchThread();
    void Stop();
    bool Finished() const;

private:
    std::unique_ptr<TBackgroundJob> FJob;
};
