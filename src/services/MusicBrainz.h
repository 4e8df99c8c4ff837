#pragma once

#include <QString>
#include <optional>
#include <vector>

// Typed records of the MusicBrainz XML web service (version 2) and the blocking operations that fill
// them. Every operation runs on the caller's thread and raises EError on any failure; after a failure
// the list being filled is partly filled and must be discarded.
// Requests go through one process-wide gate that keeps 1.5 s between them (the artist search excepted).

// An MBID text: at most 36 characters; longer input is cut wherever it is stored or used.
QString MBIDText(const QString &text);

enum TMBReleaseStatus { mbrsOfficial, mbrsPromotion, mbrsBootleg, mbrsPseudoRelease, mbrsUnknown };

// The ordinals are stored (album types) and compared (mbrtAlbum..mbrtCompilation): keep the order.
enum TMBReleaseType {
    mbrtNat,
    mbrtAlbum,
    mbrtSingle,
    mbrtEP,
    mbrtCompilation,
    mbrtSoundtrack,
    mbrtSpokenWord,
    mbrtInterview,
    mbrtAudioBook,
    mbrtLive,
    mbrtRemix,
    mbrtOther,
    mbrtNone,
    mbrtBroadcast
};

// Reply text to value, compared lower-cased; empty text (and "-" for a status) is the unknown value.
// Any other text raises EError "No add status - <text>" / "No add Release Type - <text>".
TMBReleaseStatus MBReleaseStatusFromText(const QString &text);
TMBReleaseType MBReleaseTypeFromText(const QString &text);

struct TMBArtist {
    QString MBID;
    QString Name;
    QString SortName;
    QString Country;
    QString Disambiguation;
    int Score = 0;
};

class TMBRelease;

class TMBReleases {
public:
    int Count() const;
    TMBRelease &GetRelease(int index);
    const TMBRelease &GetRelease(int index) const;
    void Clear();
    void Append(const TMBRelease &release);

    // "/ws/2/release/?query=": the query text in the service's search syntax.
    void Search(const QString &query);
    // The releases of one release group, in reply order.
    void LookupByReleaseGroupID(const QString &releaseGroupID);
    // Ascending by Date as plain text (empty first); not stable.
    void SortByDate();

private:
    std::vector<TMBRelease> FItems;
};

class TMBRecording {
public:
    QString Title;
    int Length = 0; // ms
    QString MBID;
    TMBArtist Artist;
    int Score = 0;
    TMBReleases Releases;
};

class TMBTrack {
public:
    QString Number; // as printed on the medium: "3", "A1"
    int Length = 0; // ms
    QString MBID;   // the track's own identifier
    TMBRecording Recording;
};

class TMBTracks {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    TMBTrack &GetMBTrack(int index) { return FItems.at(static_cast<size_t>(index)); }
    const TMBTrack &GetMBTrack(int index) const { return FItems.at(static_cast<size_t>(index)); }
    void Clear() { FItems.clear(); }
    void Append(const TMBTrack &track) { FItems.push_back(track); }

private:
    std::vector<TMBTrack> FItems;
};

class TMBMedium {
public:
    QString Position;
    TMBTracks Tracks;
};

class TMBMediums {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    TMBMedium &GetMedium(int index) { return FItems.at(static_cast<size_t>(index)); }
    const TMBMedium &GetMedium(int index) const { return FItems.at(static_cast<size_t>(index)); }
    void Clear() { FItems.clear(); }
    void Append(const TMBMedium &medium) { FItems.push_back(medium); }

private:
    std::vector<TMBMedium> FItems;
};

class TMBReleaseGroup {
public:
    QString Date;
    QString Title;
    QString MBID;
    TMBReleaseType ReleaseType = mbrtNone;
    std::optional<TMBArtist> Artist; // only after TMBReleaseGroups::Search
    int Score = 0;
    QString PrimaryType;
    bool Official = false;

    // True when a release of this group is official or has no status; false when it has none.
    bool IsOfficial() const;
};

class TMBRelease {
public:
    QString Title;
    QString Artist; // name of the first credited artist
    QString Date;   // "yyyy", "yyyy-mm", "yyyy-mm-dd" or empty, as given
    QString MBID;
    QString ASIN;
    QString Barcode;
    QString Country;
    QString LabelName;
    quint8 Score = 0; // 255 when the reply gave none
    TMBReleaseStatus Status = mbrsUnknown;
    QString Packaging;
    TMBMediums Mediums;
    TMBReleaseGroup ReleaseGroup;

    // Replaces Mediums with every medium and track of the release; other fields stay as they are.
    // An empty id looks up this release's own MBID.
    void Lookup(const QString &releaseMBID = QString());
};

class TMBRecordings {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    TMBRecording &GetRecording(int index) { return FItems.at(static_cast<size_t>(index)); }
    const TMBRecording &GetRecording(int index) const { return FItems.at(static_cast<size_t>(index)); }
    void Clear() { FItems.clear(); }

    // "/ws/2/recording/?query=": the query text is sent without the slash escape of the other searches.
    void Search(const QString &query);

private:
    std::vector<TMBRecording> FItems;
};

class TMBReleaseGroups {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    TMBReleaseGroup &GetReleaseGroup(int index) { return FItems.at(static_cast<size_t>(index)); }
    const TMBReleaseGroup &GetReleaseGroup(int index) const { return FItems.at(static_cast<size_t>(index)); }
    void Clear() { FItems.clear(); }
    void Append(const TMBReleaseGroup &group) { FItems.push_back(group); }

    // Searches "release:" + albumName; each group carries an Artist.
    void Search(const QString &albumName);
    // The same with a query of the caller's (no field prefix added).
    void SearchQuery(const QString &query);
    // Every release group of the artist, browsed 100 at a time until an empty page.
    void LookupByArtistID(const QString &artistID);
    // The artist's groups with their Official flag (search pages), then their dates (browse pages).
    void SearchByArtistID(const QString &artistID);
    void SortByDate();
    // What a discography shows, as indexes: the official albums, EPs and compilations in their order,
    // then the official singles newer than every one of them, the latest first.
    std::vector<int> DiscographyOrder() const;

private:
    void ReadSearch(const QString &encodedQuery);
    std::vector<TMBReleaseGroup> FItems;
};

class TMBArtists {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    TMBArtist &GetMBArtist(int index) { return FItems.at(static_cast<size_t>(index)); }
    const TMBArtist &GetMBArtist(int index) const { return FItems.at(static_cast<size_t>(index)); }
    void Clear() { FItems.clear(); }

    // Not spaced: an interactive search is not held up behind background paging.
    void Search(const QString &query);

private:
    std::vector<TMBArtist> FItems;
};

// What a caller creates per task; never shared between threads.
class TMusicBrainz {
public:
    TMBRecordings Recordings;
    TMBTrack Track;
    TMBReleases Releases;
    TMBReleaseGroups ReleaseGroups;
    TMBArtists Artists;
};
