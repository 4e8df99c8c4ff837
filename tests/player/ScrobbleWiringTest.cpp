// The player's status broadcast, wired as the sources window wires it, drives the Last.fm scrobbler: the
// playing entry is announced with its own artist and title, a pause holds the count, a stop forgets it.
#include "PlayerTestSupport.h"

#include "services/AccountKeys.h"
#include "storage/SettingsKeys.h"
#include "sync/LibrarySync.h"
#include "views/sources/SourceAccounts.h"

namespace {

class ScrobbleWiringTest : public TPlayerTest {
protected:
    // Registers the fake's answer to the now-playing call and stores a session key, a session name
    // and the scrobble switch before the accounts are built, so the scrobbler they create starts
    // enabled. Sync is created and loaded first because TSourceAccounts takes a reference to it
    // along with the fixture's player.
    ScrobbleWiringTest()
    {
        Fake.Fixture("POST", "/2.0/", "lastfm/track.updateNowPlaying.json", {{"method", "track.updateNowPlaying"}});
        Db.SetSetting(QString::fromLatin1(SettingsKeys::LastFMSessionKey.Key), QStringLiteral("sk-1"));
        Db.SetSetting(QString::fromLatin1(SettingsKeys::LastFMSessionName.Key), QStringLiteral("listener"));
        Db.SetSetting(QString::fromLatin1(SettingsKeys::LastFMScrobble.Key), true);
        TSyncContext context;
        context.Ui = &Ui;
        context.LastFMApiKey = "apikey";
        context.LastFMSecret = "secret";
        Sync = std::make_unique<TLibrarySync>(Db, context);
        Sync->Load();
        Accounts = std::make_unique<TSourceAccounts>(Db, *Sync, Player.get(), TAccountKeys());
    }
    // Stops playback while the accounts and their scrobbler still exist, then drops the accounts.
    ~ScrobbleWiringTest() override
    {
        Player->Stop();
        Accounts.reset();
    }
    // Keeps only the /2.0/ requests whose method parameter is the now-playing call, in the order
    // they were recorded; the list is empty until the first announcement.
    QList<TFakeRequest> NowPlaying() const
    {
        QList<TFakeRequest> notices;
        for (const TFakeRequest &request : Fake.Requests("/2.0/"))
            if (request.Param("method") == "track.updateNowPlaying")
                notices << request;
        return notices;
    }

    // Initialised before the constructor body runs, so the Last.fm calls made by the sync and the
    // accounts already go to the fake.
    TEndpointsScope LastFMScope{"lastfm", Fake.BaseUrl()};
    QObject Ui;
    std::unique_ptr<TLibrarySync> Sync;
    std::unique_ptr<TSourceAccounts> Accounts;
};

} // namespace

// A 12-second entry playing a long tone: the scrobbler's timer runs while it plays, stops on pause
// with the counted seconds kept, and stop clears the counter to 0.
TEST_F(ScrobbleWiringTest, ThePlayingEntryIsAnnouncedAndPauseAndStopReachTheScrobbler)
{
    TScrobbler &scrobbler = Accounts->Scrobbler();
    ASSERT_TRUE(scrobbler.Enabled());
    TTrackItem *row = Row("Группа крови", "Кино", 1);
    row->SetOrigTime(12);
    row->Sources().Add("Кино - Группа крови", stFile, {}, LongTone());
    Load({row}, 0);
    ASSERT_TRUE(WaitStatus(tsPlay));
    EXPECT_TRUE(scrobbler.TimerActive());

    // The first second of play announces the entry.
    ASSERT_TRUE(WaitUntil([&] { return !NowPlaying().isEmpty(); }, 20000));
    const TFakeRequest notice = NowPlaying().first();
    EXPECT_EQ(notice.Param("artist"), "Кино");
    EXPECT_EQ(notice.Param("track"), "Группа крови");
    EXPECT_EQ(notice.Param("sk"), "sk-1");

    Player->Pause();
    ASSERT_TRUE(WaitStatus(tsPause));
    EXPECT_FALSE(scrobbler.TimerActive());
    EXPECT_GE(scrobbler.Counter(), 1) << "a pause keeps the count";

    Player->Stop();
    EXPECT_EQ(Player->CurrentTrackStatus(), tsStop);
    EXPECT_EQ(scrobbler.Counter(), 0);
}
