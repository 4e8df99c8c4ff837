#pragma once

#include "services/ImageBytes.h"
#include "sync/SyncTestSupport.h"
#include "views/library/ArtistCardFrame.h"

#include "player/PlayerFrame.h"

#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

// A JPEG or PNG of a gradient and a disc whose colours follow the seed (tiles tell apart on screenshots).
QByteArray VariedPicture(int width, int height, int seed, const char *format);

// Processes events until cond holds; false after timeoutMs.
bool WaitFor(const std::function<bool()> &cond, int timeoutMs = 20000);

// Saves a widget as a PNG under the test artefacts (build/tests/<program folder>/artefacts/<name>.png).
QString SaveArtefact(QWidget *widget, const QString &name);

// What the artist cards asked of the main window, in order ("MyArtistsAdd 7 Кино", "Queue 1 12", ...).
class TRecordingHost : public ICardHost {
public:
    void ArtistOpen(const TArtistRef &artist) override { Calls << QStringLiteral("ArtistOpen ") + artist.Name + u' ' + artist.MBID; }
    void MyArtistsAdd(int id, const QString &, bool, const QString &name) override
    {
        Calls << QStringLiteral("MyArtistsAdd %1 ").arg(id) + name;
    }
    void MyArtistsSort() override { Calls << QStringLiteral("MyArtistsSort"); }
    void MyArtistsDel(int artistId) override { Calls << QStringLiteral("MyArtistsDel %1").arg(artistId); }
    void QueueDownload(TDownloadQueueType type, const QString &value) override
    {
        Calls << QStringLiteral("Queue %1 ").arg(int(type)) + value;
    }
    void StartDownloads() override { Calls << QStringLiteral("StartDownloads"); }
    void ShowMessage(const QString &text) override { Calls << QStringLiteral("Message ") + text; }
    void ShowPlayerList() override { Calls << QStringLiteral("ShowPlayerList"); }
    QStringList Calls;
};

// The library, the data folder and every web service the views ask on one loopback fake, with keys
// for Last.fm and YouTube. Last.fm replies are the captures with their picture addresses pointing at
// the fake, whose "/pictures/..." paths answer with a JPEG.
class TViewsFixture : public TSyncFixture {
protected:
    TViewsFixture();
    ~TViewsFixture() override;

    // Serves a Last.fm capture for a method; pictureExtension replaces the ".jpg"/".png" of its picture
    // addresses when given (".webp").
    void LastFM(const QString &method, const QString &fixture, const QString &pictureExtension = {});
    // An artist of the library; returns its id.
    int AddArtist(const QString &name, const QString &mbid);
    int AddAlbum(int artistId, const QString &title, const QString &date, int type, const QString &group,
                 bool queued = false);
    int AddRelease(int albumId, const QString &title, const QString &date, const QString &discid = {});
    int AddTrack(int releaseId, int number, const QString &title, int seconds, const QString &recording = {});
    // The YouTube search capture, its thumbnails on the fake.
    void YouTubeSearch();
    void WriteArtistPicture(int artistId, const char *format = "JPG");
    // A player on the real engine without sound device or picture.
    TPlayerFrame *Player();
    void WriteAlbumPicture(int albumId);
    int Requests(const QString &path) const { return int(Fake.Requests(path).size()); }

    TRecordingHost Host;

private:
    std::unique_ptr<TEndpointsScope> FMoreEndpoints;
    std::unique_ptr<TPlayerFrame> FPlayer;
};
