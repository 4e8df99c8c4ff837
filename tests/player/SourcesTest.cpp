/*
 * Checks the helpers behind sources and playback: the source kind read from a stream, the TSources
 * list and its selection, the pinned ordering of TSourcesMenu, time and progress formatting, and
 * the recording TFindArtistMBID picks from a search. The search is swapped for a function that
 * returns fixed recordings, so each expectation shows which recording won.
 */
#include "PlayerTestSupport.h"

#include "player/FindArtistMBID.h"
#include "player/SourcesMenu.h"
#include "services/MusicBrainz.h"
#include "support/Errors.h"

namespace {

// Kind -1 means SourceTypeFromStream must throw EError with the type message.
struct TKindCase {
    const char *Name;
    QString Stream;
    int Kind; // -1: refused
};

class StreamKind : public ::testing::TestWithParam<TKindCase> {};

TEST_P(StreamKind, FollowsTheHostOrAnExistingFile)
{
    const QString stream = GetParam().Stream == "<file>" ? TestMedia().Mp3 : GetParam().Stream;
    if (GetParam().Kind < 0) {
        try {
            SourceTypeFromStream(stream);
            FAIL() << "accepted";
        } catch (const EError &e) {
            EXPECT_EQ(e.Message(), "Source type incorrect");
        }
        return;
    }
    EXPECT_EQ(int(SourceTypeFromStream(stream)), GetParam().Kind);
}

// In these cases hosts match regardless of case and only as the whole host, with www and the api
// subdomain accepted. A lookalike host or a host named in the path is refused, and a path counts
// only if the file exists.
INSTANTIATE_TEST_SUITE_P(
    Sources, StreamKind,
    ::testing::Values(TKindCase{"YouTubeWww", "https://www.youtube.com/watch?v=abc", stYouTube},
                      TKindCase{"YouTubeBare", "http://youtube.com/watch?v=abc", stYouTube},
                      TKindCase{"YouTubeUpperCase", "HTTPS://WWW.YOUTUBE.COM/watch?v=abc", stYouTube},
                      TKindCase{"SoundCloudPage", "https://soundcloud.com/artist/song", stSoundCloud},
                      TKindCase{"SoundCloudApi", "https://api.soundcloud.com/tracks/1/stream", stSoundCloud},
                      TKindCase{"LookalikeHost", "https://notyoutube.com/watch?v=abc", -1},
                      TKindCase{"HostOnlyInThePath", "https://example.com/www.youtube.com/x", -1},
                      TKindCase{"ExistingFile", "<file>", stFile},
                      TKindCase{"MissingFile", "/no/such/file.mp3", -1},
                      TKindCase{"Empty", "", -1}),
    [](const auto &info) { return std::string(info.param.Name); });

// Removing VK moves c from index 2 to 1 and the selection follows it. Removing the selected kind
// leaves no selection, and index 7 on three items also gives -1.
TEST(Sources, SelectionFollowsTheListAndAssignKeepsIt)
{
    TSources sources;
    EXPECT_EQ(sources.ItemIndex(), -1);
    EXPECT_EQ(sources.SelectedItem(), nullptr);
    sources.Add("a", stYouTube, "", "id-a");
    sources.Add("b", stVK, "", "1_2");
    sources.Add("c", stFile, "", "/c.mp3");
    EXPECT_EQ(sources.IndexOf("1_2"), 1);
    EXPECT_EQ(sources.IndexOf("1_"), -1) << "streams match exactly";
    sources.SetItemIndex(2);

    TSources copy;
    copy.Assign(sources);
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.SelectedItem()->Stream, "/c.mp3");

    // Signing out of an account drops its kind; the selection stays with its source.
    copy.RemoveKind(stVK);
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.SelectedItem()->Stream, "/c.mp3");
    copy.RemoveKind(stFile);
    EXPECT_EQ(copy.ItemIndex(), -1);

    sources.SetItemIndex(7);
    EXPECT_EQ(sources.ItemIndex(), -1);
    sources.Clear();
    EXPECT_EQ(sources.Count(), 0);
}

// Caption followed by group, so a pinned p reads p2.
QStringList Layout(const TSourcesMenu &menu)
{
    QStringList layout;
    for (const TSourceLine &line : menu.Lines())
        layout << line.Caption + QString::number(line.Group);
    return layout;
}

// Pinned lines lead; pinning goes to the end of the pinned block, unpinning to the first place after it.
TEST(SourcesMenu, PinAndUnpinMoveAlongThePinnedBlock)
{
    // Group 2 marks pinned lines and group 1 the rest; each line takes its position as its second
    // field, and c at index 4 is checked.
    TSourcesMenu menu;
    for (const auto &[caption, group] : QList<QPair<QString, int>>{{"p", 2}, {"q", 2}, {"a", 1}, {"b", 1}, {"c", 1}})
        menu.Add(TSourceLine{caption, int(menu.Count()), group, true});
    menu.SetChecked(4);

    // c at 4 joins the pinned block p, q at its end, index 2, and turns to group 2.
    EXPECT_EQ(menu.MovePinned(4), 2);
    EXPECT_EQ(Layout(menu), QStringList({"p2", "q2", "c2", "a1", "b1"}));
    EXPECT_EQ(menu.Checked(), 2) << "the mark moves with its line";

    // Unpinned, c goes to the first place after the block p, q, which is where it already is.
    EXPECT_EQ(menu.MoveUnpinned(2), 2);
    EXPECT_EQ(Layout(menu), QStringList({"p2", "q2", "c1", "a1", "b1"}));

    // Unpinning p shrinks the block to q alone, so p lands at 1, right after it.
    EXPECT_EQ(menu.MoveUnpinned(0), 1);
    EXPECT_EQ(Layout(menu), QStringList({"q2", "p1", "c1", "a1", "b1"}));

    // Pinning b from 4 puts it after q, at 1.
    EXPECT_EQ(menu.MovePinned(4), 1);
    EXPECT_EQ(Layout(menu), QStringList({"q2", "b2", "p1", "c1", "a1"}));
}

// 225 s is 3 min 45 s; 3725 s with hours is 1 h 2 min 5 s; -5 gives 00:00. The percent rounds to
// the nearest value: 1/3 is 33.3, giving 33, and 2/3 is 66.7, giving 67.
TEST(PlayerTypes, TimesAndProgress)
{
    EXPECT_EQ(FormatSeconds(225, false), "03:45");
    EXPECT_EQ(FormatSeconds(3725, true), "01:02:05");
    EXPECT_EQ(FormatSeconds(-5, false), "00:00");
    EXPECT_EQ(ProgressPercent(1, 3), 33);
    EXPECT_EQ(ProgressPercent(2, 3), 67);
    EXPECT_EQ(ProgressPercent(10, 0), 0) << "no division by a zero length";
}

// ---- the artist lookup of a playing entry ----

TMBRecording Recording(int score, const QString &mbid, const QList<std::tuple<QString, TMBReleaseStatus, TMBReleaseType>> &releases)
{
    // Each recording's artist MBID is "artist-" plus its own MBID, so the expected values show
    // which recording was chosen.
    TMBRecording recording;
    recording.Score = score;
    recording.MBID = mbid;
    recording.Artist.MBID = "artist-" + mbid;
    for (const auto &[title, status, type] : releases) {
        TMBRelease release;
        release.Title = title;
        release.Status = status;
        release.ReleaseGroup.ReleaseType = type;
        recording.Releases.Append(release);
    }
    return recording;
}

struct TMBIDCase {
    const char *Name;
    std::vector<TMBRecording> Found;
    QString ArtistMBID;
    QString RecordingMBID;
    QString Album;
};

class FindArtistMBIDRule : public TPlayerTest, public ::testing::WithParamInterface<TMBIDCase> {};

// The lookup is scoped so it is destroyed once finished, after a short wait for the result to
// reach the row; the query quotes title and artist and joins them with AND.
TEST_P(FindArtistMBIDRule, PrefersAnOfficialAlbumOfAPerfectMatch)
{
    QStringList queries;
    TFindArtistMBID::SetRecordingSearch([&](const QString &query) {
        queries << query;
        return GetParam().Found;
    });
    TTrackItem *row = Row("Song", "Band");
    row->AlbumTitle = "Old album";
    {
        TFindArtistMBID lookup(row, "Song", "Band");
        ASSERT_TRUE(WaitUntil([&] { return lookup.Finished(); }, 5000));
        WaitUntil([] { return false; }, 50); // the hand-back
    }
    EXPECT_EQ(queries, QStringList({R"(recording:"Song" AND artist:"Band")"}));
    EXPECT_EQ(row->ArtistMBID, GetParam().ArtistMBID);
    EXPECT_EQ(row->RecordingMBID, GetParam().RecordingMBID);
    EXPECT_EQ(row->AlbumTitle, GetParam().Album);
}

// Only score 100 counts. Among perfect matches an official album wins even in a later one, so r3
// beats r1, and r2 at 90 is ignored. A match with only a single gives that title, a match with no
// releases keeps the album, and 99 changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Player, FindArtistMBIDRule,
    ::testing::Values(
        TMBIDCase{"OfficialAlbumOfTheSecondPerfectMatch",
                  {Recording(100, "r1", {{"Single", mbrsOfficial, mbrtSingle}, {"Boot", mbrsBootleg, mbrtAlbum}}),
                   Recording(90, "r2", {{"Low", mbrsOfficial, mbrtAlbum}}),
                   Recording(100, "r3", {{"Live", mbrsPromotion, mbrtAlbum}, {"Album", mbrsOfficial, mbrtAlbum}})},
                  "artist-r3", "r3", "Album"},
        TMBIDCase{"FirstPerfectMatchWithoutAlbum",
                  {Recording(100, "r1", {{"Single", mbrsOfficial, mbrtSingle}})}, "artist-r1", "r1", "Single"},
        TMBIDCase{"PerfectMatchWithoutReleasesKeepsTheAlbum", {Recording(100, "r1", {})}, "artist-r1", "r1", "Old album"},
        TMBIDCase{"NoPerfectMatch", {Recording(99, "r1", {{"A", mbrsOfficial, mbrtAlbum}})}, "", "", "Old album"}),
    [](const auto &info) { return std::string(info.param.Name); });

// With an empty artist no search is run, yet the lookup still reports finished.
TEST_F(TPlayerTest, ArtistLookupNeedsTitleAndArtist)
{
    int searches = 0;
    TFindArtistMBID::SetRecordingSearch([&](const QString &) {
        ++searches;
        return std::vector<TMBRecording>();
    });
    TFindArtistMBID lookup(Row("Song", ""), "Song", "");
    ASSERT_TRUE(WaitUntil([&] { return lookup.Finished(); }, 5000));
    EXPECT_EQ(searches, 0);
}

} // namespace
