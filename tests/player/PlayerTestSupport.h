#pragma once

#include "fakes/EndpointsScope.h"
#include "fakes/FakeService.h"
#include "player/PlayerFrame.h"
#include "playback/TestMedia.h"
#include "player/TrackItem.h"
#include "storage/DB.h"
#include "storage/StorageTestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// A 12-second tone, made once: long enough to tell a resume from a start.
QString LongTone();

// A 12-second moving test picture with a tone, made once.
QString LongVideo();

// The engine as the tests run it: no sound device, no picture.
TEngineConfig TestEngine();

// What the player told the rest of the program, in order.
struct TPlayerRecorder {
    explicit TPlayerRecorder(TPlayerFrame &player);
    QList<int> Statuses;   // every broadcast
    QStringList Dialogs;   // texts of the source failure dialog
    QStringList Messages;  // plain messages
};

// A library, a player on the real engine, and a loopback fake standing in for YouTube, SoundCloud and
// MusicBrainz. The artist lookup of playing entries finds nothing unless a test says otherwise.
class TPlayerTest : public ::testing::Test {
protected:
    TPlayerTest();
    ~TPlayerTest() override;

    TSqlConnection &Main() { return Db.Connection(TDbRole::Main); }
    // A view row (not in the queue) owned by the test.
    TTrackItem *Row(const QString &title, const QString &artist, int trackId = 0);
    TTrackItem *FileRow(const QString &path);
    // Loads rows into the queue and plays entry index.
    void Load(const QList<TTrackItem *> &rows, int play = -1);
    bool WaitStatus(TTrackStatus status, int timeoutMs = 5000);
    // Waits until the entry's lookup has ended.
    bool WaitLookup(TTrackItem *item, int timeoutMs = 5000);
    QString Playing() const; // the stream of the current entry's selected source

    TTempLibrary Library;
    TDB Db{Library.Path()};
    TFakeService Fake;
    TEndpointsScope Scope{TEndpointsScope::At(Fake, {"youtube", "soundcloud", "musicbrainz"})};
    std::unique_ptr<TPlayerFrame> Player;
    std::unique_ptr<TPlayerRecorder> Recorder;
    QObject RowOwner;
};

// One artist, album, release and track (id 1, "Band - Song", recording "rec-song").
void AddLibraryTrack(TSqlConnection &connection);
void AddTrackSource(TSqlConnection &connection, int trackId, const QString &name, int kind, const QString &stream);
