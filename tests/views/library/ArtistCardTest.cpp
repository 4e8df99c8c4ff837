// The artist card: each block from the library when it is complete there, otherwise from its web
// service on a worker; failures with a retry; subscribing and unsubscribing; a card closed while loading.
#include "views/ViewsTestSupport.h"

#include "support/Geo.h"
#include "support/Paths.h"
#include "views/library/ArtistCardFrame.h"
#include "views/common/PictureJob.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <atomic>
#include <cmath>

namespace {

// MBID used for every card and for the Bandsintown path "/artists/mbid_<MBID>/events" that the
// fixture serves.
const QString BandMBID = QStringLiteral("69b39eab-6577-46a4-a9f5-817839092033");

class ArtistCardTest : public TViewsFixture {
protected:
    // Sets the card's fields before any Load call; id 0 is used for an artist outside the library.
    // The card is returned in a unique_ptr so a test can destroy it mid-load with reset().
    std::unique_ptr<TArtistCardFrame> Card(int id, const QString &name, const QString &mbid, bool download = false)
    {
        auto card = std::make_unique<TArtistCardFrame>(DB.get(), Player(), &Host);
        card->ArtistID = id;
        card->FArtistName = name;
        card->FMBIDArtist = mbid;
        card->Download = download;
        return card;
    }
    // Every block has left "Загрузка...".
    static bool Loaded(const TArtistCardFrame &card)
    {
        // Walks every block from 0 to cbCount and reports not loaded while any block still reads
        // "Загрузка...", whether it succeeded or failed.
        for (int b = 0; b < TArtistCardFrame::cbCount; ++b)
            if (card.BlockText(TArtistCardFrame::TBlock(b)).Text == QStringLiteral("Загрузка..."))
                return false;
        return true;
    }
    // Routes artist info, similar artists, YouTube and concerts by MBID. The MusicBrainz
    // discography is left for each test to define.
    void ServeEverything()
    {
        LastFM("artist.getinfo", "lastfm/artist.getInfo.json");
        LastFM("artist.getsimilar", "lastfm/artist.getSimilar.json");
        YouTubeSearch();
        Fake.Fixture("GET", "/artists/mbid_" + BandMBID + "/events", "bandsintown/events.xml");
    }
    // Last.fm requests about this artist by method (tiles ask about others).
    int LastFMAsked(const QString &method, const QString &artist)
    {
        // Only requests naming this artist are counted, since album and similar-artist tiles also
        // ask Last.fm about other names.
        int n = 0;
        for (const TFakeRequest &r : Fake.Requests("/2.0/"))
            n += r.Param("method") == method && r.Param("artist") == artist ? 1 : 0;
        return n;
    }
    QStringList AlbumTitles(const TArtistCardFrame &card)
    {
        QStringList titles;
        // Title plus the first four characters of the date, e.g. "2001-05-01" becomes "Первый
        // 2001".
        for (const TAlbumItem *album : card.Albums())
            titles << album->FTitle + u' ' + album->FDate.left(4);
        return titles;
    }
};

TEST_F(ArtistCardTest, ArtistOutsideTheLibraryComesFromTheWeb)
{
    ServeEverything();
    // Six release groups with a type; the sixth, given an extra false, is the bootleg the card
    // must leave out.
    MusicBrainz.Discography(BandMBID, {{"g1", "Первый", "2001-05-01", "Album"},
                                       {"g2", "Сингл раз", "2002", "Single"},
                                       {"g3", "Второй", "2005", "Album"},
                                       {"g4", "Сингл два", "2006", "Single"},
                                       {"g5", "Сингл три", "2007", "Single"},
                                       {"g6", "Бутлег", "2008", "Album", false}});
    auto card = Card(0, QStringLiteral("Weezer"), BandMBID);
    card->LoadArtist();
    // DiscographyLoad is true while the web discography is pending and false once it has been
    // shown.
    EXPECT_TRUE(card->DiscographyLoad());
    ASSERT_TRUE(WaitFor([&] { return Loaded(*card); }));

    // Albums in date order, then the singles newer than every album, latest first; no bootleg.
    EXPECT_EQ(AlbumTitles(*card), (QStringList{"Первый 2001", "Второй 2005", "Сингл три 2007", "Сингл два 2006"}));
    // Albums in date order (2001, 2005), then only the singles dated after the latest album, 2005.
    // That drops the 2002 single and puts 2007 before 2006.
    EXPECT_FALSE(card->DiscographyLoad());
    EXPECT_EQ(card->Albums()[2]->TypeLabel(), QStringLiteral("Сингл"));
    EXPECT_EQ(card->Albums()[0]->objectName(), QStringLiteral("AlbumItem0"));
    EXPECT_EQ(card->Albums()[0]->Tag, 1);

    // The biography of Last.fm in Russian, as text; not stored for an artist outside the library.
    EXPECT_EQ(LastFMAsked("artist.getinfo", "Weezer"), 1);
    // The biography is asked once, in Russian and by MBID. It is shown as text and is not written
    // to Bio, because ArtistID is 0.
    bool asked = false;
    for (const TFakeRequest &r : Fake.Requests("/2.0/"))
        asked = asked || (r.Param("method") == "artist.getinfo" && r.Param("lang") == "ru" && r.Param("mbid") == BandMBID);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(card->Bio().startsWith(QStringLiteral("Frightened Rabbit are an indie rock band")));
    EXPECT_EQ(Count("Bio"), 0);

    // Concerts of the service; the one in London lies outside the region (Moscow), the Moscow one in it.
    ASSERT_EQ(card->Concerts().size(), 1);
    // With the region filter on, only the Moscow concert stays; turning the filter off shows both
    // concerts.
    EXPECT_EQ(card->Concerts()[0]->Location, QStringLiteral("Москва, Russia"));
    EXPECT_TRUE(card->RegionBarVisible());
    card->SetRegionFilter(false);
    EXPECT_EQ(card->Concerts().size(), 2);
    EXPECT_EQ(card->BlockText(TArtistCardFrame::cbConcerts).Width, 340);

    // Videos of YouTube: one tile per item, the watch page as stream.
    EXPECT_EQ(card->Videos().size(), 25);
    // Each video's stream is the service's base URL plus "/watch?v=" and the video id.
    EXPECT_EQ(card->Videos()[0]->Stream, Fake.BaseUrl() + "/watch?v=gQ_1zX-F_No");
    EXPECT_EQ(Fake.LastRequest().Path.isEmpty(), false);
    EXPECT_EQ(Fake.Requests("/youtube/v3/search").first().Param("maxResults"), "25");

    // At most twenty similar artists of the fifty, each to be opened by its MBID.
    ASSERT_EQ(card->ArtistsSimilar().size(), 20);
    // The Last.fm list of fifty is cut to twenty. Clicking a tile sends ArtistOpen with that
    // artist's name and MBID.
    EXPECT_EQ(card->ArtistsSimilar()[0]->FArtistName, QStringLiteral("Slash"));
    card->ArtistsSimilar()[0]->Click();
    EXPECT_EQ(Host.Calls.last(), QStringLiteral("ArtistOpen Slash CENSOREDf850"));
}

TEST_F(ArtistCardTest, LibraryArtistIsReadFromTheLibrary)
{
    ServeEverything();
    // A library artist whose bio, albums and concerts are all stored. The second album is added
    // with an extra true and is still waiting for download.
    const int id = AddArtist(QStringLiteral("Кино"), BandMBID);
    const int album = AddAlbum(id, QStringLiteral("Группа крови"), QStringLiteral("1988"), 1, QStringLiteral("g1"));
    AddAlbum(id, QStringLiteral("Звезда по имени Солнце"), QStringLiteral("1989"), 1, QStringLiteral("g2"), true);
    Exec(QStringLiteral("INSERT INTO Bio (id_artist, bio, lang) VALUES (%1, '<b>Советская</b> рок-группа', 'eng')").arg(id));
    // Concerts 100 km and 100.4 km north of the region's centre (radius 100 km).
    const TMyLocation region = MyLocation();
    // Degrees of latitude per kilometre on a sphere of radius 6372.795 km, about 0.0089907. So 100
    // km north is about 0.89907° and 100.4 km about 0.90267°, and only the first lies within the
    // 100 km radius. Each concert's id is km×10 (1000 and 1004), and its title is "Концерт" plus
    // the km.
    const double degreesPerKm = 180.0 / M_PI / 6372.795;
    for (const double km : {100.0, 100.4})
        Exec(QStringLiteral("INSERT INTO Concert (id_artist, id_concert, title, location, date, region_lat, region_lng, ticket_url, sync_date) "
                            "VALUES (%1, %2, 'Концерт %3', 'Тверь', '2026-03-01T19:00:00', %4, %5, '', '2026-01-01')")
                 .arg(id)
                 .arg(int(km * 10))
                 .arg(km)
                 .arg(region.Lat + km * degreesPerKm, 0, 'f', 9)
                 .arg(region.Lng, 0, 'f', 9));

    auto card = Card(id, QStringLiteral("Кино"), BandMBID);
    card->LoadArtist();
    // Library blocks appear synchronously, with no discography load pending.
    EXPECT_FALSE(card->DiscographyLoad());
    // Library blocks are there at once.
    EXPECT_EQ(card->Bio(), QStringLiteral("Советская рок-группа"));
    ASSERT_EQ(card->Albums().size(), 2);
    EXPECT_EQ(card->Albums()[0]->AlbumGroupID, album);
    EXPECT_FALSE(card->Albums()[0]->Download());
    // The queued album has no library group id yet and is marked for download.
    EXPECT_EQ(card->Albums()[1]->AlbumGroupID, 0) << "still queued";
    EXPECT_TRUE(card->Albums()[1]->Download());
    ASSERT_EQ(card->Concerts().size(), 1);
    EXPECT_EQ(card->Concerts()[0]->Title, QStringLiteral("Концерт 100"));
    ASSERT_TRUE(WaitFor([&] { return Loaded(*card); }));
    // No service is asked for anything the library already holds.
    EXPECT_EQ(Requests("/ws/2/release-group/"), 0);
    EXPECT_EQ(Requests("/artists/mbid_" + BandMBID + "/events"), 0);
    EXPECT_EQ(LastFMAsked("artist.getinfo", QStringLiteral("Кино")), 0) << "the stored biography is shown";

    // Concerts still queued for download come from the service.
    Exec(QStringLiteral("INSERT INTO Download (id_type, value) VALUES (2, '%1')").arg(BandMBID));
    // A Download row of type 2 carrying the MBID marks the concerts as still queued. A new card
    // then reports DownloadConcerts and fetches the events once.
    auto pending = Card(id, QStringLiteral("Кино"), BandMBID);
    pending->LoadArtist();
    EXPECT_TRUE(pending->DownloadConcerts());
    ASSERT_TRUE(WaitFor([&] { return Loaded(*pending); }));
    EXPECT_EQ(Requests("/artists/mbid_" + BandMBID + "/events"), 1);
}

TEST_F(ArtistCardTest, BiographyOfLastFMIsStoredForALibraryArtist)
{
    LastFM("artist.getinfo", "lastfm/artist.getInfo.json");
    const int id = AddArtist(QStringLiteral("Frightened Rabbit"), BandMBID);
    // A library artist (id > 0): the Last.fm biography is written to Bio under lang 'eng' exactly
    // as received, links included, even though the card shows it as text.
    auto card = Card(id, QStringLiteral("Frightened Rabbit"), BandMBID);
    card->LoadBio();
    ASSERT_TRUE(WaitFor([&] { return !card->Bio().isEmpty(); }));
    EXPECT_EQ(Count("Bio", QStringLiteral("id_artist=%1 AND lang='eng'").arg(id)), 1);
    EXPECT_TRUE(Scalar("SELECT bio FROM Bio").toString().contains(QStringLiteral("<a href=")))
        << "stored as received";
}

TEST_F(ArtistCardTest, BlocksFailOnTheirOwnAndRetry)
{
    // Each service fails in its own way so the test can check that every block reports its own
    // outcome.
    Fake.Fixture("GET", "/2.0/", "lastfm/error-6-artist-not-found.json", {{"method", "artist.getinfo"}});
    Fake.Fixture("GET", "/2.0/", "lastfm/error-6-artist-not-found.json", {{"method", "artist.getsimilar"}});
    Fake.Route("GET", "/youtube/v3/search", TFakeReply::Fixture("youtube/error-403-permission-denied.json", 403));
    Fake.Route("GET", "/ws/2/release-group/", TFakeReply::Text("busy", 503));
    auto card = Card(0, QStringLiteral("Weezer"), BandMBID);
    card->LoadArtist();
    ASSERT_TRUE(WaitFor([&] { return Loaded(*card); }));

    // Suffix added to the text of a block that can be retried by clicking it.
    const QString retry = QStringLiteral("\rКликни чтобы повторить");
    struct {
        TArtistCardFrame::TBlock Block;
        QString Text;
        bool Retry;
        int Width;
    } expected[] = {
        // Last.fm does not know the artist and MusicBrainz links no Wikipedia article: nothing found.
        {TArtistCardFrame::cbBio, QStringLiteral("Нет биографии"), false, 110},
        {TArtistCardFrame::cbAlbums, QStringLiteral("HTTP 503") + retry, true, 150},
        {TArtistCardFrame::cbConcerts, QStringLiteral("Не найдено") + retry, true, 150},
        {TArtistCardFrame::cbVideos, QString(), true, 150},
        {TArtistCardFrame::cbSimilar, QStringLiteral("last.fm error 6") + retry, true, 150},
    };
    // Blocks with an expected text are compared exactly. The videos text is checked below by
    // prefix and suffix only, because its middle comes from the 403 reply.
    for (const auto &e : expected) {
        const TCardBlockText &text = card->BlockText(e.Block);
        if (!e.Text.isEmpty())
            EXPECT_EQ(text.Text, e.Text) << TArtistCardFrame::BlockTitle(e.Block).toStdString();
        EXPECT_EQ(text.Retry, e.Retry) << TArtistCardFrame::BlockTitle(e.Block).toStdString();
        EXPECT_EQ(text.Width, e.Width) << TArtistCardFrame::BlockTitle(e.Block).toStdString();
    }
    EXPECT_TRUE(card->BlockText(TArtistCardFrame::cbVideos).Text.startsWith(QStringLiteral("YouTube error 403")));
    EXPECT_TRUE(card->BlockText(TArtistCardFrame::cbVideos).Text.endsWith(retry));
    // The concerts were asked by MBID, then by name.
    EXPECT_EQ(Requests("/artists/mbid_" + BandMBID + "/events"), 1);
    // The concerts are asked first by MBID and then by artist name, and each request is made once.
    EXPECT_EQ(Requests("/artists/Weezer/events.xml"), 1);

    // The services answer again: a click on a failure loads that block only.
    Fake.ClearRoutes();
    // ClearRoutes drops every earlier route, so a fresh TFakeMusicBrainz on the same service
    // supplies the new discography.
    TFakeMusicBrainz musicBrainz(Fake);
    musicBrainz.Discography(BandMBID, {{"g1", "Pinkerton", "1996", "Album"}});
    YouTubeSearch();
    Fake.Fixture("GET", "/artists/Weezer/events.xml", "bandsintown/events.xml");
    // Only the albums, concerts and videos are retried; similar artists stay failed. Clicking the
    // biography does nothing because that block has no retry.
    for (const TArtistCardFrame::TBlock block : {TArtistCardFrame::cbAlbums, TArtistCardFrame::cbConcerts, TArtistCardFrame::cbVideos})
        card->BlockTextClicked(block);
    card->BlockTextClicked(TArtistCardFrame::cbBio); // no retry: nothing
    ASSERT_TRUE(WaitFor([&] { return Loaded(*card); }));
    EXPECT_EQ(AlbumTitles(*card), QStringList{"Pinkerton 1996"});
    EXPECT_EQ(card->Videos().size(), 25);
    EXPECT_EQ(card->Concerts().size(), 1) << "found by name";
    EXPECT_EQ(card->BlockText(TArtistCardFrame::cbBio).Text, QStringLiteral("Нет биографии"));
    // Last.fm counts stay at one, proving the retries touched only the clicked blocks.
    EXPECT_EQ(LastFMAsked("artist.getinfo", "Weezer"), 1) << "the biography was not asked again";
    EXPECT_EQ(LastFMAsked("artist.getsimilar", "Weezer"), 1) << "the similar artists were not asked again";
}

TEST_F(ArtistCardTest, WithoutALastFMBiographyTheCardShowsWikipediasWithItsSourceAndKeepsIt)
{
    // Last.fm has nothing; MusicBrainz links the Wikidata item, which links a Russian article.
    LastFM("artist.getinfo", "lastfm/error-6-artist-not-found.json");
    // The bio chain: Last.fm error 6, then the MusicBrainz artist relations pointing to a Wikidata
    // item, then that item's entity data, then the Wikipedia page summary.
    Fake.Route("GET", "/ws/2/artist/" + BandMBID,
               TFakeReply::Text(R"({"relations":[{"type":"wikidata","url":{"resource":"https://www.wikidata.org/wiki/Q1299"}}]})", 200,
                                "application/json"));
    Fake.Fixture("GET", "/wiki/Special:EntityData/Q1299.json", "wikidata/entitydata-Q1299-the-beatles-P18-enwiki-ruwiki.json");
    Fake.Fixture("GET", "/api/rest_v1/page/summary/The_Beatles", "wikipedia/en-rest-v1-page-summary-douglas-adams-2017.json");
    Exec(QStringLiteral("INSERT INTO Artist (name, mbid) VALUES ('The Beatles', '%1')").arg(BandMBID));
    // The artist is inserted by plain SQL, and its id is read back as the largest id.
    const int id = Scalar("SELECT max(id) FROM Artist").toInt();
    auto card = Card(id, QStringLiteral("The Beatles"), BandMBID);
    card->LoadBio();
    ASSERT_TRUE(WaitFor([&] { return !card->Bio().isEmpty(); }));
    // The summary's plain text is shown unchanged, with the source label and the page URL under
    // the service's base URL. It is stored with lang 'ru' and source "Википедия".
    EXPECT_TRUE(card->Bio().startsWith(QStringLiteral("Douglas Noel Adams")));
    EXPECT_TRUE(card->Bio().contains(QStringLiteral("1952 – 11 May"))) << "plain text shown as it is";
    EXPECT_EQ(card->BioSource(), QStringLiteral("Источник: Википедия"));
    EXPECT_EQ(card->BioSourceUrl(), Fake.BaseUrl() + "/wiki/Douglas_Adams");
    EXPECT_EQ(Scalar("SELECT lang || ' ' || source FROM Bio").toString(), QStringLiteral("ru Википедия"));

    // The next showing reads the library: nobody is asked.
    Fake.ClearRequests();
    // Requests are cleared first, so a zero count proves the second card read the stored biography
    // and source from the library.
    auto again = Card(id, QStringLiteral("The Beatles"), BandMBID);
    again->LoadBio();
    EXPECT_EQ(again->Bio(), card->Bio());
    EXPECT_EQ(again->BioSource(), card->BioSource());
    EXPECT_EQ(Fake.RequestCount(), 0);
}

TEST_F(ArtistCardTest, EmptyBlocks)
{
    // Last.fm's similar list with every MBID blanked: no tile can be opened.
    QString text = QString::fromUtf8(TFakeService::ReadFixture("lastfm/artist.getSimilar.json"));
    // Every "mbid" value in the similar-artists fixture is blanked, so no similar artist can be
    // opened and the block reports "Нет артистов".
    text.replace(QRegularExpression(QStringLiteral("\"mbid\": ?\"[^\"]*\"")), QStringLiteral("\"mbid\":\"\""));
    Fake.Route("GET", "/2.0/", TFakeReply::Text(text.toUtf8(), 200, "application/json"), {{"method", "artist.getsimilar"}});
    Fake.Fixture("GET", "/2.0/", "lastfm/error-6-artist-not-found.json", {{"method", "artist.getinfo"}});
    Fake.Route("GET", "/youtube/v3/search", TFakeReply::Text(R"({"kind":"youtube#searchListResponse","items":[]})", 200, "application/json"));
    // An empty events reply gives "Нет концертов" and also hides the region bar.
    Fake.Fixture("GET", "/artists/mbid_" + BandMBID + "/events", "bandsintown/events-empty.xml");
    auto card = Card(0, QStringLiteral("Weezer"), BandMBID);
    card->LoadArtist();
    ASSERT_TRUE(WaitFor([&] { return Loaded(*card); }));
    EXPECT_EQ(card->BlockText(TArtistCardFrame::cbSimilar).Text, QStringLiteral("Нет артистов"));
    EXPECT_EQ(card->BlockText(TArtistCardFrame::cbVideos).Text, QStringLiteral("Нет видео"));
    EXPECT_EQ(card->BlockText(TArtistCardFrame::cbConcerts).Text, QStringLiteral("Нет концертов"));
    EXPECT_FALSE(card->RegionBarVisible());
    EXPECT_EQ(card->BlockText(TArtistCardFrame::cbAlbums).Text, QStringLiteral("Нет альбомов"));
}

TEST_F(ArtistCardTest, CardClosedWhileItsBlocksLoad)
{
    // A library artist whose data is incomplete: every block asks its service, slowly.
    const int id = AddArtist(QStringLiteral("Weezer"), BandMBID);
    // The Download row makes the card fetch concerts as well, so all five blocks go to their
    // services.
    Exec(QStringLiteral("INSERT INTO Download (id_type, value) VALUES (2, '%1')").arg(BandMBID));
    auto served = std::make_shared<std::atomic_int>(0);
    // Wraps a reply in a handler that waits 300 ms, counts itself in the shared atomic counter and
    // then returns the reply. The handler captures its own copy of the reply.
    auto slow = [served](TFakeReply reply) {
        return [served, reply](const TFakeRequest &) {
            QThread::msleep(300);
            ++*served;
            return reply;
        };
    };
    Fake.Route("GET", "/2.0/", slow(TFakeReply::Fixture("lastfm/artist.getInfo.json")), {{"method", "artist.getinfo"}});
    Fake.Route("GET", "/2.0/", slow(TFakeReply::Fixture("lastfm/artist.getSimilar.json")), {{"method", "artist.getsimilar"}});
    Fake.Route("GET", "/youtube/v3/search", slow(TFakeReply::Fixture("youtube/search.list-keywords-videos.json")));
    Fake.Route("GET", "/artists/mbid_" + BandMBID + "/events", slow(TFakeReply::Fixture("bandsintown/events.xml")));
    Fake.Route("GET", "/ws/2/release-group/", slow(TFakeReply::Text(TFakeMusicBrainz::Metadata("<release-group-list/>"), 200, "application/xml")));

    auto card = Card(id, QStringLiteral("Weezer"), BandMBID, true);
    card->LoadArtist();
    // The card is destroyed only after all five requests have arrived, so every worker is still
    // busy at that moment.
    ASSERT_TRUE(WaitFor([&] { return Fake.RequestCount() == 5; }));
    card.reset();
    // Once all five answers are served, events are pumped for about 200 ms so that any result sent
    // back would have been delivered. No Bio row and no Host call may result.
    ASSERT_TRUE(WaitFor([&] { return *served == 5; }));
    // Whatever the workers hand back now finds no card: nothing shown, nothing stored.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    EXPECT_EQ(Count("Bio"), 0);
    EXPECT_TRUE(Host.Calls.isEmpty());
}

TEST_F(ArtistCardTest, SubscribeAndUnsubscribe)
{
    LastFM("album.getinfo", "lastfm/album.getInfo.json");
    Fake.Fixture("GET", "/2.0/", "lastfm/error-6-artist-not-found.json", {{"method", "artist.getinfo"}});
    MusicBrainz.Discography(BandMBID, {{"g1", "Ray of Light", "1998", "Album"}, {"g2", "Music", "2000", "Album"}});
    auto card = Card(0, QStringLiteral("Madonna"), BandMBID);
    // Only the discography is loaded; the biography route returns error 6.
    card->LoadDiscography();
    // While the discography loads there is nothing to subscribe to yet.
    EXPECT_FALSE(card->Subscribe());
    // Subscribing before the albums arrive is refused with a Host message and creates no Artist
    // row.
    EXPECT_EQ(Host.Calls, QStringList{QStringLiteral("Message Дождись загрузки альбомов")});
    EXPECT_EQ(Count("Artist"), 0);
    Host.Calls.clear();
    // The test waits for both album tiles and their covers, since Subscribe saves the covers on
    // show.
    ASSERT_TRUE(WaitFor([&] {
        return card->Albums().size() == 2 && !card->Albums()[0]->LoadingImage() && !card->Albums()[1]->LoadingImage();
    }));
    ASSERT_FALSE(card->Albums()[0]->Picture().IsNull());

    // Subscribing creates the Artist row with the MBID and one Album row per group, both with a
    // NULL sync_date. Host gets the artist, a sort, queue entries of types 0, 1, 1 and 2, and then
    // StartDownloads, in that order.
    ASSERT_TRUE(card->Subscribe());
    const int id = card->ArtistID;
    ASSERT_GT(id, 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT mbid FROM Artist WHERE id=%1").arg(id)).toString(), BandMBID);
    const int first = Scalar("SELECT id FROM Album WHERE mbid_group='g1'").toInt();
    const int second = Scalar("SELECT id FROM Album WHERE mbid_group='g2'").toInt();
    EXPECT_EQ(Count("Album", "sync_date IS NULL"), 2) << "no news";
    EXPECT_EQ(Host.Calls, (QStringList{QStringLiteral("MyArtistsAdd %1 Madonna").arg(id), "MyArtistsSort",
                                       QStringLiteral("Queue 0 %1").arg(id), QStringLiteral("Queue 1 %1").arg(first),
                                       QStringLiteral("Queue 1 %1").arg(second), "Queue 2 " + BandMBID, "StartDownloads"}));
    EXPECT_TRUE(card->Albums()[0]->Download());
    // The covers on show are kept as the albums' pictures.
    EXPECT_TRUE(QFile::exists(Paths().AlbumImageFolder + QString::number(first) + ".png"));

    Host.Calls.clear();
    // An empty artist picture file is created so the check can show that Unsubscribe deletes it.
    QFile artistPicture(Paths().ArtistImageFolder + QString::number(id) + ".jpg");
    ASSERT_TRUE(artistPicture.open(QIODevice::WriteOnly));
    artistPicture.close();
    // The albums arrived meanwhile.
    card->AlbumArrived(first, "g1");
    // AlbumArrived links the first tile to its library album and clears its download mark.
    EXPECT_EQ(card->Albums()[0]->AlbumGroupID, first);
    EXPECT_FALSE(card->Albums()[0]->Download());
    // Unsubscribing removes the artist and album rows, tells Host MyArtistsDel, deletes the artist
    // picture and the saved cover, and resets the card's and the tile's ids to 0.
    card->Unsubscribe();
    EXPECT_EQ(Count("Artist"), 0);
    EXPECT_EQ(Count("Album"), 0);
    EXPECT_EQ(Host.Calls, QStringList{QStringLiteral("MyArtistsDel %1").arg(id)});
    EXPECT_FALSE(QFile::exists(artistPicture.fileName()));
    EXPECT_FALSE(QFile::exists(Paths().AlbumImageFolder + QString::number(first) + ".png"));
    EXPECT_EQ(card->ArtistID, 0);
    EXPECT_EQ(card->Albums()[0]->AlbumGroupID, 0);
}

} // namespace
