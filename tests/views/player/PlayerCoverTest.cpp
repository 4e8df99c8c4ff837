// The player's cover comes from the album tile's picture lookup; the player's song lookup escapes what
// it pastes into the MusicBrainz query.
#include "views/ViewsTestSupport.h"

#include "player/FindArtistMBID.h"
#include "player/TrackItem.h"
#include "services/MusicBrainz.h"
#include "views/player/CoverLookup.h"
#include "views/common/PictureJob.h"

namespace {

// Each test gets a player with the cover lookup installed and a stubbed recording search. The stub
// records every query it is given and answers each one with the same full-score recording on the
// official album "Ray of Light" by artist "a-madonna".
class PlayerCoverTest : public TViewsFixture {
protected:
    PlayerCoverTest()
    {
        InstallCoverLookup(Player());
        // Any song resolved through this stub gets this album and artist MBID. Queries lets a test
        // check whether the search ran at all.
        TFindArtistMBID::SetRecordingSearch([this](const QString &query) {
            Queries << query;
            TMBRecording recording;
            recording.Score = 100;
            recording.MBID = QStringLiteral("rec-1");
            recording.Artist.MBID = QStringLiteral("a-madonna");
            TMBRelease release;
            release.Title = QStringLiteral("Ray of Light");
            release.Status = mbrsOfficial;
            release.ReleaseGroup.ReleaseType = mbrtAlbum;
            recording.Releases.Append(release);
            return std::vector<TMBRecording>{recording};
        });
    }
    // Clears the static search hook so it does not keep a lambda that captures this fixture after
    // the fixture is destroyed.
    ~PlayerCoverTest() override { TFindArtistMBID::SetRecordingSearch({}); }

    // A row with a file source that is not there: the entry reaches its metadata step and stops.
    TTrackItem *Row(const QString &title, const QString &artist)
    {
        // Rows are children of FRows, a member of the fixture, so they are deleted along with it.
        auto *row = new TTrackItem(Player(), &FRows);
        row->SetOrigTitle(title);
        row->SetOrigArtist(artist);
        row->Sources().Add(title, stFile, QString(), DataFolder() + QStringLiteral("missing.mp3"));
        // Index 0 selects the only source just added.
        row->Sources().SetItemIndex(0);
        return row;
    }
    void Play(TTrackItem *row)
    {
        // The row is handed to the playlist, and then the player's first entry is played. Tests
        // read the playing entry back through Track(0), not through row.
        Player()->SendPlaylistTrack(QList<TTrackItem *>{row});
        Player()->TrackPlay(Player()->Track(0));
    }

    QStringList Queries;
    QObject FRows;
};

TEST_F(PlayerCoverTest, LibraryTrackShowsItsAlbumsPicture)
{
    // The picture for album group 12 is written before the row names group 12, so the lookup can
    // find it without asking the network.
    WriteAlbumPicture(12);
    TTrackItem *row = Row(QStringLiteral("Группа крови"), QStringLiteral("Кино"));
    row->ArtistMBID = QStringLiteral("a-kino");
    row->AlbumGroupID = 12;
    row->AlbumTitle = QStringLiteral("Группа крови");
    Play(row);
    ASSERT_TRUE(WaitFor([&] { return !Player()->Display().CoverPicture.isNull(); }));
    EXPECT_EQ(Player()->Display().CoverPicture.size(), QSize(300, 300));
    // The fake server saw no request at all.
    EXPECT_EQ(Fake.RequestCount(), 0) << "the library's picture needs no lookup";
    // ArtistMBID is already set, so the stubbed search must not run.
    EXPECT_TRUE(Queries.isEmpty()) << "the artist is known";
    Player()->Stop();
    // Stop also clears the shown cover.
    EXPECT_TRUE(Player()->Display().CoverPicture.isNull());
}

TEST_F(PlayerCoverTest, SongFoundOnMusicBrainzGetsTheCoverOfItsAlbum)
{
    // Only Last.fm's album.getinfo is answered. The row has no album or artist MBID, so both have
    // to come from the stubbed search first.
    LastFM("album.getinfo", "lastfm/album.getInfo.json");
    TTrackItem *row = Row(QStringLiteral("Frozen"), QStringLiteral("Madonna"));
    Play(row);
    ASSERT_TRUE(WaitFor([&] { return !Player()->Display().CoverPicture.isNull(); }));
    TTrackItem *entry = Player()->Track(0);
    EXPECT_EQ(entry->AlbumTitle, QStringLiteral("Ray of Light"));
    EXPECT_EQ(entry->ArtistMBID, QStringLiteral("a-madonna"));
    // The album parameter comes from the search result, while the artist parameter is the row's
    // own artist name.
    const TFakeRequest asked = Fake.Requests("/2.0/").first();
    EXPECT_EQ(asked.Param("album"), QStringLiteral("Ray of Light"));
    EXPECT_EQ(asked.Param("artist"), QStringLiteral("Madonna"));
    Player()->Stop();
}

TEST_F(PlayerCoverTest, CoverOfAnEntryThatEndedIsNotShown)
{
    LastFM("album.getinfo", "lastfm/album.getInfo.json");
    // The picture reply is held back 300 ms so that Stop lands while the download is still in
    // flight.
    Fake.Route("GET", "/pictures/300x300/37498173.png", [](const TFakeRequest &) {
        TFakeReply reply = TFakeReply::Text(EncodedImage(300, 300, "PNG"), 200, "image/png");
        reply.DelayMs = 300;
        return reply;
    });
    TTrackItem *row = Row(QStringLiteral("Frozen"), QStringLiteral("Madonna"));
    // Album and artist MBID are preset, so the lookup goes straight to album info without
    // searching.
    row->AlbumTitle = QStringLiteral("Ray of Light");
    row->ArtistMBID = QStringLiteral("a-madonna");
    Play(row);
    // Once the picture has been requested once, its delayed reply is pending.
    ASSERT_TRUE(WaitFor([&] { return Requests("/pictures/300x300/37498173.png") == 1; }));
    Player()->Stop();
    // Waits for the picture jobs to finish so that the late reply has been handled. The cover must
    // stay null because its entry has ended.
    ASSERT_TRUE(TPictureJob::WaitIdle(20000));
    EXPECT_TRUE(Player()->Display().CoverPicture.isNull());
}

// Each field is quoted and the two are joined with AND. In the second case the quote in 12" gets a
// backslash and A\B has its backslash doubled; Cyrillic passes through unchanged.
TEST(FindArtistMBIDQuery, QuotesAndBackslashesAreEscaped)
{
    struct {
        const char *Title, *Artist, *Query;
    } cases[] = {
        {"Song", "Band", R"(recording:"Song" AND artist:"Band")"},
        {"12\" Mix", "A\\B", R"(recording:"12\" Mix" AND artist:"A\\B")"},
        {"Звезда", "Кино", R"(recording:"Звезда" AND artist:"Кино")"},
    };
    // Both sides go through fromUtf8, so the Cyrillic case compares characters rather than bytes.
    for (const auto &c : cases)
        EXPECT_EQ(TFindArtistMBID::Query(QString::fromUtf8(c.Title), QString::fromUtf8(c.Artist)), QString::fromUtf8(c.Query));
}

} // namespace
