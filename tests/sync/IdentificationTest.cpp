/*
 * Tests for artist identification, which looks up imported artists on MusicBrainz with one
 * recording search per artist and stores the artist's MBID only on a perfect score. An identified
 * artist then has its items queued and waits for its discography. The fixture records the
 * ProgressChanged and ArtistIdentified signals. It imports tracks through TTrackImport and reads
 * back a short text of the Artist and Download tables.
 */
#include "SyncTestSupport.h"

#include "sync/ArtistIdentification.h"
#include "sync/DownloadQueue.h"
#include "sync/TrackImport.h"

namespace {

class IdentificationTest : public TSyncFixture {
protected:
    IdentificationTest()
    {
        // Views is the context object, so the lambdas stop being called once Views is gone.
        QObject::connect(&Identification, &TArtistIdentification::ProgressChanged, &Views,
                         [this](int done, int total) { Progress.append(QStringLiteral("%1/%2").arg(done).arg(total)); });
        QObject::connect(&Identification, &TArtistIdentification::ArtistIdentified, &Views,
                         [this](int id, const QString &mbid) { Identified.append(QStringLiteral("%1 %2").arg(id).arg(mbid)); });
    }
    // The stream defaults to a path made from the artist and title, so every import is a separate
    // file.
    void Import(const QString &artist, const QString &title, const QString &stream = {})
    {
        TImportItem item;
        item.Artist = artist;
        item.Title = title;
        item.Stream = stream.isEmpty() ? "/m/" + artist + "-" + title + ".mp3" : stream;
        TTrackImport(Context()).ImportTrack(item);
    }
    QString Artists()
    {
        // One text per artist, in id order: its name, its MBID or '-', and its awaiting_mbid
        // value.
        return Scalar("SELECT group_concat(name || ' ' || ifnull(mbid, '-') || ' ' || awaiting_mbid, ', ') FROM (SELECT * FROM Artist ORDER BY id)")
            .toString();
    }
    QString Queue()
    {
        return Scalar("SELECT group_concat(id_type || ':' || value, ' ') FROM (SELECT * FROM Download ORDER BY id)").toString();
    }

    TArtistIdentification Identification{Context()};
    QStringList Progress;
    QStringList Identified;
};

} // namespace

// Artist names are matched without case, so three imports make two artists and two searches. A
// score of 99 leaves Band Y unidentified.
TEST_F(IdentificationTest, OneSearchPerArtistAndOnlyAPerfectScoreIdentifies)
{
    Import("Band X", "Song");
    Import("BAND X", "Second");
    Import("Band X", "Third");
    Import("Band Y", "Tune");
    MusicBrainz.Recording("Song", "Band X", {"rec-x", "Song", "mb-x", "Band X", 100});
    MusicBrainz.Recording("Tune", "Band Y", {"rec-y", "Tune", "mb-y", "Band Y", 99});
    Views.Clear();
    EXPECT_TRUE(Identification.RunRound());
    EXPECT_EQ(MusicBrainz.Searches(), (QStringList{"recording:\"Song\" AND artist:\"Band X\"", "recording:\"Tune\" AND artist:\"Band Y\""}));
    // Band X waits for its discography now; Band Y stays known by its name.
    EXPECT_EQ(Artists(), "Band X mb-x 2, Band Y - 0");
    // Band X's MBID is queued for the items that follow identification, after the queued entries
    // of the two imports.
    EXPECT_EQ(Queue(), "0:1 0:2 3:mb-x 0:1 2:mb-x");
    EXPECT_EQ(Views.Calls(), QStringList{"ArtistDownloadQueued 1 mb-x"});
    // An artist that was not identified is still reported, with an empty MBID.
    EXPECT_EQ(Identified, (QStringList{"1 mb-x", "2 "}));
    // One report before the round and one after each artist, then a final report.
    EXPECT_EQ(Progress, (QStringList{"0/2", "1/2", "2/2", "2/2"}));
    EXPECT_EQ(TArtistIdentification::ProgressText(120, 500), "Определено 120 из 500 исполнителей");
    // No text is shown when every artist is done.
    EXPECT_EQ(TArtistIdentification::ProgressText(2, 2), "");
    EXPECT_TRUE(Log().contains("Artist Band X [mb-x] identified"));
    // Nothing is asked twice.
    EXPECT_TRUE(Identification.RunRound());
    EXPECT_EQ(MusicBrainz.Searches().size(), 2);
}

// The empty artist and Various Artists are never searched. Quotes and backslashes are escaped with
// a backslash, and a title longer than MaxQueryTagLength is cut in the query.
TEST_F(IdentificationTest, AnonymousNamesAreNeverSentQuotesAreEscapedAndLongTagsCut)
{
    const QString longTitle(70000, u'я');
    Import("", "No Artist");
    Import("Various Artists", "Hit");
    Import("Back\\slash", "12\" Mix");
    Import("Long", longTitle, "/m/long.mp3");
    // A library of an older program version may hold them waiting.
    Exec("UPDATE Artist SET awaiting_mbid = 1");
    MusicBrainz.Recording("12\" Mix", "Back\\slash", {"rec-q", "12\" Mix", "mb-q", "Back\\slash"});
    EXPECT_TRUE(Identification.RunRound());
    EXPECT_EQ(MusicBrainz.Searches(), (QStringList{"recording:\"12\\\" Mix\" AND artist:\"Back\\\\slash\"",
                                                   "recording:\"" + longTitle.left(MaxQueryTagLength) + "\" AND artist:\"Long\""}));
    // The empty artist name is stored as the fixed unknown-artist name, which stays unidentified.
    EXPECT_EQ(Artists(), "Неизвесный исполнитель - 0, Various Artists - 0, Back\\slash mb-q 2, Long - 0");
    // The title is stored whole.
    EXPECT_EQ(Scalar("SELECT length(title) FROM Track, TrackSources WHERE Track.id = id_track AND stream = '/m/long.mp3'").toInt(), 70000);
}

// A connection failure ends the round at once and returns false, and every artist keeps waiting.
// An HTTP error, here 400, skips only that artist for the pass.
TEST_F(IdentificationTest, AnOutagePausesTheRoundAndARefusedSearchSkipsOnlyItsArtist)
{
    Import("Refused", "Song");
    Import("Fine", "Song");
    Import("Later", "Song");
    MusicBrainz.Recording("Song", "Fine", {"rec-f", "Song", "mb-fine", "Fine"});
    MusicBrainz.Recording("Song", "Later", {"rec-l", "Song", "mb-later", "Later"});
    Fake.Route("GET", "/ws/2/recording/", TFakeReply::Text("<error><text>Invalid query</text></error>", 400),
               {{"query", "recording:\"Song\" AND artist:\"Refused\""}});
    {
        // For this block MusicBrainz points at a port where nothing listens.
        TEndpointsScope closed(QStringLiteral("musicbrainz"), QStringLiteral("http://127.0.0.1:1"));
        EXPECT_FALSE(Identification.RunRound());
    }
    // The first failure to connect ends the round: nobody else is tried.
    EXPECT_EQ(Artists(), "Refused - 1, Fine - 1, Later - 1");
    const QStringList log = Log();
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const QString &l) { return l.startsWith("MusicBrainz unreachable"); }), 1);

    // The next pass: the refused artist is skipped and waits for the pass after it.
    EXPECT_TRUE(Identification.RunRound());
    EXPECT_EQ(Artists(), "Refused - 1, Fine mb-fine 2, Later mb-later 2");
    EXPECT_TRUE(Log().contains("Artist Refused identification error: HTTP 400: Invalid query")) << Log().join('\n').toStdString();
    // Drops the 400 route; a new fake then answers for the refused artist.
    Fake.ClearRoutes();
    TFakeMusicBrainz answering(Fake);
    answering.Recording("Song", "Refused", {"rec-r", "Song", "mb-refused", "Refused"});
    EXPECT_TRUE(Identification.RunRound());
    EXPECT_EQ(Artists(), "Refused mb-refused 2, Fine mb-fine 2, Later mb-later 2");
}

// With the identification set in the context, the import starts a round in the background, but
// only once the import is committed.
TEST_F(IdentificationTest, StartRunsTheRoundInTheBackgroundAfterTheImportCommits)
{
    TSyncContext context = Context();
    context.Identification = &Identification;
    MusicBrainz.Recording("Song", "Band", {"rec-b", "Song", "mb-band", "Band"});
    {
        // The import commits when it is destroyed at the end of this block, and only then does the
        // search run.
        TTrackImport import(context, true);
        TImportItem item;
        item.Artist = "Band";
        item.Title = "Song";
        item.Stream = "/m/band.mp3";
        import.ImportTrack(item);
        // Nothing is searched before the files are committed.
        EXPECT_EQ(MusicBrainz.Searches().size(), 0);
    }
    // Waits for the background round before reading the Artist table.
    ASSERT_TRUE(Identification.WaitIdle(20000));
    EXPECT_EQ(Artists(), "Band mb-band 2");
}
