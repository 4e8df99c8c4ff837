/*
 * Drives TScrobbler second by second against a fake Last.fm endpoint and counts the reports it
 * posts. The fixture points "lastfm" at the fake, answers scrobble and now-playing requests from
 * fixtures chosen by the "method" form field, and starts with a session key set and scrobbling
 * enabled. Each test calls StatusChanged, then Play, which ticks once per simulated second and
 * pumps the Qt event loop until the asynchronous reports have finished. Requests are then read
 * back from the fake and grouped by method. Other tests check which Last.fm result codes raise
 * SessionLost, both from direct calls and from replies.
 */
#include "fakes/EndpointsScope.h"
#include "fakes/FakeService.h"

#include "services/Scrobbler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

class ScrobblerTest : public ::testing::Test {
protected:
    ScrobblerTest()
    {
        // Both methods post to the same path, so the extra "method" field chooses the reply.
        Fake.Fixture("POST", "/2.0/", "lastfm/track.scrobble.json", {{"method", "track.scrobble"}});
        Fake.Fixture("POST", "/2.0/", "lastfm/track.updateNowPlaying.json", {{"method", "track.updateNowPlaying"}});
        Scrobbler.SetSessionKey("sk-1");
        Scrobbler.SetEnabled(true);
    }

    // Ticks and waits for the reports they started.
    void Play(int seconds)
    {
        // Each Tick stands for one second of playback; no real time passes.
        for (int i = 0; i < seconds; ++i)
            Scrobbler.Tick();
        QElapsedTimer waited;
        waited.start();
        // Running counts reports still in flight; waiting stops once they finish or after 60 s of
        // real time.
        while (Scrobbler.Running() > 0 && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // Collects the "track" field, converted to an int, of each recorded request whose method
    // matches.
    QList<int> SecondsOf(const char *method) const
    {
        QList<int> seconds;
        for (const TFakeRequest &request : Fake.Requests("/2.0/"))
            if (request.Param("method") == method)
                seconds << request.Param("track").toInt();
        return seconds;
    }
    int Count(const char *method) const { return int(SecondsOf(method).size()); }

    TFakeService Fake;
    TEndpointsScope Scope{"lastfm", Fake.BaseUrl()};
    // Each call of the lambda yields a new client with fixed keys. The member is declared after
    // Fake and Scope, so it is built after them and destroyed before them.
    TScrobbler Scrobbler{[] { return TLastFM("apikey", "secret"); }};
};

TEST_F(ScrobblerTest, FourMinuteTrackScrobblesAtSecond167AndAnnouncesEvery30)
{
    Scrobbler.StatusChanged(TScrobbler::StatusPlay, {"Artist", "Song", 240, 7});
    EXPECT_TRUE(Scrobbler.TimerActive());
    // After 166 ticks of a 240-second track nothing is scrobbled yet; the next single tick crosses
    // the threshold.
    Play(166);
    EXPECT_FALSE(Scrobbler.Scrobbled());
    EXPECT_EQ(Count("track.scrobble"), 0);
    Play(1);
    EXPECT_TRUE(Scrobbler.Scrobbled());
    ASSERT_EQ(Count("track.scrobble"), 1);
    // Playing past the threshold adds no second scrobble, which shows the scrobble is sent once
    // per play.
    Play(100);
    EXPECT_EQ(Count("track.scrobble"), 1); // once per play
    EXPECT_EQ(Count("track.updateNowPlaying"), 9); // seconds 1, 31, ..., 241
}

TEST_F(ScrobblerTest, PauseKeepsTheCountStopResetsIt)
{
    Scrobbler.StatusChanged(TScrobbler::StatusPlay, {"Artist", "Song", 100, 7});
    Play(50);
    // Pausing stops the timer but keeps the 50 counted seconds.
    Scrobbler.StatusChanged(TScrobbler::StatusPause, {"Artist", "Song", 100, 7});
    EXPECT_FALSE(Scrobbler.TimerActive());
    EXPECT_EQ(Scrobbler.Counter(), 50);
    Scrobbler.StatusChanged(TScrobbler::StatusPlay, {"Artist", "Song", 100, 7});
    // These 20 ticks add to the kept 50, so 70 seconds of a 100-second track are enough to
    // scrobble.
    Play(20);
    EXPECT_TRUE(Scrobbler.Scrobbled());
    Scrobbler.StatusChanged(TScrobbler::StatusStop, {"Artist", "Song", 100, 7});
    // Stop clears both the count and the scrobbled flag, so the next play starts from zero.
    EXPECT_EQ(Scrobbler.Counter(), 0);
    EXPECT_FALSE(Scrobbler.Scrobbled());
    Scrobbler.StatusChanged(TScrobbler::StatusPlay, {"Artist", "Song", 100, 7});
    Play(70);
    // The replay again reaches 70 seconds from zero, giving a second scrobble.
    EXPECT_EQ(Count("track.scrobble"), 2);
}

// One row per rule: the track played, the NoneBD setting, the expected report counts and whether
// the timer starts.
struct TRuleCase {
    const char *Name;
    TScrobbleTrack Track;
    bool NoneBD;
    int Scrobbles;
    int NowPlaying;
    bool TimerStarts;
};

class ScrobbleRule : public ScrobblerTest, public ::testing::WithParamInterface<TRuleCase> {};

TEST_P(ScrobbleRule, DecidesWhatIsReported)
{
    // NoneBD only changes the outcome for tracks whose fourth field is 0; compare NotInLibrary and
    // NotInLibraryAllowed.
    Scrobbler.SetNoneBD(GetParam().NoneBD);
    Scrobbler.StatusChanged(TScrobbler::StatusPlay, GetParam().Track);
    EXPECT_EQ(Scrobbler.TimerActive(), GetParam().TimerStarts);
    // 61 ticks give three announcements (seconds 1, 31 and 61), which matches NowPlaying in every
    // row.
    Play(61);
    EXPECT_EQ(Count("track.scrobble"), GetParam().Scrobbles);
    EXPECT_EQ(Count("track.updateNowPlaying"), GetParam().NowPlaying);
}

// In NoArtist the timer does not start, but Play calls Tick directly, so the expected counts
// describe what ticks do even without the timer.
INSTANTIATE_TEST_SUITE_P(
    Scrobbler, ScrobbleRule,
    ::testing::Values(TRuleCase{"Library", {"A", "T", 60, 5}, false, 1, 3, true},
                      TRuleCase{"NotInLibrary", {"A", "T", 60, 0}, false, 0, 3, true},
                      TRuleCase{"NotInLibraryAllowed", {"A", "T", 60, 0}, true, 1, 3, true},
                      // A track without a length is announced, never scrobbled, and nothing breaks.
                      TRuleCase{"NoLength", {"A", "T", 0, 5}, false, 0, 3, true},
                      TRuleCase{"NoArtist", {"", "T", 60, 5}, false, 1, 3, false}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(ScrobblerTest, OffIgnoresNoticesAndLostSessionCodesAreRaised)
{
    Scrobbler.SetEnabled(false);
    Scrobbler.StatusChanged(TScrobbler::StatusPlay, {"Artist", "Song", 100, 7});
    EXPECT_FALSE(Scrobbler.TimerActive());

    QList<int> lost;
    QObject::connect(&Scrobbler, &TScrobbler::SessionLost, [&](int code) { lost << code; });
    // Only 4, 9, 10 and 26 are expected to raise SessionLost; 0, 6 and 11 are ignored.
    for (int code : {0, 4, 6, 9, 10, 11, 26})
        Scrobbler.HandleResultCode(code);
    EXPECT_EQ(lost, (QList<int>{4, 9, 10, 26}));
}

TEST_F(ScrobblerTest, AnErrorReplyCodeComesBack)
{
    // Registered after the constructor's now-playing fixture, this error reply is the one expected
    // to be served.
    Fake.Fixture("POST", "/2.0/", "lastfm/error-4-bad-auth.json", {{"method", "track.updateNowPlaying"}});
    QList<int> lost;
    QObject::connect(&Scrobbler, &TScrobbler::SessionLost, [&](int code) { lost << code; });
    Scrobbler.StatusChanged(TScrobbler::StatusPlay, {"Artist", "Song", 100, 7});
    // One tick sends the first now-playing report, and its reply carries code 4.
    Play(1);
    EXPECT_EQ(lost, QList<int>{4});
}

TEST_F(ScrobblerTest, TheUnsubscribesResultGoesThroughTheSameHandling)
{
    Fake.Fixture("POST", "/2.0/", "lastfm/error-4-bad-auth.json", {{"method", "library.removeArtist"}});
    QList<int> lost;
    QObject::connect(&Scrobbler, &TScrobbler::SessionLost, [&](int code) { lost << code; });
    // The check runs with scrobbling on and off, which shows the removal is reported even while
    // scrobbling is disabled.
    for (bool scrobbling : {true, false}) {
        SCOPED_TRACE(scrobbling);
        lost.clear();
        Scrobbler.SetEnabled(scrobbling);
        // The explicit session key "sk-2" differs from the fixture's "sk-1", and the form check
        // below shows it is the one sent.
        Scrobbler.RemoveArtist(TLastFM("apikey", "secret"), QStringLiteral("Кино"), QStringLiteral("sk-2"));
        // Zero ticks only pumps events until the removal request has finished.
        Play(0);
        EXPECT_EQ(lost, QList<int>{4});
        const TFakeRequest sent = Fake.LastRequest();
        EXPECT_EQ(sent.Param("method"), "library.removeArtist");
        // FormField returns raw bytes, so the Cyrillic name is compared as UTF-8.
        EXPECT_EQ(sent.FormField("artist"), QStringLiteral("Кино").toUtf8());
        EXPECT_EQ(sent.FormField("sk"), "sk-2");
    }
}

} // namespace
