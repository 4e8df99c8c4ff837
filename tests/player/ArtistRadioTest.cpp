// Artist radio: similar artists from Last.fm, random recordings from MusicBrainz, always one row ahead.
#include "PlayerTestSupport.h"

#include "player/LookupRandomTrack.h"
#include "player/RadioByArtistThread.h"
#include "player/RadioTile.h"

#include <QFile>
#include <atomic>

namespace {

// A tile of the radio view as the player sees it.
class TTestTile : public TRadioTile {
public:
    // The name is fixed. Statuses collects every status the player sets, in order, for the
    // sequence checks below.
    QString RadioName() const override { return "Guns N' Roses"; }
    void SetStatus(TTrackStatus status) override { Statuses << status; }
    QList<int> Statuses;
};

// Builds a Last.fm artist.getsimilar body listing the given names, each with match 1. The names
// are inserted without escaping, so callers pass plain names.
QByteArray Similar(const QStringList &names)
{
    QByteArray artists;
    for (const QString &name : names)
        artists += (artists.isEmpty() ? "" : ",") + ("{\"name\": \"" + name.toUtf8() + "\", \"match\": \"1\"}");
    return R"({"similarartists": {"artist": [)" + artists + R"(], "@attr": {"artist": "Band"}}})";
}

class ArtistRadioTest : public TPlayerTest {
protected:
    ArtistRadioTest()
    {
        Player->SetLastFMKeys("test-key", "test-secret");
        // The rows' songs are found on SoundCloud and play for two seconds each.
        Fake.Route("GET", "/tracks", TFakeReply::Fixture("soundcloud/tracks-array.json"));
        QFile file(TestMedia().Mp3);
        file.open(QIODevice::ReadOnly);
        const QByteArray mp3 = file.readAll();
        // These ids are the stream routes of the tracks the SoundCloud fixture lists, so any row
        // that plays gets real MP3 data.
        for (const char *id : {"49438146", "49437906", "48031525"})
            Fake.Route("GET", QString("/tracks/%1/stream").arg(id), TFakeReply::Text(mp3, 200, "audio/mpeg"));
    }
    // Only requests with method=artist.getsimilar match this route.
    void SimilarReply(const TFakeReply &reply) { Fake.Route("GET", "/2.0/", reply, {{"method", "artist.getsimilar"}}); }
    void Recordings(const TFakeReply &reply) { Fake.Route("GET", "/ws/2/recording/", reply); }
    // Collects the query parameter of every MusicBrainz recording search, in request order, each
    // of the form artist:"Name".
    QStringList SearchedArtists() const
    {
        QStringList queries;
        for (const TFakeRequest &request : Fake.Requests("/ws/2/recording/"))
            queries << request.Param("query");
        return queries;
    }

    // While ClockScope is alive, sleeps go through this clock, so the outage test can count retry
    // pauses in OnSleep without waiting them out.
    TManualClock Clock;
    TClockScope ClockScope{Clock};
    // Last.fm requests go to the fake for as long as the fixture lives.
    TEndpointsScope LastFM{"lastfm", Fake.BaseUrl()};
    TTestTile Tile;
};

TEST_F(ArtistRadioTest, SimilarArtistsFeedAQueueThatIsAlwaysOneRowAhead)
{
    SimilarReply(TFakeReply::Fixture("lastfm/artist.getSimilar.json"));
    Recordings(TFakeReply::Fixture("musicbrainz/search-recording.xml"));
    Player->SendRadioByArtist(&Tile, "Guns N' Roses");
    // The mode switches at once, before anything is fetched.
    EXPECT_EQ(Player->PlayerMode(), pmRadioByArtist);
    ASSERT_TRUE(WaitStatus(tsPlay, 20000));

    // The first 35 of the 50 similar artists, then the artist.
    const QStringList artists = Player->RadioByArtist();
    // MaxSimilar similar artists are kept and the seed artist is appended last, hence the + 1.
    ASSERT_EQ(artists.size(), TRadioByArtistThread::MaxSimilar + 1);
    EXPECT_EQ(artists.first(), "Slash");
    EXPECT_EQ(artists.last(), "Guns N' Roses");
    EXPECT_EQ(Fake.Requests("/2.0/").value(0).Param("artist"), "Guns N' Roses");

    EXPECT_EQ(Player->PlayingTrackIndex(), 0);
    TTrackItem *playing = Player->Track(0);
    EXPECT_FALSE(playing->OrigTitle().isEmpty());
    EXPECT_FALSE(playing->ArtistMBID.isEmpty());
    EXPECT_TRUE(playing->SourcesListMenuVisible());
    // The row after the playing one is prepared already.
    ASSERT_TRUE(WaitUntil([&] { return Player->Count() == 2 && !Player->Track(1)->OrigTitle().isEmpty(); }, 20000));
    const QStringList searched = SearchedArtists();
    // At least two searches: one for the playing row and one for the row prepared after it.
    ASSERT_GE(searched.size(), 2);
    for (const QString &query : searched) {
        // mid(8, size - 9) drops the eight characters of artist:" and the closing quote. For
        // artist:"Slash", 14 characters long, it takes 5 characters from index 8 and gives Slash.
        const QString artist = query.mid(8, query.size() - 9); // artist:"..."
        // Only the first 35 entries, the similar artists, may be drawn; the seed artist at the end
        // never is.
        EXPECT_TRUE(artists.mid(0, 35).contains(artist)) << query.toStdString() << ": only the artist itself is never drawn";
    }
    // The tile went from loading to playing with the queue.
    ASSERT_FALSE(Tile.Statuses.isEmpty());
    EXPECT_EQ(Tile.Statuses.first(), tsLoading);
    EXPECT_EQ(Tile.Statuses.last(), tsPlay);
    EXPECT_EQ(Player->RadioByArtistTile(), &Tile);
}

TEST_F(ArtistRadioTest, AnArtistWithoutSimilarArtistsPlaysItsOwnRecordings)
{
    // An empty similar list leaves the seed artist as the radio's only entry.
    SimilarReply(TFakeReply::Text(R"({"similarartists": {"artist": [], "@attr": {"artist": "Band"}}})", 200, "application/json"));
    Recordings(TFakeReply::Fixture("musicbrainz/search-recording.xml"));
    Player->SendRadioByArtist(nullptr, "Band \"X\"");
    ASSERT_TRUE(WaitStatus(tsPlay, 20000));
    EXPECT_EQ(Player->RadioByArtist(), QStringList({"Band \"X\""}));
    // The quotes in the name are escaped inside the MusicBrainz query: Band "X" becomes
    // artist:"Band \"X\"".
    EXPECT_EQ(SearchedArtists().value(0), "artist:\"Band \\\"X\\\"\"");
}

// A Last.fm error reaches the user with the radio prefix, and the tile goes back to stop. The
// loaded row stays, and no recording search is made.
TEST_F(ArtistRadioTest, ALastFMErrorIsToldAndLeavesTheQueueAlone)
{
    Load({FileRow(TestMedia().Wav)});
    SimilarReply(TFakeReply::Fixture("lastfm/error-6-artist-not-found.json"));
    Player->SendRadioByArtist(&Tile, "Nobody");
    ASSERT_TRUE(WaitUntil([&] { return !Recorder->Messages.isEmpty(); }, 20000));
    EXPECT_EQ(Recorder->Messages, QStringList({"Ошибка формирования радио: The artist you supplied could not be found"}));
    EXPECT_EQ(Tile.Statuses, QList<int>({tsLoading, tsStop}));
    EXPECT_EQ(Player->Count(), 1);
    EXPECT_EQ(Fake.Requests("/ws/2/recording/").size(), 0);
}

TEST_F(ArtistRadioTest, AMusicBrainzOutageIsTriedTenTimesFiveSecondsApartThenTold)
{
    SimilarReply(TFakeReply::Text(Similar({"Other"}), 200, "application/json"));
    // Every recording search fails with 503.
    Recordings(TFakeReply::Text("unavailable", 503));
    QList<qint64> pauses;
    Clock.OnSleep = [&](qint64 ms) {
        // Only sleeps of exactly RetryPauseMs are counted, so other sleeps through the clock do
        // not disturb the tally.
        if (ms == TLookupRandomTrack::RetryPauseMs)
            pauses << ms;
    };
    Player->SendRadioByArtist(&Tile, "Band");
    ASSERT_TRUE(WaitUntil([&] { return !Recorder->Messages.isEmpty(); }, 30000));
    EXPECT_EQ(Fake.Requests("/ws/2/recording/").size(), TLookupRandomTrack::MaxAttempts);
    // MaxAttempts tries give MaxAttempts - 1 pauses, since none follows the last failure.
    EXPECT_EQ(pauses.size(), TLookupRandomTrack::MaxAttempts - 1);
    EXPECT_TRUE(Recorder->Messages.value(0).startsWith("Ошибка формирования радио: HTTP 503")) << Recorder->Messages.value(0).toStdString();
    ASSERT_EQ(Player->Count(), 1);
    EXPECT_TRUE(Player->Track(0)->TitleIsError());
    // The failed row's title is the message without its prefix. PlayingTrackIndex -1 means nothing
    // plays.
    EXPECT_EQ(Player->Track(0)->Title1(), Recorder->Messages.value(0).mid(QString("Ошибка формирования радио: ").size()));
    EXPECT_EQ(Player->PlayingTrackIndex(), -1);
    EXPECT_EQ(Tile.Statuses.last(), tsStop);
}

TEST_F(ArtistRadioTest, NoRecordingsIsNotFound)
{
    SimilarReply(TFakeReply::Text(Similar({}), 200, "application/json"));
    Recordings(TFakeReply::Text(R"(<?xml version="1.0" encoding="UTF-8"?><metadata xmlns="http://musicbrainz.org/ns/mmd-2.0#">)"
                                R"(<recording-list count="0" offset="0"/></metadata>)",
                                200, "application/xml"));
    Player->SendRadioByArtist(nullptr, "Band");
    ASSERT_TRUE(WaitUntil([&] { return !Recorder->Messages.isEmpty(); }, 20000));
    EXPECT_EQ(Recorder->Messages, QStringList({"Ошибка формирования радио: Not found"}));
}

// A row that fails while another plays stays with its error and is passed over; the radio goes on.
TEST_F(ArtistRadioTest, AFailedRowIsSkippedAndReplaced)
{
    SimilarReply(TFakeReply::Text(Similar({"Other"}), 200, "application/json"));
    const QByteArray found = TFakeService::ReadFixture("musicbrainz/search-recording.xml");
    std::atomic_int searches{0};
    Fake.Route("GET", "/ws/2/recording/", [&](const TFakeRequest &) {
        // n counts searches from 1. Search 1 fills the first row, searches 2 through 1 +
        // MaxAttempts are the second row's failing attempts, and every later one succeeds, so the
        // third row is found.
        const int n = ++searches;
        // The second row's ten attempts fail.
        return n >= 2 && n <= 1 + TLookupRandomTrack::MaxAttempts ? TFakeReply::Text("down", 503)
                                                                 : TFakeReply::Text(found, 200, "application/xml");
    });
    Player->SendRadioByArtist(nullptr, "Band");
    // A third row with a resolved title shows the radio went on past the failed second row.
    ASSERT_TRUE(WaitUntil([&] { return Player->Count() >= 3 && !Player->Track(2)->OrigTitle().isEmpty(); }, 30000));
    EXPECT_TRUE(Player->Track(1)->TitleIsError());
    EXPECT_EQ(Player->PlayingTrackIndex(), 0);
    // The first song ends after two seconds: the failed row is passed over.
    ASSERT_TRUE(WaitUntil([&] { return Player->PlayingTrackIndex() == 2 && Player->CurrentTrackStatus() == tsPlay; }, 30000));
    EXPECT_TRUE(Recorder->Messages.isEmpty()) << Recorder->Messages.join('\n').toStdString();
}

TEST_F(ArtistRadioTest, ASecondStartWhileTheListIsBuiltIsIgnoredAndAnotherQueueWins)
{
    TFakeReply slow = TFakeReply::Text(Similar({"Other"}), 200, "application/json");
    // Holding the similar-artist reply back 600 ms keeps the first start busy while the second
    // start and the files arrive.
    slow.DelayMs = 600;
    SimilarReply(slow);
    Recordings(TFakeReply::Fixture("musicbrainz/search-recording.xml"));
    TTestTile second;
    Player->SendRadioByArtist(&Tile, "Band");
    Player->SendRadioByArtist(&second, "Someone else");
    // The second tile never got a status, so the second start was ignored while the first was
    // busy.
    EXPECT_TRUE(second.Statuses.isEmpty());
    // The user plays a file before the list has come.
    Player->SendFiles({TestMedia().Wav});
    // Waits for the first start to finish building its list. The file queue set up meanwhile
    // stays, and the mode is standard again.
    ASSERT_TRUE(WaitUntil([&] { return !Player->RadioByArtistBusy(); }, 20000));
    EXPECT_EQ(Fake.Requests("/2.0/").size(), 1);
    EXPECT_EQ(Fake.Requests("/2.0/").value(0).Param("artist"), "Band");
    EXPECT_EQ(Tile.Statuses, QList<int>({tsLoading, tsStop}));
    EXPECT_EQ(Player->PlayerMode(), pmStandart);
    EXPECT_EQ(Player->Count(), 1);
    EXPECT_EQ(Playing(), TestMedia().Wav);
}

TEST(ArtistRadio, RandomIndexLeavesTheLastEntryForALoneOne)
{
    // Cases checked: 0 and 1 give 0, and 2 only ever gives 0. Over 500 draws, 4 gives exactly 0, 1
    // and 2, never the last index 3.
    EXPECT_EQ(RandomIndexExceptLast(0), 0);
    EXPECT_EQ(RandomIndexExceptLast(1), 0);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(RandomIndexExceptLast(2), 0);
    QSet<int> seen;
    for (int i = 0; i < 500; ++i)
        seen << RandomIndexExceptLast(4);
    EXPECT_EQ(seen, QSet<int>({0, 1, 2}));
}

TEST_F(ArtistRadioTest, CreateRadioTakesTheShownArtistOfAStationRow)
{
    // Each row's own artist is Own and its shown artist is Shown. A row without sources, or whose
    // first source is a station, yields Shown; a track source yields Own.
    struct TCase {
        const char *Name;
        TSourceType Kind; // of the first source; stRadioStream also stands for "no sources" below
        bool WithSource;
        QString Expected;
    } cases[] = {
        {"no sources", stYouTube, false, "Shown"},
        {"a station", stRadioStream, true, "Shown"},
        {"a track", stYouTube, true, "Own"},
    };
    for (const TCase &c : cases) {
        TTrackItem *row = Row("Song", "Own");
        row->SetArtist1("Shown");
        if (c.WithSource)
            row->Sources().Add("x", c.Kind, {}, "stream");
        EXPECT_EQ(row->RadioArtist(), c.Expected) << c.Name;
    }
}

} // namespace
