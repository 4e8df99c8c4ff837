#pragma once

#include "common/ManualClock.h"
#include "fakes/EndpointsScope.h"
#include "LoadClient.h"
#include "fakes/FakeService.h"
#include "player/PlayerFrame.h"
#include "playback/TestMedia.h"
#include "remote/RemotePlayer.h"
#include "remote/RemoteRoutes.h"
#include "remote/RemoteServer.h"
#include "storage/DB.h"
#include "storage/StorageTestSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <string>

// What came back over the wire.
struct THttpResult {
    int Status = 0;
    std::string Head; // the status line and headers, as sent
    std::string Body;
    std::string ContentType;
    std::string Location;
    std::string SetCookie;
};

// Runs fn on another thread while this (the user-interface) thread keeps its event loop going, and
// gives fn's result.
template <class F>
auto WhilePumping(F fn)
{
    auto future = std::async(std::launch::async, std::move(fn));
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return future.get();
}

// Sends one request from another thread while this (the user-interface) thread keeps its event loop
// running, as the program does: the command routes wait for it.
THttpResult Fetch(int port, const std::string &target, const std::string &cookie = {}, const std::string &method = "GET");

// Sends a request's bytes as they are, from a loopback source address when given (the server counts
// connections per address), and reads one reply; with halfClose the sending side is shut after the
// request. Status 0 when no reply came. The event loop keeps running meanwhile.
THttpResult Exchange(int port, const std::string &request, const std::string &source = {}, bool halfClose = false);
// A request's text with the given extra header lines (each ending in "\r\n"); the Host is 127.0.0.1:port unless given.
std::string RequestText(int port, const std::string &method, const std::string &target, const std::string &headers = {},
                        const std::string &body = {});
// The value of a header in a reply head, empty when absent.
std::string HeaderValue(const std::string &head, const std::string &name);

// A port nobody listens on right now.
int FreePort();

// The engine as the tests run it: no sound device, no picture.
TEngineConfig TestEngine();

// A library with artists, albums, releases and tracks whose sources are generated audio files; picture
// files in a temporary data folder; a small web folder; the player; the real server on a loopback port.
//   Artists: 1 "Кино" (1.png), 2 "Ди \"Квадрат\" \ 1" (no picture), 3 "aria" (3.gif, no mbid).
//   Albums of 1: 1 "Группа крови" 1988-01-05 (1.jpg, queued download, active release 12), 2 "Звезда" 1989.
//   Releases of album 1: 11 (1988: tracks 1 "Группа крови" 285 s, 2 "Закрой за мной дверь" 270 s),
//   12 (2012: track 3 of 3725 s). Tracks 1 and 2 have file sources (the generated 6 s WAV and 2 s MP3).
class TRemoteTest : public ::testing::Test {
protected:
    TRemoteTest();
    ~TRemoteTest() override;

    THttpResult Get(const std::string &target, const std::string &cookie = {}) { return Fetch(Port, target, cookie); }
    std::string Body(const std::string &target) { return Get(target).Body; }
    QString DataFolder() const { return Data.path() + u'/'; }
    std::string ArtistImage(const char *name) const;
    std::string AlbumImage(const char *name) const;
    // Runs the event loop until the player's current entry has the status.
    bool WaitStatus(TTrackStatus status, int timeoutMs = 5000);

    TTempLibrary Library;
    TDB Db{Library.Path()};
    QTemporaryDir Data;
    QTemporaryDir Web;
    TFakeService Fake;
    TEndpointsScope Scope{{{"bandsintown", Fake.BaseUrl()},
                           {"qr", Fake.BaseUrl()},
                           {"facebook", QStringLiteral("http://fb.test")},
                           {"twitter", QStringLiteral("http://tw.test")},
                           {"backend", QStringLiteral("http://backend.test")}}};
    std::unique_ptr<TPlayerFrame> Player;
    std::unique_ptr<TRemotePlayer> Remote;
    std::unique_ptr<TRemoteRoutes> Routes;
    std::unique_ptr<TRemoteServer> Server;
    int Port = 0;
};
