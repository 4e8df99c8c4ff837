/*
 * Tests how sources are found for queue rows. Sources pinned in the library's TrackSources table
 * are listed first, then YouTube and SoundCloud results from a fake service, each line grouped as
 * pinned, pinnable or not pinnable. The fixture adds library track 1 to the main database. Its
 * helpers route search replies, serve SoundCloud streams as real MP3 data, and read back a row's
 * menu captions and groups. A lookup starts either by playing the library track, which plays the
 * first usable source, or through the sources button, which only lists. Each test then checks
 * captions, groups, recorded requests, database rows and dialogs.
 */
#include "PlayerTestSupport.h"

#include "player/LookupSources.h"
#include "player/SourceKinds.h"
#include "storage/SqlQuery.h"

#include <QFile>
#include <atomic>

namespace {

// An empty YouTube search result, used where YouTube must find nothing.
const QByteArray EmptyYouTube = R"({"items": []})";

class LookupTest : public TPlayerTest {
protected:
    // Rows built with id 1 refer to this library track, which is what lets their sources be
    // pinned.
    LookupTest() { AddLibraryTrack(Main()); }

    void YouTube(const TFakeReply &reply) { Fake.Route("GET", "/youtube/v3/search", reply); }
    void SoundCloud(const TFakeReply &reply) { Fake.Route("GET", "/tracks", reply); }
    // Routes both searches to recorded replies; the SoundCloud reply lists Lux Aeterna, Veniam and
    // Somnio Somnium, as the captions below show.
    void FixtureReplies()
    {
        YouTube(TFakeReply::Fixture("youtube/search.list-keywords-videos.json"));
        SoundCloud(TFakeReply::Fixture("soundcloud/tracks-array.json"));
    }
    // The SoundCloud stream addresses the player opens, served as real audio.
    void ServeSoundCloudStreams()
    {
        QFile file(TestMedia().Mp3);
        file.open(QIODevice::ReadOnly);
        const QByteArray mp3 = file.readAll();
        for (const char *id : {"49438146", "49437906", "48031525"})
            Fake.Route("GET", QString("/tracks/%1/stream").arg(id), TFakeReply::Text(mp3, 200, "audio/mpeg"));
    }
    // The library track as a queue entry, played.
    TTrackItem *PlayLibraryTrack()
    {
        // Index 0 starts the row playing, which also starts its lookup.
        Load({Row("Song", "Band", 1)}, 0);
        return Player->Track(0);
    }
    // Captions and Groups both read the menu in line order, so index i of each describes the same
    // line.
    QStringList Captions(TTrackItem *item) const { return item->SourcesMenu()->Captions(); }
    QList<int> Groups(TTrackItem *item) const
    {
        QList<int> groups;
        for (const TSourceLine &line : item->SourcesMenu()->Lines())
            groups << line.Group;
        return groups;
    }
};

TEST_F(LookupTest, PinnedSourcesComeFirstAndTheFirstOnePlaysAtOnce)
{
    AddTrackSource(Main(), 1, "Band - Song (wav)", stFile, TestMedia().Wav);
    AddTrackSource(Main(), 1, "Band - Song (mp3)", stFile, TestMedia().Mp3);
    FixtureReplies();
    TTrackItem *entry = PlayLibraryTrack();
    // The wav, pinned first, is what plays; the remaining checks run after the lookup has
    // finished.
    ASSERT_TRUE(WaitStatus(tsPlay));
    EXPECT_EQ(Playing(), TestMedia().Wav);
    ASSERT_TRUE(WaitLookup(entry));

    const QStringList captions = Captions(entry);
    ASSERT_GE(captions.size(), 5);
    // Pinned lines keep their library order and YouTube results follow; the SoundCloud results end
    // the list.
    EXPECT_EQ(captions.mid(0, 3), QStringList({"[File] Band - Song (wav)", "[File] Band - Song (mp3)",
                                               QStringLiteral("[YouTube] SURFING HAWAII’S BEST WAVE WITH MY GIRLFRIEND (PIPELINE)")}));
    EXPECT_EQ(captions.mid(captions.size() - 3),
              QStringList({"[SoundCloud] Lux Aeterna", "[SoundCloud] Veniam", "[SoundCloud] Somnio Somnium"}));
    // Lines from the library are pinned, and found lines of a library track can be pinned.
    EXPECT_EQ(Groups(entry).mid(0, 3), QList<int>({slgPinned, slgPinned, slgPinnable}));
    // Checked 0 marks the first pinned line, the one playing.
    EXPECT_EQ(entry->SourcesMenu()->Checked(), 0);
    // Each menu line has a matching source, so the counts are equal.
    EXPECT_EQ(entry->Sources().Count(), captions.size());
    EXPECT_TRUE(Recorder->Dialogs.isEmpty());

    // What was sent: the query is the track's artist and title.
    EXPECT_EQ(Fake.Requests("/youtube/v3/search").value(0).Param("q"), "Band - Song");
    EXPECT_EQ(Fake.Requests("/tracks").value(0).Param("q"), "Band - Song");
    // SoundCloud is asked for at most 10 tracks.
    EXPECT_EQ(Fake.Requests("/tracks").value(0).Param("limit"), "10");
}

// Pinned sources that match search results, by YouTube id or by SoundCloud id or stream address,
// keep the found copies out. Of the three SoundCloud results, only Somnio Somnium is added.
TEST_F(LookupTest, SourcesAlreadyListedAreNotAddedAgain)
{
    AddTrackSource(Main(), 1, "pinned video", stYouTube, "gQ_1zX-F_No");
    AddTrackSource(Main(), 1, "pinned by address", stSoundCloud, "https://api.soundcloud.com/tracks/49438146/stream");
    AddTrackSource(Main(), 1, "pinned by id", stSoundCloud, "49437906");
    FixtureReplies();
    TTrackItem *row = Row("Song", "Band", 1);
    // The click returns the row itself.
    EXPECT_EQ(row->SourcesMenuButtonClick(), row);
    ASSERT_TRUE(WaitLookup(row));

    const QStringList captions = Captions(row);
    EXPECT_EQ(captions.filter("gQ_1zX-F_No").size() + captions.filter("PIPELINE)").size(), 1) << captions.join('\n').toStdString();
    EXPECT_EQ(captions.filter("[SoundCloud]"), QStringList({"[SoundCloud] pinned by address", "[SoundCloud] pinned by id",
                                                            "[SoundCloud] Somnio Somnium"}));
    QStringList streams;
    for (int i = 0; i < row->Sources().Count(); ++i)
        streams << row->Sources().GetItem(i).Stream;
    // removeDuplicates returns how many entries it removed, so 0 means every stream is listed
    // once.
    EXPECT_EQ(streams.removeDuplicates(), 0);
    EXPECT_EQ(row->Status(), tsStop) << "a lookup from the sources button plays nothing";
}

// One way for a lookup to end with nothing to play: each service's status and body, the expected
// menu lines and the single dialog shown.
struct TEndCase {
    const char *Name;
    int YouTubeStatus;
    QByteArray YouTubeBody;
    int SoundCloudStatus;
    QByteArray SoundCloudBody;
    QStringList Lines;
    QString Dialog;
};

class LookupEnd : public LookupTest, public ::testing::WithParamInterface<TEndCase> {};

// Each message line has tag -1 and stays enabled so choosing it searches again. The player is left
// waiting for a retry answer with the row loading.
TEST_P(LookupEnd, EndsWithARetryLineAndAsksTheUser)
{
    YouTube(TFakeReply::Text(GetParam().YouTubeBody, GetParam().YouTubeStatus, "application/json"));
    SoundCloud(TFakeReply::Text(GetParam().SoundCloudBody, GetParam().SoundCloudStatus, "application/json"));
    TTrackItem *entry = PlayLibraryTrack();
    ASSERT_TRUE(WaitLookup(entry));
    EXPECT_EQ(Captions(entry), GetParam().Lines);
    for (const TSourceLine &line : entry->SourcesMenu()->Lines()) {
        EXPECT_EQ(line.Tag, -1);
        EXPECT_TRUE(line.Enabled) << "message lines retry once the lookup has ended";
    }
    EXPECT_EQ(Recorder->Dialogs, QStringList({GetParam().Dialog}));
    EXPECT_TRUE(Player->TrackRetry());
    EXPECT_EQ(Player->CurrentTrackStatus(), tsLoading);
}

// NothingAnywhere gives one combined line. BothFail gives one error line per service. In the third
// case SoundCloud sends an object where a list is expected, which is an error, while YouTube's
// empty result adds no line.
INSTANTIATE_TEST_SUITE_P(
    Lookup, LookupEnd,
    ::testing::Values(
        TEndCase{"NothingAnywhere", 200, EmptyYouTube, 200, "[]", {"Нет источников. Повторить поиск"}, "Не удалось найти источники"},
        TEndCase{"BothFail", 403, R"({"error": {"code": 403, "message": "The caller does not have permission"}})", 503,
                 "Service Unavailable",
                 {"[YouTube] Ошибка: YouTube error 403: The caller does not have permission. Повторить поиск",
                  "[SoundCloud] Ошибка: Service Unavailable. Повторить поиск"},
                 "Произошла ошибка при поиске источников"},
        TEndCase{"OneFailsTheOtherFindsNothing", 200, EmptyYouTube, 200, R"({"id": 1})",
                 {"[SoundCloud] Ошибка: SoundCloud: a list of tracks was expected. Повторить поиск"},
                 "Произошла ошибка при поиске источников"}),
    [](const auto &info) { return std::string(info.param.Name); });

// YouTube's 403 becomes the first line, yet SoundCloud's first track still plays. Checked is 1,
// the line after the error, and that track's stream is fetched once with no dialog.
TEST_F(LookupTest, AFailingStepDoesNotStopTheNextFromPlaying)
{
    YouTube(TFakeReply::Fixture("youtube/error-403-permission-denied.json", 403));
    SoundCloud(TFakeReply::Fixture("soundcloud/tracks-array.json"));
    ServeSoundCloudStreams();
    TTrackItem *entry = PlayLibraryTrack();
    ASSERT_TRUE(WaitStatus(tsPlay));
    ASSERT_TRUE(WaitLookup(entry));
    EXPECT_EQ(Playing(), "49438146");
    EXPECT_EQ(Captions(entry).value(0), "[YouTube] Ошибка: YouTube error 403: The caller does not have permission. Повторить поиск");
    EXPECT_EQ(entry->SourcesMenu()->Checked(), 1);
    EXPECT_EQ(Fake.Requests("/tracks/49438146/stream").size(), 1);
    EXPECT_TRUE(Recorder->Dialogs.isEmpty());
}

// A row without a library id: every found line is not pinnable, and exactly one YouTube search is
// sent.
TEST_F(LookupTest, RowsOutsideTheLibraryCannotBePinned)
{
    FixtureReplies();
    TTrackItem *row = Row("Song", "Band");
    row->SourcesMenuButtonClick();
    ASSERT_TRUE(WaitLookup(row));
    ASSERT_GT(row->SourcesMenu()->Count(), 0);
    for (int group : Groups(row))
        EXPECT_EQ(group, slgNotPinnable);
    EXPECT_TRUE(Fake.Requests("/youtube/v3/search").size() == 1);
}

// A VK search as the accounts plug theirs in.
class TSwitchedSearch : public TSourceSearch {
public:
    // Each Search returns the same single VK source and counts the call.
    QString Label() const override { return "[VK]"; }
    QList<TFoundSource> Search(const QString &query) override
    {
        ++Calls;
        return {TFoundSource{"Band - Song", TSourceItem{"Band - Song", stVK, "1_2", {}}, {}}};
    }
    std::atomic_int Calls{0};
};

TEST_F(LookupTest, AccountKindsAreSearchedAndListedOnlyWhenSwitchedOnAndSignedIn)
{
    YouTube(TFakeReply::Text(EmptyYouTube, 200, "application/json"));
    SoundCloud(TFakeReply::Text("[]", 200, "application/json"));
    auto vk = std::make_shared<TSwitchedSearch>();
    TSourceKinds::Instance().AddVKSearch(vk);
    AddTrackSource(Main(), 1, "Band - Song", stVK, "5_6");
    AddTrackSource(Main(), 1, "Band - Song (file)", stFile, TestMedia().Wav);
    bool signedIn = false;
    // The check fails only for VK while signedIn is false; every other kind passes.
    TSourceKinds::Instance().SetTokenCheck([&](TDB *, TSourceType type) { return type != stVK || signedIn; });

    Db.SetSetting("VKAudiosSources", false);
    TTrackItem *row = Row("Song", "Band", 1);
    row->SourcesMenuButtonClick();
    ASSERT_TRUE(WaitLookup(row));
    EXPECT_EQ(vk->Calls, 0);
    EXPECT_EQ(Captions(row), QStringList({"[File] Band - Song (file)"}));

    Db.SetSetting("VKAudiosSources", true);
    signedIn = true;
    // SourcesReset drops the previous lookup so the next click searches again.
    row->SourcesReset();
    row->SourcesMenuButtonClick();
    ASSERT_TRUE(WaitLookup(row));
    EXPECT_EQ(vk->Calls, 1);
    // The pinned VK source comes first, then the file, then the found VK line. The found line
    // stays because its stream 1_2 differs from the pinned 5_6.
    EXPECT_EQ(Captions(row), QStringList({"[VK] Band - Song", "[File] Band - Song (file)", "[VK] Band - Song"}));
}

TEST_F(LookupTest, PinningWritesTheLibraryAndUnpinningTakesItBack)
{
    AddTrackSource(Main(), 1, "Band - Song (wav)", stFile, TestMedia().Wav);
    FixtureReplies();
    TTrackItem *row = Row("Song", "Band", 1);
    row->SourcesMenuButtonClick();
    ASSERT_TRUE(WaitLookup(row));
    TSourcesMenu *menu = row->SourcesMenu();
    const int somnio = int(Captions(row).indexOf("[SoundCloud] Somnio Somnium"));
    ASSERT_GT(somnio, 1);
    const quint64 generation = Db.SyncArtistListGeneration();

    // Pinning moves the line to the end of the pinned block, right after the wav. It also writes a
    // TrackSources row holding the name, id_source_from and stream.
    row->MenuItemPinClick(somnio);
    EXPECT_EQ(menu->Line(1).Caption, "[SoundCloud] Somnio Somnium");
    EXPECT_EQ(menu->Line(1).Group, slgPinned);
    EXPECT_EQ(Scalar(Main(), "SELECT source_name || '|' || id_source_from || '|' || stream FROM TrackSources "
                             "WHERE id_track=1 AND stream='48031525'").toString(),
              "Somnio Somnium|1|48031525");
    EXPECT_GT(Db.SyncArtistListGeneration(), generation) << "the synchronisation re-reads its list";

    // Unpinning the first pinned line puts it right after the pinned block.
    row->MenuItemPinClick(0);
    EXPECT_EQ(menu->Line(1).Caption, "[File] Band - Song (wav)");
    EXPECT_EQ(menu->Line(1).Group, slgPinnable);
    // One row is left: the wav's row is deleted and Somnio Somnium's stays.
    EXPECT_EQ(Count(Main(), "TrackSources", "id_track=1"), 1);
    EXPECT_EQ(Count(Main(), "TrackSources", "stream='48031525'"), 1);

    row->MenuItemPinClick(0);
    EXPECT_EQ(menu->Line(0).Caption, "[SoundCloud] Somnio Somnium");
    EXPECT_EQ(menu->Line(0).Group, slgPinnable);
    EXPECT_EQ(Count(Main(), "TrackSources", "id_track=1"), 0);

    // A line that cannot be pinned ignores the click.
    const int before = menu->Count();
    // An index past the end is ignored, so nothing is written and the table stays empty.
    row->MenuItemPinClick(before + 3);
    EXPECT_EQ(Count(Main(), "TrackSources"), 0);
}

TEST_F(LookupTest, AddedSourceIsAppendedAndPinnedOrAnExistingOnePinned)
{
    FixtureReplies();
    TTrackItem *row = Row("Song", "Band", 1);
    row->SourcesMenuButtonClick();
    ASSERT_TRUE(WaitLookup(row));
    const int lines = row->SourcesMenu()->Count();

    // A source not yet listed is put at the top as a new pinned line and stored.
    row->ApplyAddedSource(TSourceItem{"Song.mp3", stFile, TestMedia().Mp3, {}});
    EXPECT_EQ(row->SourcesMenu()->Count(), lines + 1);
    EXPECT_EQ(row->SourcesMenu()->Line(0).Caption, "[File] Song.mp3");
    EXPECT_EQ(row->SourcesMenu()->Line(0).Group, slgPinned);
    EXPECT_EQ(Count(Main(), "TrackSources", "id_track=1"), 1);

    // A found source chosen again in the dialog is pinned where it is listed.
    row->ApplyAddedSource(TSourceItem{"Lux", stSoundCloud, "49438146", {}});
    EXPECT_EQ(row->SourcesMenu()->Count(), lines + 1);
    EXPECT_EQ(row->SourcesMenu()->Line(1).Caption, "[SoundCloud] Lux Aeterna");
    EXPECT_EQ(Count(Main(), "TrackSources", "id_track=1"), 2);

    row->ApplyAddedSource(TSourceItem{"Song.mp3", stFile, TestMedia().Mp3, {}});
    EXPECT_EQ(Count(Main(), "TrackSources", "id_track=1"), 2) << "already pinned";
}

TEST_F(LookupTest, ChoosingALinePlaysItAndAMessageLineSearchesAgain)
{
    YouTube(TFakeReply::Text(EmptyYouTube, 200, "application/json"));
    SoundCloud(TFakeReply::Text("[]", 200, "application/json"));
    TTrackItem *entry = PlayLibraryTrack();
    ASSERT_TRUE(WaitLookup(entry));
    ASSERT_EQ(Recorder->Dialogs.size(), 1);
    // The retry prompt is answered with stop.
    Player->TrackRetryButton(trrStop);

    // Meanwhile a source was pinned in the library: the retry line finds it.
    AddTrackSource(Main(), 1, "Band - Song", stFile, TestMedia().Wav);
    entry->MenuItemClick(0);
    ASSERT_TRUE(WaitStatus(tsPlay));
    EXPECT_EQ(Playing(), TestMedia().Wav);
    ASSERT_TRUE(WaitLookup(entry));
    EXPECT_EQ(Fake.Requests("/tracks").size(), 2);

    entry->Sources().Add("other", stFile, {}, TestMedia().Ogg);
    entry->SourcesMenu()->Add(TSourceLine{"[File] other", 1, slgPinnable, true});
    entry->MenuItemClick(1);
    EXPECT_EQ(entry->SourcesMenu()->Checked(), 1);
    ASSERT_TRUE(WaitStatus(tsPlay));
    EXPECT_EQ(Playing(), TestMedia().Ogg);
}

} // namespace
