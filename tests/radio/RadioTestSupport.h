#pragma once

#include "fakes/EndpointsScope.h"
#include "fakes/FakeService.h"
#include "playback/LoopbackServer.h"
#include "playback/TestMedia.h"
#include "player/PlayerFrame.h"
#include "radio/Radio.h"
#include "storage/StorageTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// The ffinfo tool beside the program.
QString FFInfoTool();

// A stand-in console tool in a folder of the test: a shell script body.
QString MakeTool(const QTemporaryDir &folder, const QString &name, const QByteArray &body);

// A stand-in ffinfo that prints one metadata line.
QString FFInfoAnswering(const QTemporaryDir &folder, const QByteArray &metadataJson);

// An ICY station on loopback: a looped MP3 with an inline title every 4 KB.
class TIcyStation {
public:
    TIcyStation(const QByteArray &name, const QByteArray &title);
    QString Url() const { return FServer->Url("/live"); }
    int Requests() const { return int(FServer->Requests().size()); }

private:
    std::unique_ptr<TLoopbackServer> FServer;
};

// A station that accepts the connection and never answers.
class TSilentStation {
public:
    TSilentStation();
    QString Url() const { return FServer->Url("/silent"); }

private:
    std::unique_ptr<TLoopbackServer> FServer;
};

// A library, the player on the real engine without sound, the radio logic, and a fake standing in
// for the backend, Last.fm and MusicBrainz.
class TRadioTest : public ::testing::Test {
protected:
    TRadioTest();
    ~TRadioTest() override;
    TRadioConfig Config() const;
    // A Last.fm artist.getinfo whose pictures lie on the fake.
    void ServeArtistPicture(const QString &artist, int width, int height);

    TTempLibrary Library;
    TDB Db{Library.Path()};
    TFakeService Fake;
    TEndpointsScope Scope{TEndpointsScope::At(Fake, {"backend", "lastfm", "musicbrainz", "youtube", "soundcloud"})};
    QTemporaryDir Tools;
    std::unique_ptr<TPlayerFrame> Player;
    std::unique_ptr<TRadio> Radio;
};
