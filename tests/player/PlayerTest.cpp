/*
 * Tests of the player's queue playback, run against real short media files and fake network
 * services. Each test fills the queue with Load and then polls with WaitUntil-based helpers until
 * the asynchronous engine reaches a status, index or stream position. Recorder keeps the statuses,
 * messages and dialogs in the order they were raised, so tests can check what happened in what
 * order. Fake serves HTTP routes and counts the requests made to them. TLoopbackServer plays a
 * radio station, and SetRecordingSearch and SetDelayRunner swap out the song lookup and the
 * reconnect timer.
 */
#include "PlayerTestSupport.h"

#include "playback/FFPlay.h"
#include "player/FindArtistMBID.h"
#include "playback/LoopbackServer.h"
#include "services/MusicBrainz.h"

#include <QFile>
#include <QTimer>

namespace {

// Gives the whole content of a file, used here as the audio body that the loopback radio servers
// send.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

class PlayerTest : public TPlayerTest {
protected:
    // Three short files in the queue.
    void LoadThree(int play = 0) { Load({FileRow(TestMedia().Wav), FileRow(TestMedia().Mp3), FileRow(TestMedia().Ogg)}, play); }
    // Both conditions are needed: the index changes as soon as an entry is chosen, but the status
    // reaches tsPlay only once its stream is open.
    bool WaitIndexPlays(int index)
    {
        return WaitUntil([&] { return Player->PlayingTrackIndex() == index && Player->CurrentTrackStatus() == tsPlay; }, 5000);
    }
    // Reads the position reported by the playback engine itself, in whole seconds, and waits up to
    // 8 s.
    bool WaitPosition(int seconds)
    {
        return WaitUntil([&] { return Player->FFPlay()->StreamPosition() >= seconds; }, 8000);
    }
};

TEST_F(PlayerTest, NextAndPreviousWalkTheQueueAndTheEndStops)
{
    // Previous on the first entry stays put. Next on the last entry keeps playing it. TrackPlay
    // jumps straight to any entry.
    LoadThree();
    ASSERT_TRUE(WaitIndexPlays(0));
    Player->Previous();
    EXPECT_EQ(Player->PlayingTrackIndex(), 0);
    Player->Next();
    ASSERT_TRUE(WaitIndexPlays(1));
    EXPECT_EQ(Playing(), TestMedia().Mp3);
    Player->Previous();
    ASSERT_TRUE(WaitIndexPlays(0));
    Player->TrackPlay(Player->Track(2));
    ASSERT_TRUE(WaitIndexPlays(2));
    Player->Next();
    EXPECT_EQ(Player->PlayingTrackIndex(), 2) << "nothing after the last entry";
    EXPECT_EQ(Player->CurrentTrackStatus(), tsPlay);

    // The last stream ends: the player stops and keeps its queue.
    ASSERT_TRUE(WaitUntil([&] { return Player->PlayingTrackIndex() == -1; }, 6000));
    EXPECT_EQ(Player->Count(), 3);
    EXPECT_EQ(Player->Display().PlayingNow, "Tunelark");
    EXPECT_TRUE(Player->PlayButtonVisible());
    EXPECT_EQ(Player->Track(2)->Status(), tsStop);
}

// With shuffle on, ShuffleTracks is the history of indexes played in this pass, starting with the
// loaded one. Two Next calls must visit the other two entries in some order. A third Next finds
// nothing unplayed and changes neither the history nor the entry.
TEST_F(PlayerTest, ShufflePlaysEveryEntryOnceAndPreviousGoesBack)
{
    Player->SetShuffle(true);
    LoadThree();
    ASSERT_TRUE(WaitIndexPlays(0));
    EXPECT_EQ(Player->ShuffleTracks(), QList<int>({0}));
    Player->Next();
    Player->Next();
    const QList<int> played = Player->ShuffleTracks();
    ASSERT_EQ(played.size(), 3);
    EXPECT_EQ(QSet<int>(played.begin(), played.end()), QSet<int>({0, 1, 2}));
    const int last = played[2];
    EXPECT_EQ(Player->PlayingTrackIndex(), last);
    Player->Next();
    EXPECT_EQ(Player->ShuffleTracks(), played) << "every entry has been played in this pass";
    EXPECT_EQ(Player->PlayingTrackIndex(), last);

    // Previous takes the last index off the history and plays the one before it. For example, with
    // history {0, 2, 1}, Previous plays 2 and leaves {0, 2}. The next Next can then only choose 1.
    Player->Previous();
    EXPECT_EQ(Player->PlayingTrackIndex(), played[1]);
    EXPECT_EQ(Player->ShuffleTracks(), played.mid(0, 2));
    // The entry left is unplayed again: it is the only one a Next can choose.
    Player->Next();
    EXPECT_EQ(Player->PlayingTrackIndex(), last);
    ASSERT_TRUE(WaitIndexPlays(last));
}

TEST_F(PlayerTest, PauseWhileLoadingPausesTheMomentTheStreamOpens)
{
    // LongWav is still buffering right after Load. A Pause at this point only sets PauseFlag and
    // swaps the buttons. The engine pauses once the stream opens, and then the flag is cleared.
    Load({FileRow(TestMedia().LongWav)}, 0);
    ASSERT_EQ(Player->CurrentTrackStatus(), tsBuffering);
    Player->Pause();
    EXPECT_TRUE(Player->PauseFlag());
    EXPECT_TRUE(Player->PlayButtonVisible());
    EXPECT_FALSE(Player->PauseButtonVisible());
    ASSERT_TRUE(WaitStatus(tsPause));
    EXPECT_TRUE(Player->FFPlay()->StreamPause());
    EXPECT_FALSE(Player->PauseFlag());
    EXPECT_TRUE(Player->PlayButtonVisible());

    // Resuming from a real pause is immediate: the status and the engine change before any event
    // runs.
    Player->PressPlayPause();
    EXPECT_EQ(Player->CurrentTrackStatus(), tsPlay);
    EXPECT_FALSE(Player->FFPlay()->StreamPause());
}

TEST_F(PlayerTest, PlayBeforeTheStreamOpensCancelsThePause)
{
    Load({FileRow(TestMedia().LongWav)}, 0);
    Player->Pause();
    Player->Play();
    EXPECT_FALSE(Player->PauseFlag());
    EXPECT_TRUE(Player->PauseButtonVisible());
    ASSERT_TRUE(WaitStatus(tsPlay));
    // A later pause never arrives, so Play cleared the pending pause rather than racing it.
    EXPECT_FALSE(WaitUntil([&] { return Player->CurrentTrackStatus() == tsPause; }, 300));
}

TEST_F(PlayerTest, SeekIsIgnoredWhileLoadingAndWithoutALength)
{
    Load({FileRow(TestMedia().LongWav)}, 0);
    // A seek while buffering is dropped: the position stays 0.
    Player->SetTrackPosition(3);
    EXPECT_EQ(Player->TrackPosition(), 0);
    EXPECT_EQ(Player->CurrentTrackStatus(), tsBuffering);
    ASSERT_TRUE(WaitStatus(tsPlay));
    EXPECT_EQ(Player->TrackLength(), 6);
    // The stream is paused before the seek on purpose. The check then shows that a seek also ends
    // the pause.
    Player->Pause();
    Player->SetTrackPosition(4);
    EXPECT_EQ(Player->CurrentTrackStatus(), tsPlay) << "a seek plays on from there";
    EXPECT_TRUE(WaitPosition(4));

    const QByteArray mp3 = ReadFile(TestMedia().Radio);
    // The station announces ICY metadata every 8192 bytes, with an empty title. A live stream
    // reports no length.
    TLoopbackServer radio([&](const QByteArray &) {
        TLoopbackReply reply;
        reply.Head = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-metaint: 8192";
        reply.IcyMetaInt = 8192;
        reply.Body = mp3;
        reply.IcyMetadata = "StreamTitle='';";
        return reply;
    });
    Player->SendRadioStream("Test FM", radio.Url("/live"));
    ASSERT_TRUE(WaitStatus(tsPlay, 8000));
    EXPECT_EQ(Player->TrackLength(), 0);
    // With no length, the seek to 30 s is ignored, and the engine's position stays near the start
    // of the stream.
    Player->SetTrackPosition(30);
    EXPECT_LT(Player->TrackPosition(), 30);
    EXPECT_LT(Player->FFPlay()->StreamPosition(), 10);
    Player->Stop();
}

struct TBreakCase {
    const char *Name;
    int At;       // seconds into the 12-second stream
    bool Resumes; // else the stream counts as ended
};

// Runs the same break-off test for each TBreakCase, named by its Name field.
class PlayerBreakOff : public PlayerTest, public ::testing::WithParamInterface<TBreakCase> {};

TEST_P(PlayerBreakOff, ResumesWhereTheStreamBrokeOffUnlessNearTheEnd)
{
    Load({FileRow(LongTone())}, 0);
    ASSERT_TRUE(WaitStatus(tsPlay));
    // The test seeks to the case's point and waits until playback has really reached it. Only then
    // is the break reported.
    Player->SetTrackPosition(GetParam().At);
    ASSERT_TRUE(WaitPosition(GetParam().At));
    // The list is cleared so that value(0) is the first status the player gives after the break.
    Recorder->Statuses.clear();
    // Emitting the engine's error signal by hand stands in for a stream that broke off.
    emit Player->FFPlay()->OnStreamError(Player->FFPlay(), secBrokeOff);
    if (GetParam().Resumes) {
        // Resuming reloads the same entry, so tsLoading comes first. Near the end, the entry is
        // treated as finished: the status goes straight to tsStop and the index to -1.
        EXPECT_EQ(Recorder->Statuses.value(0), tsLoading);
        ASSERT_TRUE(WaitStatus(tsPlay));
        // From the start it would take seconds to get there.
        EXPECT_TRUE(WaitUntil([&] { return Player->FFPlay()->StreamPosition() >= GetParam().At; }, 4000))
            << "played on from where it broke off";
        EXPECT_EQ(Player->PlayingTrackIndex(), 0);
    } else {
        EXPECT_EQ(Recorder->Statuses.value(0), tsStop);
        EXPECT_EQ(Player->PlayingTrackIndex(), -1);
    }
}

// Six seconds before the end resumes; two seconds before the end ends the track.
INSTANTIATE_TEST_SUITE_P(Player, PlayerBreakOff,
                         ::testing::Values(TBreakCase{"FarFromTheEnd", 6, true}, TBreakCase{"NearTheEnd", 10, false}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(PlayerTest, OtherEngineErrorsAreOnlyShown)
{
    Load({FileRow(TestMedia().LongWav)}, 0);
    ASSERT_TRUE(WaitStatus(tsPlay));
    // An error code the player does not handle only produces a message with that code. Playback
    // goes on.
    emit Player->FFPlay()->OnStreamError(Player->FFPlay(), 7);
    EXPECT_EQ(Recorder->Messages, QStringList({"FFPlay unknown error - 7"}));
    EXPECT_EQ(Player->CurrentTrackStatus(), tsPlay);
}

TEST_F(PlayerTest, MuteTwiceRestoresTheVolume)
{
    // Mute remembers the volume and sets both the player and the engine to 0. A second Mute
    // restores it.
    Player->SetVolume(40);
    Player->Mute();
    EXPECT_EQ(Player->Volume(), 0);
    EXPECT_EQ(Player->FFPlay()->Volume(), 0);
    Player->Mute();
    EXPECT_EQ(Player->Volume(), 40);

    // Dragged down to 0: mute brings back the last remembered value.
    Player->SetVolume(0);
    Player->Mute();
    EXPECT_EQ(Player->Volume(), 40);

    // The expected values fit a value cut to its low byte and then capped at 100. So 300 gives 44
    // (300 − 256), −1 gives 255 and is capped to 100, and 101 is capped to 100.
    const QList<QPair<int, int>> bytes = {{55, 55}, {300, 44}, {-1, 100}, {101, 100}};
    for (const auto &[value, volume] : bytes) {
        Player->SetVolume(value);
        EXPECT_EQ(Player->Volume(), volume) << value;
    }
}

TEST_F(PlayerTest, RemovingTheOnlyEntryStopsAndShowsNothing)
{
    Load({FileRow(TestMedia().LongWav)}, 0);
    ASSERT_TRUE(WaitStatus(tsPlay));
    // The entry's own delete signal, given itself, removes it just as a delete from its row would.
    Player->Track(0)->OnDelete(Player->Track(0));
    EXPECT_EQ(Player->Count(), 0);
    EXPECT_EQ(Player->PlayingTrackIndex(), -1);
    EXPECT_EQ(Recorder->Statuses.last(), tsStop);
    // The picture and the cover are cleared, and no new status follows within 300 ms, so the empty
    // queue does not restart.
    EXPECT_FALSE(Player->Display().PictureShown);
    EXPECT_TRUE(Player->Display().Cover.isEmpty());
    EXPECT_FALSE(WaitUntil([&] { return Recorder->Statuses.last() != tsStop; }, 300));
}

TEST_F(PlayerTest, RemovingTheCurrentEntryPlaysTheOneTakingItsPlace)
{
    // LongWav at index 2 plays long enough for all the removals to happen while it is current.
    Load({FileRow(TestMedia().Wav), FileRow(TestMedia().Mp3), FileRow(TestMedia().LongWav), FileRow(TestMedia().Ogg)}, 2);
    ASSERT_TRUE(WaitIndexPlays(2));
    // Removing an entry before the current one shifts the current index down with it. The entries
    // are numbered again from 1, so the playing entry is now "2".
    Player->RemoveTrack(Player->Track(0));
    EXPECT_EQ(Player->PlayingTrackIndex(), 1) << "the current entry is followed";
    EXPECT_EQ(Player->Track(1)->Number, "2");
    // Removing the playing entry starts the one that moves into its place, here the Ogg file.
    Player->RemoveTrack(Player->Track(1));
    ASSERT_TRUE(WaitIndexPlays(1));
    EXPECT_EQ(Playing(), TestMedia().Ogg);
    // When the removed entry was the last one, nothing takes its place, so the player stops with
    // one entry left.
    Player->RemoveTrack(Player->Track(1));
    EXPECT_EQ(Player->PlayingTrackIndex(), -1) << "the last entry was removed";
    EXPECT_EQ(Player->Count(), 1);
}

// The scrobbler hears each change before the entry shows it, and hears it once.
TEST_F(PlayerTest, StatusBroadcastComesFirstAndInOrder)
{
    QList<int> entryStatusAtBroadcast;
    // The slot reads the entry's status at the moment of each broadcast.
    QObject::connect(Player.get(), &TPlayerFrame::TrackStatusBroadcast, Player.get(),
            [&](int) { entryStatusAtBroadcast << Player->CurrentTrack()->Status(); });
    Load({FileRow(TestMedia().Wav), FileRow(TestMedia().Mp3)}, 0);
    ASSERT_TRUE(WaitUntil([&] { return Player->PlayingTrackIndex() == -1; }, 10000));
    // Both files play to their end. Each broadcast comes while the entry still shows the status
    // before it: for example, tsLoading is broadcast while the entry still shows tsStop.
    EXPECT_EQ(Recorder->Statuses, QList<int>({tsLoading, tsBuffering, tsPlay, tsStop, tsLoading, tsBuffering, tsPlay, tsStop}));
    EXPECT_EQ(entryStatusAtBroadcast, QList<int>({tsStop, tsLoading, tsBuffering, tsPlay, tsStop, tsLoading, tsBuffering, tsPlay}));
}

// Each test here starts with the retry question already open. It was raised by a first entry whose
// file is missing, while two playable entries follow it, so Next is enabled.
class PlayerRetry : public PlayerTest {
protected:
    void SetUp() override
    {
        Missing = Folder.filePath("later.wav");
        Load({FileRow(Missing), FileRow(TestMedia().Wav), FileRow(TestMedia().Mp3)}, 0);
        ASSERT_EQ(Recorder->Dialogs, QStringList({"Не удается найти файл " + Missing}));
        ASSERT_TRUE(Player->TrackRetry());
        ASSERT_TRUE(Player->TrackRetryNextEnabled());
    }
    // The folder lives as long as the test, so the missing path stays valid and a file can be
    // copied there later.
    QTemporaryDir Folder;
    QString Missing;
};

TEST_F(PlayerRetry, StopStops)
{
    Player->TrackRetryButton(trrStop);
    EXPECT_FALSE(Player->TrackRetry());
    EXPECT_EQ(Player->PlayingTrackIndex(), -1);
    EXPECT_EQ(Recorder->Statuses.last(), tsStop);
}

TEST_F(PlayerRetry, NextPlaysTheFollowingEntryAfterTheDialogClosed)
{
    Player->TrackRetryButton(trrNext);
    EXPECT_FALSE(Player->TrackRetry());
    // The jump to the next entry is posted to run after the dialog closes, so the index is still 0
    // right after the press.
    EXPECT_EQ(Player->PlayingTrackIndex(), 0) << "posted, not run inside the dialog";
    ASSERT_TRUE(WaitIndexPlays(1));
    // Once the question is closed, a later button press changes nothing.
    Player->TrackRetryButton(trrStop);
    EXPECT_EQ(Player->PlayingTrackIndex(), 1) << "a closed dialog has no buttons";
}

TEST_F(PlayerRetry, RetryStartsTheSameEntryAgain)
{
    // The missing file now exists, so Retry plays the same entry, and no second dialog is raised.
    QFile::copy(TestMedia().Wav, Missing);
    Player->TrackRetryButton(trrRetry);
    ASSERT_TRUE(WaitIndexPlays(0));
    EXPECT_EQ(Recorder->Dialogs.size(), 1);
}

TEST_F(PlayerRetry, PlayingAnotherEntryClosesTheQuestion)
{
    Player->TrackPlay(Player->Track(2));
    EXPECT_FALSE(Player->TrackRetry());
    ASSERT_TRUE(WaitIndexPlays(2));
    // Playing another entry closed the question, so a late Retry must not interrupt the playback
    // now running.
    Player->TrackRetryButton(trrRetry);
    EXPECT_FALSE(WaitUntil([&] { return Player->CurrentTrackStatus() != tsPlay; }, 300));
}

TEST_F(PlayerRetry, NextIsDisabledOnTheLastEntry)
{
    // Handing the missing file over again raises the question on an entry with nothing after it.
    // Next is then disabled, and pressing it plays nothing.
    Player->SendFiles({Missing});
    ASSERT_TRUE(Player->TrackRetry());
    EXPECT_FALSE(Player->TrackRetryNextEnabled());
    Player->TrackRetryButton(trrNext);
    EXPECT_FALSE(WaitUntil([&] { return Player->CurrentTrackStatus() == tsPlay; }, 300));
    EXPECT_EQ(Player->PlayingTrackIndex(), 0);
}

// A source that resolves but never opens is tried three times, then the user is asked.
TEST_F(PlayerTest, ASourceThatKeepsClosingWhileLoadingAsksTheUserAfterThreeTries)
{
    TTrackItem *row = Row("Song", "Band");
    // The source points at a fake path that never gives a stream that opens.
    row->Sources().Add("Band - Song", stSoundCloud, {}, Fake.BaseUrl() + "/gone/stream");
    Load({row}, 0);
    ASSERT_TRUE(WaitUntil([&] { return Player->TrackRetry(); }, 8000));
    EXPECT_EQ(Recorder->Dialogs, QStringList({"Не удалось открыть источник"}));
    // There are exactly three attempts. No fourth one comes while the question is open, and each
    // Retry makes three more requests.
    EXPECT_EQ(Fake.Requests("/gone/stream").size(), 3);
    EXPECT_FALSE(WaitUntil([&] { return Fake.Requests("/gone/stream").size() > 3; }, 500));

    Player->TrackRetryButton(trrRetry);
    ASSERT_TRUE(WaitUntil([&] { return Player->TrackRetry(); }, 8000));
    EXPECT_EQ(Fake.Requests("/gone/stream").size(), 6);
}

// A station that is down is called again and again, with growing pauses and never a dialog.
TEST_F(PlayerTest, ARadioStreamReconnectsWithGrowingPauses)
{
    QList<int> pauses;
    // The runner records each requested pause and runs the reconnect at once, so the test does not
    // wait for real. The expected pauses double from 1 s and stop growing at 30 s.
    Player->SetDelayRunner([&](int ms, std::function<void()> fn) {
        pauses << ms;
        QTimer::singleShot(0, Player.get(), std::move(fn));
    });
    Player->SendRadioStream("Down FM", Fake.BaseUrl() + "/down");
    ASSERT_TRUE(WaitUntil([&] { return pauses.size() >= 8; }, 15000));
    EXPECT_EQ(pauses.mid(0, 8), QList<int>({1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
    EXPECT_TRUE(Recorder->Dialogs.isEmpty());
    Player->Stop();
    // After Stop, at most one more request may arrive, one that was already on its way.
    const qsizetype requests = Fake.Requests("/down").size();
    EXPECT_FALSE(WaitUntil([&] { return Fake.Requests("/down").size() > requests + 1; }, 500));
}

TEST_F(PlayerTest, RadioTitleBecomesArtistAndTitleAndIsLookedUp)
{
    QStringList queries;
    TFindArtistMBID::SetRecordingSearch([&](const QString &query) {
        queries << query;
        return std::vector<TMBRecording>();
    });
    const QByteArray mp3 = ReadFile(TestMedia().Radio);
    // The station sends ICY metadata only when the request asks for it. The title below is
    // therefore seen only if the player asks for metadata.
    TLoopbackServer radio([&](const QByteArray &request) {
        TLoopbackReply reply;
        reply.Head = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg";
        if (request.toLower().contains("icy-metadata: 1")) {
            reply.Head += "\r\nicy-metaint: 8192";
            reply.IcyMetaInt = 8192;
        }
        reply.Body = mp3;
        reply.IcyMetadata = QStringLiteral("StreamTitle='Кино - Звезда';").toUtf8();
        return reply;
    });
    Player->SendRadioStream("Test FM", radio.Url("/live"));
    TTrackItem *entry = Player->Track(0);
    // The stream title is split on " - " into artist and title. The entry is then looked up with a
    // query built from both.
    ASSERT_TRUE(WaitUntil([&] { return entry->Artist1() == QStringLiteral("Кино"); }, 8000));
    EXPECT_EQ(entry->Title1(), QStringLiteral("Звезда"));
    EXPECT_TRUE(entry->PartOfCollection());
    EXPECT_EQ(Player->Display().ControlTitle, QStringLiteral("Кино - Звезда"));
    ASSERT_TRUE(WaitUntil([&] { return queries.contains(QStringLiteral(R"(recording:"Звезда" AND artist:"Кино")")); }, 3000));
    Player->Stop();
}

TEST_F(PlayerTest, FilesPlayWhenThePlayerIsShown)
{
    // An empty list adds nothing.
    Player->SendFiles({});
    EXPECT_EQ(Player->Count(), 0);
    // While the player is hidden, the files are queued and their tags read, but nothing plays.
    // WaitPlay marks the pending start. A file without a title tag takes its file name as its
    // title.
    Player->SetVisible(false);
    Player->SendFiles({TestMedia().Cyrillic, TestMedia().Wav});
    ASSERT_EQ(Player->Count(), 2);
    EXPECT_TRUE(Player->WaitPlay());
    EXPECT_EQ(Player->PlayingTrackIndex(), -1);
    TTrackItem *first = Player->Track(0);
    EXPECT_EQ(first->OrigTitle(), CyrillicTitle) << "tags read when handed over";
    EXPECT_EQ(first->OrigArtist(), CyrillicArtist);
    EXPECT_EQ(first->OrigTime(), 2);
    EXPECT_EQ(Player->Track(1)->OrigTitle(), "tone.wav");

    // Showing the player clears WaitPlay and starts the first entry.
    Player->SetVisible(true);
    EXPECT_FALSE(Player->WaitPlay());
    ASSERT_TRUE(WaitIndexPlays(0));
    EXPECT_EQ(Player->Display().ControlTitle, CyrillicArtist + " - " + CyrillicTitle);
}

} // namespace

namespace {

TEST_F(PlayerTest, SigningOutDropsTheSourcesOfThatKind)
{
    TTrackItem *a = Row("A", "X");
    a->Sources().Add("A (vk)", stVK, {}, "1_1");
    a->Sources().Add("A (file)", stFile, {}, TestMedia().Wav);
    TTrackItem *b = Row("B", "X");
    b->Sources().Add("B (file)", stFile, {}, TestMedia().Mp3);
    b->Sources().Add("B (vk)", stVK, {}, "1_2");
    Load({a, b});
    // Source 0 is selected on both rows: the VK source on the first row, and the file source on
    // the second.
    Player->Track(0)->Sources().SetItemIndex(0);
    Player->Track(1)->Sources().SetItemIndex(0);
    // Opening the second row's menu builds it, so the test can check that the removal below
    // rebuilds it.
    Player->Track(1)->SourcesMenuButtonClick();
    ASSERT_EQ(Player->Track(1)->SourcesMenu()->Count(), 2);

    // The first row loses every source, even its file source, because its selected source was a VK
    // one. Its menu is no longer built. The second row keeps its file source, and its menu is
    // rebuilt with that one entry checked.
    Player->RemoveSourcesFromTracks(stVK);
    EXPECT_EQ(Player->Track(0)->Sources().Count(), 0) << "its selected source was of that kind";
    EXPECT_FALSE(Player->Track(0)->SourcesMenuBuilt());
    EXPECT_EQ(Player->Track(1)->Sources().Count(), 1);
    EXPECT_EQ(Player->Track(1)->SourcesMenu()->Captions(), QStringList({"[File] B (file)"}));
    EXPECT_EQ(Player->Track(1)->SourcesMenu()->Checked(), 0);
}

TEST_F(PlayerTest, AMirroredRowFollowsItsQueueEntry)
{
    QList<TTrackItem *> view = {FileRow(TestMedia().Wav), FileRow(TestMedia().Mp3)};
    // Loading the view's rows links each one to its queue entry through TrackOut.
    Load(view);
    EXPECT_TRUE(view[1]->TrackOut);
    EXPECT_EQ(view[1]->SourcesMenuButtonClick(), Player->Track(1)) << "the queue entry's menu stands for the row";
    EXPECT_FALSE(Player->SetTracksOut({FileRow(TestMedia().Ogg)})) << "one mirror at a time";

    Player->TrackPlay(Player->Track(1));
    ASSERT_TRUE(WaitStatus(tsPlay));
    // The row copies its entry's status and time while the mirror lasts.
    EXPECT_EQ(view[1]->Status(), tsPlay);
    EXPECT_EQ(view[1]->Time1(), 2);
    EXPECT_EQ(view[0]->Status(), tsStop);

    // Removing an entry ends the mirror.
    Player->RemoveTrack(Player->Track(0));
    // After the mirror ends, the row is reset to tsStop, and no album release is kept.
    EXPECT_FALSE(view[1]->TrackOut);
    EXPECT_EQ(view[1]->Status(), tsStop);
    EXPECT_EQ(Player->AlbumReleaseID(), 0);
}

TEST_F(PlayerTest, AnAlbumReleaseIsLoadedOnceAndItsEntryPlayed)
{
    AddLibraryTrack(Main());
    // A second track is added to release 1, with a file source that can really play.
    Main().ExecDirect("INSERT INTO Track (id, id_album_release, number, title, time) VALUES (2, 1, '2', 'Other', 100)");
    AddTrackSource(Main(), 2, "Band - Other", stFile, TestMedia().Wav);
    // The fake services return empty results, so looking up other sources finds nothing and
    // playback uses the file.
    Fake.Route("GET", "/youtube/v3/search", TFakeReply::Text(R"({"items": []})", 200, "application/json"));
    Fake.Route("GET", "/tracks", TFakeReply::Text("[]", 200, "application/json"));
    // The whole release is loaded, with artist data taken from the library, and its second entry
    // is played.
    Player->SendPlaylistTrack(1, 1);
    ASSERT_EQ(Player->Count(), 2);
    EXPECT_EQ(Player->AlbumReleaseID(), 1);
    EXPECT_EQ(Player->Track(0)->OrigArtist(), "Band");
    EXPECT_EQ(Player->Track(1)->ArtistMBID, "mbid-band");
    ASSERT_TRUE(WaitIndexPlays(1));
    TTrackItem *first = Player->Track(0);
    // The same release again only switches entries: the first entry object is the very one loaded
    // before.
    Player->SendPlaylistTrack(1, 0);
    EXPECT_EQ(Player->Track(0), first) << "the same release is not loaded again";
    EXPECT_EQ(Player->PlayingTrackIndex(), 0);
    ASSERT_TRUE(WaitLookup(first));
}

} // namespace

namespace {

TEST_F(PlayerTest, TheRemoteControlPlaysAnEntryOrOneOfItsSources)
{
    TTrackItem *row = FileRow(TestMedia().Wav);
    row->Sources().Add("other", stFile, {}, TestMedia().Ogg);
    Load({FileRow(TestMedia().Mp3), row});
    // The entry index 5 and the source index 2 are both out of range, so neither call plays
    // anything.
    Player->PlayEntry(5);
    Player->PlayEntry(1, 2);
    EXPECT_EQ(Player->PlayingTrackIndex(), -1) << "out of range";
    // The second argument picks the entry's second source, which plays and is checked in the menu.
    Player->PlayEntry(1, 1);
    ASSERT_TRUE(WaitIndexPlays(1));
    EXPECT_EQ(Playing(), TestMedia().Ogg);
    EXPECT_EQ(Player->Track(1)->SourcesMenu()->Checked(), 1);
    Player->PlayEntry(0);
    ASSERT_TRUE(WaitIndexPlays(0));
}

TEST_F(PlayerTest, VideosOfAnArtistPlayWithThePicture)
{
    Player->SetYouTubeDLTool("/no/such/tool");
    // Both videos are loaded and the second one plays with the picture shown. Its source keeps the
    // watch URL as the URL to browse, and a resolver is started for it.
    Player->SendPlaylistVideo({TVideoEntry{"Clip 1", 200, 1, "mbid", "https://www.youtube.com/watch?v=a", "https://www.youtube.com/watch?v=a"},
                               TVideoEntry{"Clip 2", 180, 1, "mbid", "https://www.youtube.com/watch?v=b", "https://www.youtube.com/watch?v=b"}},
                              1);
    EXPECT_TRUE(Player->ShowVideo());
    EXPECT_EQ(Player->PlayingTrackIndex(), 1);
    EXPECT_TRUE(Player->Display().PictureShown);
    EXPECT_TRUE(Player->ResolverRunning(rsYouTubeDL_HD));
    EXPECT_EQ(Player->Track(1)->Sources().GetItem(0).BrowseUrl, "https://www.youtube.com/watch?v=b");
    // Without the tool the user is told, not left waiting.
    ASSERT_TRUE(WaitUntil([&] { return Player->TrackRetry(); }, 5000));
    EXPECT_EQ(Recorder->Dialogs, QStringList({"youtube-dl: Could not execute command line!"}));
}

} // namespace
