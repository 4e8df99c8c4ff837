#pragma once

#include <QString>

// The views the background work reports to. Every call is made on the user-interface thread, by a
// worker that waits for it (TSyncContext::HandBack). The main window implements them now; the artist
// tiles, news, artist cards, popular view and player of later work plug in behind the same calls.

// The artist list of the main window ("Мои артисты").
class IArtistTilesView {
public:
    virtual ~IArtistTilesView() = default;
    // New artists of the library, in the order they were added: one tile each (the downloading mark
    // shown when asked), then the list is sorted once.
    struct TNewArtist {
        int Id = 0;
        QString MBID;
        QString Name;
        bool Downloading = false;
    };
    virtual void ArtistsAdded(const QList<TNewArtist> &artists) = 0;
    // The artist got an MBID and its discography is queued: its tile shows the downloading mark.
    virtual void ArtistDownloadQueued(int id, const QString &mbid) = 0;
    // The artist's albums are in the library: the tile with this MBID gets the id, loses the mark.
    virtual void ArtistAlbumsArrived(const QString &mbid, int id) = 0;
    // A new picture file of the artist.
    virtual void ArtistImageChanged(int id) = 0;
};

// The news section: new albums and concerts in the user's region.
class INewsView {
public:
    virtual ~INewsView() = default;
    // Reload the new albums from their first page.
    virtual void RefreshNewAlbums() = 0;
    virtual void RefreshNewConcerts() = 0;
    // Whether the concert block of the news is on show.
    virtual bool NewConcertsShown() const = 0;
};

// The tray icon's balloon.
class ITrayNotifier {
public:
    virtual ~ITrayNotifier() = default;
    virtual void ShowBalloon(const QString &text) = 0;
};

// Views that show an album while its releases are downloaded: open artist cards and the player.
class IAlbumsView {
public:
    virtual ~IAlbumsView() = default;
    // The album's cover and releases are in the library.
    virtual void AlbumArrived(int albumId, const QString &releaseGroupMBID) = 0;
};

enum class TChartKind { Albums = 0, Tracks = 1, Artists = 2 };

// The popular view.
class IChartsView {
public:
    virtual ~IChartsView() = default;
    // The chart of the kind was loaded: show it (albums and artists from page 1, songs whole).
    virtual void ChartLoaded(TChartKind kind) = 0;
    virtual void ChartFailed(TChartKind kind, const QString &message) = 0;
};
