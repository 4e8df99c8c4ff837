/*
 * Checks the player routes of the remote server from outside, through HTTP, against a live player
 * frame. Each test sends route targets with Body, compares the exact reply text, and then reads
 * the player's own state (index, status, volume, position) to confirm the effect. The TRemoteTest
 * fixture builds a fresh library, player, routes and server before each test. PlayAlbum puts
 * release 11 in the queue and waits for playback, so later steps can rely on entry 0 playing.
 * TStopOnCall stops the server from inside the user-interface thread to test a command that is
 * still waiting when the server goes down.
 */
#include "RemoteTestSupport.h"

#include "player/Share.h"
#include "player/TrackItem.h"
#include "remote/RemoteJson.h"
#include "support/UrlUtils.h"

#include <QEvent>
#include <future>

namespace {

const std::string Kino = "\\u041A\\u0438\\u043D\\u043E";
const std::string BloodGroup = "\\u0413\\u0440\\u0443\\u043F\\u043F\\u0430 \\u043A\\u0440\\u043E\\u0432\\u0438";
const std::string Door = "\\u0417\\u0430\\u043A\\u0440\\u043E\\u0439 \\u0437\\u0430 \\u043C\\u043D\\u043E\\u0439 "
                         "\\u0434\\u0432\\u0435\\u0440\\u044C";

// What the playing entry shows: its file has no tags, so the source's name and no artist.
const std::string Shown = Kino + " - " + BloodGroup;

// Every test gets its own fixture, so the queue, volume and server port start fresh and nothing
// carries over between tests.
class PlayerRoutesTest : public TRemoteTest {
protected:
    // Release 11 in the queue, its first entry (the 6 s WAV) playing.
    void PlayAlbum()
    {
        // An empty body means the command was accepted. ASSERT stops the test here, so a failed
        // load does not cascade into later, unrelated failures.
        ASSERT_EQ(Body("/set_playlist?albumreleaseid=11&trackindex=0"), "");
        // The route returns before the engine starts, so the test waits for the play status rather
        // than checking it at once.
        ASSERT_TRUE(WaitStatus(tsPlay));
    }
};

TEST_F(PlayerRoutesTest, EmptyQueue)
{
    // A current_play_track of -1 means no entry is current. With nothing queued, the tracks array
    // is empty.
    EXPECT_EQ(Body("/get_playlist"), "{\"playlist_id\": \"\",\"current_play_track\": -1,\"tracks\": []}");
    // The volume of 100 is the player's starting value, which
    // StoppingReleasesACommandThatWaitsForTheUserInterface also relies on. The artist_id is -1 and
    // the status is 0 because no entry exists.
    EXPECT_EQ(Body("/get_playing_now"),
              "{\"length\": 0,\"position\": 0,\"position_format\": \"00:00\",\"position_percent\": 0,"
              "\"time_remain_format\": \"-00:00\",\"volume\": 100,\"artist\": \"\",\"artist_id\": -1,\"title\": \"\","
              "\"play_button\": \"play\",\"status\": 0,\"video\": false,\"error\": false}");
    // An index that is well formed but past the end gets an empty reply. A negative index is
    // refused as a parameter error instead.
    EXPECT_EQ(Body("/get_track_sources?trackindex=0"), "");
    EXPECT_EQ(Body("/get_track_sources?trackindex=-1"), "Parameter error: incorrect TrackIndex");
    EXPECT_EQ(Body("/get_menu_share"), "");
    // Commands on an empty queue do nothing and answer nothing.
    for (const char *target : {"/set_play_control?value=play_pause", "/set_play_control?value=next", "/set_play_track?trackindex=0",
                               "/set_track_position?value=50", "/set_error_handle?handle=retry"})
        EXPECT_EQ(Body(target), "") << target;
    // None of the commands above made any entry current.
    EXPECT_EQ(Player->PlayingTrackIndex(), -1);
}

TEST_F(PlayerRoutesTest, AnAlbumReleasePlaysAndShowsInTheQueue)
{
    PlayAlbum();
    // Entry 0 has been opened, so it shows its untagged file: Shown as the title, no artist, and
    // "00:06" from the file's 6 s, not the library's 285. Entry 1 has not been opened, so it still
    // shows the library's artist and title and 270 s, which is 04:30.
    EXPECT_EQ(Body("/get_playlist"),
              "{\"playlist_id\": \"\",\"current_play_track\": 0,\"tracks\": ["
              "{\"id\": 0,\"artist\": \"\",\"title\": \"" + Shown + "\",\"time_format\": \"00:06\"},"
              "{\"id\": 1,\"artist\": \"" + Kino + "\",\"title\": \"" + Door + "\",\"time_format\": \"04:30\"}]}");
    // The source name carries a "[File]" prefix before the library's source_name. Its source_index
    // of 0 is the one source playing.
    EXPECT_EQ(Body("/get_track_sources?trackindex=0"),
              "{ \"source_index\": 0,\"sources\": [{\"name\": \"[File] " + Kino + " - " + BloodGroup + "\"}]}");
    // Entry 1 has not been looked up yet: no sources.
    EXPECT_EQ(Body("/get_track_sources?trackindex=1"), "{ \"source_index\": -1,\"sources\": []}");
    // The queue has two entries, so index 2 is out of range and gets an empty reply.
    EXPECT_EQ(Body("/get_track_sources?trackindex=2"), "");
}

TEST_F(PlayerRoutesTest, PlayingNowWhilePaused)
{
    PlayAlbum();
    EXPECT_EQ(Body("/set_play_control?value=play_pause"), "");
    ASSERT_TRUE(WaitStatus(tsPause));
    // The position is read once, after pausing, so the reply and the expected text use the same
    // second. For example, p = 2 gives a percent of round(33.33) = 33 and a remaining time of
    // "-00:04".
    const int p = Player->TrackPosition();
    const auto time = [](int s) { return RemoteTimeText(s, false).toStdString(); };
    // An artist_id of 1 is the library's artist row for the release. Status 4 is paused, and
    // play_button names the action the button would take, so it reads "play".
    EXPECT_EQ(Body("/get_playing_now"),
              "{\"length\": 6,\"position\": " + std::to_string(p) + ",\"position_format\": \"" + time(p)
                  + "\",\"position_percent\": " + std::to_string(RoundHalfEven(100.0 / 6 * p)) + ",\"time_remain_format\": \"-"
                  + time(6 - p) + "\",\"volume\": 100,\"artist\": \"\",\"artist_id\": 1,\"title\": \"" + Shown
                  + "\",\"play_button\": \"play\",\"status\": 4,\"video\": false,\"error\": false}");
    EXPECT_EQ(Body("/set_play_control?value=play_pause"), "");
    EXPECT_TRUE(WaitStatus(tsPlay));
    // While playing, the status is 3 and the button offers "pause".
    EXPECT_NE(Body("/get_playing_now").find("\"play_button\": \"pause\",\"status\": 3,"), std::string::npos);
}

TEST_F(PlayerRoutesTest, Transport)
{
    PlayAlbum();
    // Next and prev move the current entry by one: 0 to 1, then back to 0.
    EXPECT_EQ(Body("/set_play_control?value=next"), "");
    EXPECT_EQ(Player->PlayingTrackIndex(), 1);
    EXPECT_EQ(Body("/set_play_control?value=prev"), "");
    EXPECT_EQ(Player->PlayingTrackIndex(), 0);
    // Stop keeps the current entry, and a control with no value is ignored. The index therefore
    // stays at 0.
    EXPECT_EQ(Body("/set_play_control?value=stop"), "");
    EXPECT_EQ(Body("/set_play_control"), "");
    EXPECT_EQ(Player->PlayingTrackIndex(), 0);

    EXPECT_EQ(Body("/set_play_track?trackindex=-1"), "Parameter error: incorrect TrackIndex");
    // Parameter keys are matched without regard to case, so TRACKINDEX works.
    EXPECT_EQ(Body("/set_play_track?TRACKINDEX=1"), "");
    EXPECT_EQ(Player->PlayingTrackIndex(), 1);
    // An index past the two entries is ignored without an error text.
    EXPECT_EQ(Body("/set_play_track?trackindex=5"), "");
    EXPECT_EQ(Player->PlayingTrackIndex(), 1);
    // A source index beyond the entry's sources does nothing; a valid one plays that source.
    ASSERT_TRUE(WaitStatus(tsPlay));
    // Entry 0 has a single source, so source index 3 is out of range. The playing entry stays at
    // 1.
    EXPECT_EQ(Body("/set_play_track?trackindex=0&sourceindex=3"), "");
    EXPECT_EQ(Player->PlayingTrackIndex(), 1);
    EXPECT_EQ(Body("/set_play_track?trackindex=0&sourceindex=0"), "");
    EXPECT_EQ(Player->PlayingTrackIndex(), 0);
    EXPECT_TRUE(WaitStatus(tsPlay));
}

TEST_F(PlayerRoutesTest, VolumeOutside0To100OrMalformedIsRefusedAndChangesNothing)
{
    // Volume is the value expected after each request in turn. A refused request must leave the
    // previous value, which is why 55 repeats until the 0 case.
    const struct {
        const char *Target;
        const char *Reply;
        int Volume;
    } cases[] = {
        {"/set_volume?value=55", "", 55},
        {"/set_volume?value=300", "Parameter error: incorrect Volume", 55},
        {"/set_volume?value=256", "Parameter error: incorrect Volume", 55},
        {"/set_volume", "Parameter error: incorrect Volume", 55},
        {"/set_volume?value=abc", "Parameter error: incorrect Volume", 55},
        {"/set_volume?value=-1", "Parameter error: incorrect Volume", 55},
        {"/set_volume?value=101", "Parameter error: incorrect Volume", 55},
        {"/set_volume?value=0", "", 0},
        {"/set_volume?VALUE=100", "", 100},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Body(c.Target), c.Reply) << c.Target;
        EXPECT_EQ(Player->Volume(), c.Volume) << c.Target;
    }
    // The final accepted value, 100, must also show in the playing-now reply.
    EXPECT_NE(Body("/get_playing_now").find("\"volume\": 100,"), std::string::npos);
}

TEST_F(PlayerRoutesTest, PositionIsAPercentOfTheEntrysLength)
{
    PlayAlbum();
    EXPECT_EQ(Body("/set_track_position?value=50"), "");
    // round(6 / 100 * 50) = 3; the engine may have moved on a second since.
    EXPECT_GE(Player->TrackPosition(), 3);
    EXPECT_LE(Player->TrackPosition(), 4);
}

TEST_F(PlayerRoutesTest, FailureDialogButtons)
{
    PlayAlbum();
    // The cases run in order against one queue: retry stays on 0, ignore moves on to 1, and abort
    // leaves no current entry (-1) and stops.
    const struct {
        const char *Target;
        int Index; // the entry current afterwards
        TTrackStatus Status;
    } cases[] = {
        {"/set_error_handle?handle=RETRY", 0, tsPlay},
        {"/set_error_handle?handle=ignore", 1, tsPlay},
        {"/set_error_handle?handle=abort", -1, tsStop},
    };
    for (const auto &c : cases) {
        // Raising the failure message before each case puts the player in its error state, which
        // the playing-now reply shows as "error": true.
        Player->TrackRetryMessage(QStringLiteral("Не удалось открыть источник"));
        EXPECT_NE(Body("/get_playing_now").find("\"error\": true}"), std::string::npos) << c.Target;
        EXPECT_EQ(Body(c.Target), "") << c.Target;
        // Answering the dialog clears the pending retry. The effect on playback comes later, so
        // the next check polls for up to 5 s.
        EXPECT_FALSE(Player->TrackRetry()) << c.Target;
        EXPECT_TRUE(WaitUntil([&] { return Player->PlayingTrackIndex() == c.Index && Player->CurrentTrackStatus() == c.Status; },
                              5000))
            << c.Target;
    }
    // An unknown handle value or a missing one gets this fixed reply text, not an empty one.
    EXPECT_EQ(Body("/set_error_handle?handle=later"), "handle parem incorrect");
    EXPECT_EQ(Body("/set_error_handle"), "handle parem incorrect");
}

TEST_F(PlayerRoutesTest, VideoToggleEntersAndLeavesFullScreen)
{
    bool fullScreen = false;
    // The full-screen hooks are replaced by lambdas over a local flag, so the test can see the
    // toggle enter and leave full screen without a real window.
    Remote->FullScreenNow = [&] { return fullScreen; };
    Remote->EnterFullScreen = [&] { fullScreen = true; };
    Remote->CloseFullScreen = [&] { fullScreen = false; };
    // The first toggle turns video on and enters full screen. The second turns it off and closes
    // full screen.
    EXPECT_EQ(Body("/set_video_toggle"), "");
    EXPECT_TRUE(Player->ShowVideo());
    EXPECT_TRUE(fullScreen);
    EXPECT_NE(Body("/get_playing_now").find("\"video\": true,"), std::string::npos);
    EXPECT_EQ(Body("/set_video_toggle"), "");
    EXPECT_FALSE(Player->ShowVideo());
    EXPECT_FALSE(fullScreen);
}

TEST_F(PlayerRoutesTest, ShareLinksOfThePlayingSource)
{
    // The row takes owner as its parent. The stack object therefore ends the row's life when the
    // test returns.
    QObject owner;
    auto *row = new TTrackItem(Player.get(), &owner);
    row->SetOrigTitle(QStringLiteral("Звезда"));
    row->SetOrigArtist(QStringLiteral("Кино"));
    // The source address contains "?", "&" and "=", so the share links show whether it is
    // percent-encoded wherever it sits inside another address.
    row->Sources().Add(QStringLiteral("Кино \"Звезда\""), stFile, QStringLiteral("http://example.test/star?a=1&b=2"),
                       TestMedia().LongWav);
    // Sending the row only queues it. Nothing is current until TrackPlay, which is why the first
    // share reply is empty.
    Player->SendPlaylistTrack(QList<TTrackItem *>{row});
    EXPECT_EQ(Body("/get_menu_share"), ""); // nothing current yet
    Player->TrackPlay(Player->Track(0));
    ASSERT_TRUE(WaitStatus(tsPlay));

    const QString link = QStringLiteral("http://example.test/star?a=1&b=2");
    const std::string text = UrlEncode(QStringLiteral("Нашел клевый трек Кино \"Звезда\". Слушай бесплатно в приложении Tunelark!"))
                                 .toStdString();
    // Each of the three services gets the playing source's address percent-encoded as a parameter:
    // "&" becomes %26 and "=" becomes %3D. The share text is encoded by UrlEncode, and the mail
    // body appends the address after an encoded space.
    EXPECT_EQ(Body("/get_menu_share"),
              "{ \"services\": ["
              "{\"name\": \"Facebook\",\"url\": \"http://fb.test/dialog/share?app_id=" + FacebookAppId().toStdString()
                  + "&display=page&href=http%3A%2F%2Fexample.test%2Fstar%3Fa%3D1%26b%3D2"
                    "&redirect_uri=http%3A%2F%2Fbackend.test%2Fshare%2F\"},"
                    "{\"name\": \"Twitter\",\"url\": \"http://tw.test/intent/tweet?hashtags=&original_referer=&text=" + text
                  + "&url=http%3A%2F%2Fexample.test%2Fstar%3Fa%3D1%26b%3D2\"},"
                    "{\"name\": \"E-Mail\",\"url\": \"mailto:?subject="
                  + UrlEncode(QStringLiteral("Нашел клевый трек")).toStdString() + "&Body=" + text
                  + "%20http%3A%2F%2Fexample.test%2Fstar%3Fa%3D1%26b%3D2\"}]}");
}

// A POST with no body gets the same reply as GET. HEAD gets status 200 and no body. PUT gets some
// status other than 200.
TEST_F(PlayerRoutesTest, PostAndHeadAreAnsweredLikeGet)
{
    const std::string get = Body("/get_playlist");
    EXPECT_EQ(Fetch(Port, "/get_playlist", {}, "POST").Body, get);
    const THttpResult head = Fetch(Port, "/get_playlist", {}, "HEAD");
    EXPECT_EQ(head.Status, 200);
    EXPECT_EQ(head.Body, "");
    EXPECT_NE(Fetch(Port, "/get_playlist", {}, "PUT").Status, 200);
}

// Stops the server at the moment a command's call reaches the user-interface thread.
class TStopOnCall : public QObject {
public:
    // The filter only holds a reference to the server, so the server must outlive it.
    explicit TStopOnCall(TRemoteServer &server) : FServer(server) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // QEvent::MetaCall is the event that a queued cross-thread call posts to its target.
        // Stopping here happens before that call runs. Returning false passes the event on, and
        // the test then checks that the call had no effect.
        if (event->type() == QEvent::MetaCall && FServer.Running())
            FServer.Stop();
        return false;
    }

private:
    TRemoteServer &FServer;
};

TEST_F(PlayerRoutesTest, StoppingReleasesACommandThatWaitsForTheUserInterface)
{
    // The filter is installed on Remote, so the first queued call into it triggers the stop.
    TStopOnCall stopper(*Server);
    Remote->installEventFilter(&stopper);
    // Get blocks until the server answers or lets go of the waiting request.
    const THttpResult r = Get("/set_volume?value=10");
    Remote->removeEventFilter(&stopper);
    EXPECT_FALSE(Server->Running());
    // The released call never runs later.
    EXPECT_EQ(Player->Volume(), 100);
    // The released request gets an empty body, and the volume keeps its starting value.
    EXPECT_EQ(r.Body, "");
    // After a restart on the same port, the same command goes through normally.
    Server->Start(Port);
    EXPECT_EQ(Body("/set_volume?value=10"), "");
    EXPECT_EQ(Player->Volume(), 10);
}

} // namespace
