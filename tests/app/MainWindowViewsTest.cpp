// The main window with the library views: hand-backs from the synchronisation reach the tiles, cards and
// player; a click on a tile opens its card. Screenshots of the views at 970 x 700 and 1920 x 1080 are
// kept as test artefacts.
#include "ViewsTestSupport.h"

#include "app/MainWindow.h"
#include "player/TrackItem.h"
#include "views/library/AlbumPlayFrame.h"
#include "views/library/ArtistCards.h"
#include "views/library/ArtistCardsView.h"
#include "views/library/ArtistCardWidget.h"
#include "views/library/ArtistTilesView.h"
#include "views/common/PictureJob.h"
#include "views/player/PlayerPanel.h"
#include "views/discover/NewsTab.h"
#include "views/discover/Popular.h"
#include "views/discover/SearchFrame.h"
#include "views/discover/SearchPanel.h"
#include "sync/PopularCharts.h"
#include "support/Geo.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest/QTest>

namespace {

// The MusicBrainz id given to the band when it is added to the library. The player check at the
// end puts the same value on the track entry, so both must stay equal for the card to be found.
const QString BandMBID = QStringLiteral("69b39eab-6577-46a4-a9f5-817839092033");

// Fixture over TViewsFixture that adds lookups and waits. Both this suite and the parameterised
// screenshot suite below use them.
class MainWindowViewsTest : public TViewsFixture {
protected:
    // Finds the window's single tiles view by its type. findChild yields null when no such child
    // exists.
    TArtistTilesView *Tiles(TfMain &window) { return window.findChild<TArtistTilesView *>(); }
    // A card counts as loaded once no block still shows the loading placeholder text. Every block
    // index from 0 up to cbCount is cast to TBlock and checked, so a block added to the enum is
    // covered without changing this loop.
    bool CardLoaded(TArtistCardFrame *card)
    {
        for (int b = 0; b < TArtistCardFrame::cbCount; ++b)
            if (card->BlockText(TArtistCardFrame::TBlock(b)).Text == QStringLiteral("Загрузка..."))
                return false;
        return true;
    }
    // Waits up to 20 seconds for picture jobs to go idle, then runs the event loop five times.
    // This delivers signals and repaints queued by those jobs before an assertion or screenshot
    // reads the views.
    void Settle()
    {
        TPictureJob::WaitIdle(20000);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

// Drives the window with the calls the synchronisation makes (a picture stored, an album arrived)
// and checks that tiles, the card and the player's artist button react to them.
TEST_F(MainWindowViewsTest, HandBacksReachTheViews)
{
    const int id = AddArtist(QStringLiteral("Кино"), BandMBID);
    // The album gets group id "g1" and a final true. The card check below expects it to be queued
    // for download, and AlbumArrived later passes the same "g1".
    const int album = AddAlbum(id, QStringLiteral("Группа крови"), QStringLiteral("1988"), 1, QStringLiteral("g1"), true);
    TfMain window(*DB);
    window.FillArtistList();
    // Section 1 is the one holding the artist tiles, which Tiles() finds below.
    window.Navigation().SetSection(1);
    window.show();
    Settle();
    // The tile has no picture before any file is written. A true HasPicture later therefore can
    // only come from the ArtistImageChanged hand-back.
    EXPECT_FALSE(Tiles(window)->HasPicture(id));

    // The download queue stored the artist's picture.
    WriteArtistPicture(id);
    // The tile picks up the new picture asynchronously, so the next check polls with WaitFor
    // instead of testing at once.
    window.ArtistImageChanged(id);
    ASSERT_TRUE(WaitFor([&] { return Tiles(window)->HasPicture(id); }));

    // A click on the tile opens the card; the album is still queued there.
    const QRect tile = Tiles(window)->TileRect(0);
    // Only one artist exists, so its tile is index 0. Clicking its centre on the viewport goes
    // through the view's own hit testing, not a direct open call.
    QTest::mouseClick(Tiles(window)->viewport(), Qt::LeftButton, {}, tile.center());
    TArtistCardFrame *card = window.Cards()->Top();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->ArtistID, id);
    ASSERT_EQ(card->Albums().size(), 1);
    EXPECT_TRUE(card->Albums()[0]->Download());
    // The opened card is of an artist in the library, so its unsubscribe button is expected to be
    // shown. The button is looked up by object name anywhere under the window.
    EXPECT_EQ(window.findChild<QAbstractButton *>(QStringLiteral("UnsubscribeButton"))->isVisible(), true);

    // The album arrived: the open card's tile takes its id and loses the mark.
    Exec(QStringLiteral("DELETE FROM Download"));
    // The card's album tile is matched by the group id "g1" and must take the database id of the
    // album, as the next line checks.
    window.AlbumArrived(album, QStringLiteral("g1"));
    EXPECT_EQ(card->Albums()[0]->AlbumGroupID, album);
    EXPECT_FALSE(card->Albums()[0]->Download());

    // The player's "Артист" opens the card of the playing entry's artist.
    window.Cards()->Home();
    // A playlist entry built by hand, carrying title, artist and the band's MBID. Its only source
    // is a file path that does not exist, so the artist lookup must work without real playback.
    auto *row = new TTrackItem(window.Player(), &window);
    row->SetOrigTitle(QStringLiteral("Группа крови"));
    row->SetOrigArtist(QStringLiteral("Кино"));
    row->ArtistMBID = BandMBID;
    row->Sources().Add(QStringLiteral("x"), stFile, QString(), DataFolder() + QStringLiteral("missing.mp3"));
    // Selects the one source just added as the entry's current source.
    row->Sources().SetItemIndex(0);
    // SendPlaylistTrack puts the row into the player's list. TrackPlay on Track(0) then makes it
    // the playing entry that the artist button refers to.
    window.Player()->SendPlaylistTrack(QList<TTrackItem *>{row});
    window.Player()->TrackPlay(window.Player()->Track(0));
    auto *artistButton = window.PlayerPanel()->findChild<QAbstractButton *>(QStringLiteral("ArtistButton"));
    ASSERT_TRUE(artistButton);
    EXPECT_TRUE(artistButton->isEnabled());
    artistButton->click();
    ASSERT_TRUE(window.Cards()->Top());
    EXPECT_EQ(window.Cards()->Top()->ArtistID, id) << "found by the MBID";
    // Stops the playback started for the missing file before the window is destroyed at the end of
    // the scope.
    window.Player()->Stop();
}

// ---- screenshots

class ViewScreenshots : public MainWindowViewsTest, public ::testing::WithParamInterface<QSize> {
protected:
    // Builds the artefact name suffix from the parameter, so each size gets its own files. For
    // example, QSize(970, 700) gives "-970x700".
    QString Suffix() const { return QStringLiteral("-%1x%2").arg(GetParam().width()).arg(GetParam().height()); }
};

// Fills the tiles view with 10,000 artists and saves it at the start and halfway along.
TEST_P(ViewScreenshots, MyArtists)
{
    // 10,000 artists: Latin and Cyrillic names, long ones, some without a picture, some still downloading.
    const QStringList first = {"Аквариум", "Кино", "Ночные Снайперы", "Ария", "Zemfira", "Björk", "Radiohead",
                               "Оркестр Государственного академического Большого театра России", "Сплин", "ДДТ",
                               "Godspeed You! Black Emperor", "Мумий Тролль", "Portishead", "Массив", "Агата Кристи"};
    // Wraps the 10,000 inserts in one transaction so they are committed together rather than one
    // by one.
    Exec("BEGIN");
    for (int i = 1; i <= 10000; ++i) {
        // The first 15 ids take the listed names. Later ids alternate by parity: 16 gives "Silver
        // Engines 16", and 17 gives the Cyrillic name followed by 17.
        const QString name = i <= first.size() ? first[i - 1] : QStringLiteral("%1 %2").arg(i % 2 ? "Звёздные Трамваи" : "Silver Engines").arg(i);
        // The mbid is "m" followed by the id, for example "m9". The Download rows below refer to
        // artists by this value.
        Exec(QStringLiteral("INSERT INTO Artist (id, name, mbid) VALUES (%1, '%2', 'm%1')").arg(i).arg(name));
        // Every ninth artist (9, 18, 27 and so on) gets a Download row holding its mbid, which
        // makes those tiles the ones still downloading.
        if (i % 9 == 0)
            Exec(QStringLiteral("INSERT INTO Download (id_type, value) VALUES (3, 'm%1')").arg(i));
    }
    Exec("COMMIT");
    // Pictures are written only for ids 1 to 30 and 1001 to 1399, skipping multiples of 4. Ids 4,
    // 8 and 1004 therefore stay without a picture next to pictured ones.
    for (int i = 1; i <= 10000; ++i)
        if (i % 4 != 0 && (i <= 30 || (i > 1000 && i < 1400)))
            WriteArtistPicture(i);
    TfMain window(*DB);
    window.resize(GetParam());
    window.FillArtistList();
    window.Navigation().SetSection(1);
    window.show();
    Settle();
    SaveArtefact(&window, QStringLiteral("my-artists") + Suffix());
    // Further on, among Cyrillic names.
    Tiles(window)->horizontalScrollBar()->setValue(Tiles(window)->horizontalScrollBar()->maximum() / 2);
    Settle();
    SaveArtefact(&window, QStringLiteral("my-artists-scrolled") + Suffix());
}

// With no artist added, the shot records how the tiles section looks when the library is empty, at
// each size.
TEST_P(ViewScreenshots, EmptyLibrary)
{
    TfMain window(*DB);
    window.resize(GetParam());
    window.FillArtistList();
    window.Navigation().SetSection(1);
    window.show();
    Settle();
    SaveArtefact(&window, QStringLiteral("my-artists-empty") + Suffix());
}

// Builds a ten-album discography with tracks, bio and concerts, answers the card's network
// requests from fixtures, then saves the card, the opened album and the similar-artists block.
TEST_P(ViewScreenshots, ArtistCardAndAlbum)
{
    // Each LastFM call ties one API method name to a reply file. Bio, similar artists and album
    // info then fill without reaching the network.
    LastFM("artist.getinfo", "lastfm/artist.getInfo.json");
    LastFM("artist.getsimilar", "lastfm/artist.getSimilar.json");
    LastFM("album.getinfo", "lastfm/album.getInfo.json");
    YouTubeSearch();
    const int id = AddArtist(QStringLiteral("Кино"), BandMBID);
    const QStringList titles = {"45", "46", "Начальник Камчатки", "Это не любовь", "Ночь", "Группа крови",
                                "Звезда по имени Солнце", "Чёрный альбом", "Последний герой", "Неизвестные песни"};
    int firstAlbum = 0;
    for (int i = 0; i < titles.size(); ++i) {
        // Album i is dated 1982 + i. Its type is 3 when i is 3, 4 when i is 9, and 1 otherwise.
        // Group ids run from "g0" to "g9", and only i == 8 is queued. For example, i = 3 gives
        // "Это не любовь", 1985, type 3.
        const int album = AddAlbum(id, titles[i], QString::number(1982 + i), i == 3 ? 3 : i == 9 ? 4 : 1, QStringLiteral("g%1").arg(i), i == 8);
        // Indices 2, 5 and 8 get no picture, so placeholder album tiles appear beside pictured
        // ones.
        if (i % 3 != 2)
            WriteAlbumPicture(album);
        if (i == 0)
            firstAlbum = album;
    }
    // The first album gets two releases. This one is made active below and receives the eight
    // tracks.
    const int release = AddRelease(firstAlbum, QStringLiteral("45"), QStringLiteral("1982-06-01"));
    AddRelease(firstAlbum, QStringLiteral("45 (переиздание)"), QStringLiteral("1996"));
    const QStringList songs = {"Время есть, а денег нет", "Просто хочешь ты знать", "Восьмиклассница", "Алюминиевые огурцы",
                               "Солнечные дни", "Бездельник", "Электричка", "Каждую ночь"};
    for (int i = 0; i < songs.size(); ++i)
        AddTrack(release, i + 1, songs[i], 120 + i * 17, QStringLiteral("r%1").arg(i));
    // Making this release the album's active one gives the player a release id to report, which is
    // checked against release after the track click.
    Exec(QStringLiteral("UPDATE Album SET id_album_release_active=%1 WHERE id=%2").arg(release).arg(firstAlbum));
    Exec(QStringLiteral("INSERT INTO Bio (id_artist, bio, lang) VALUES (%1, 'Советская рок-группа, образованная в 1981 году в "
                        "Ленинграде. Лидером, вокалистом и автором почти всех песен был Виктор Цой.', 'eng')").arg(id));
    // Two concerts with coordinates; only the first carries a ticket url.
    Exec(QStringLiteral("INSERT INTO Concert (id_artist, id_concert, title, location, date, region_lat, region_lng, ticket_url) VALUES "
                        "(%1, 1, 'Кино в Лужниках', 'Москва, Россия', '2026-06-24T20:00:00', 55.7158, 37.5537, 'http://tickets'),"
                        "(%1, 2, 'Кино @ Крокус Сити Холл', 'Москва, Россия', '2026-09-05T19:30:00', 55.8253, 37.3898, '')").arg(id));

    TfMain window(*DB);
    window.resize(GetParam());
    window.FillArtistList();
    window.show();
    // Opens the card directly, without the tiles. Its blocks fill asynchronously, so CardLoaded is
    // polled before the first shot.
    window.ArtistOpen(TArtistRef{id, BandMBID, QStringLiteral("Кино"), false});
    TArtistCardFrame *card = window.Cards()->Top();
    ASSERT_TRUE(WaitFor([&] { return CardLoaded(card); }));
    Settle();
    SaveArtefact(&window, QStringLiteral("artist-card") + Suffix());

    // The album opens beside its column; a click on a track plays it with the album as the queue.
    card->Albums()[0]->Click();
    // AlbumPlay is non-null only once the album view is open. FinishAnimation skips the slide so
    // the shot shows it at rest.
    ASSERT_TRUE(card->AlbumPlay());
    card->AlbumPlay()->FinishAnimation();
    Settle();
    SaveArtefact(&window, QStringLiteral("album-view") + Suffix());
    // Clicking the third track (index 2) queues the whole album. The player then holds all eight
    // songs and reports the active release.
    card->AlbumPlay()->Tracks()[2]->Click();
    EXPECT_EQ(window.Player()->Count(), songs.size());
    EXPECT_EQ(window.Player()->AlbumReleaseID(), release);
    window.Player()->Stop();

    // Scrolled to the similar artists.
    auto *cardWidget = window.findChild<TArtistCardsView *>()->TopWidget();
    cardWidget->ShowBlock(TArtistCardFrame::cbSimilar);
    Settle();
    SaveArtefact(&window, QStringLiteral("artist-card-similar") + Suffix());
}

// Each source fails in its own way: a Last.fm not-found error for getinfo, 502 for getsimilar, 403
// from YouTube, and 503 for MusicBrainz release groups. The card must still leave every loading
// placeholder.
TEST_P(ViewScreenshots, ArtistCardFailures)
{
    Fake.Fixture("GET", "/2.0/", "lastfm/error-6-artist-not-found.json", {{"method", "artist.getinfo"}});
    Fake.Route("GET", "/2.0/", TFakeReply::Text("gateway", 502), {{"method", "artist.getsimilar"}});
    Fake.Route("GET", "/youtube/v3/search", TFakeReply::Fixture("youtube/error-403-permission-denied.json", 403));
    Fake.Route("GET", "/ws/2/release-group/", TFakeReply::Text("busy", 503));
    TfMain window(*DB);
    window.resize(GetParam());
    window.show();
    // No artist was added in this case, so id 0 opens a card for an artist outside the library,
    // known only by MBID and name.
    window.ArtistOpen(TArtistRef{0, BandMBID, QStringLiteral("Weezer"), false});
    // CardLoaded turning true means every block replaced its placeholder even though all requests
    // failed.
    ASSERT_TRUE(WaitFor([&] { return CardLoaded(window.Cards()->Top()); }));
    Settle();
    SaveArtefact(&window, QStringLiteral("artist-card-failures") + Suffix());
}

// Saves the search panel empty, with results, with an opened found album, with nothing found, and
// with the artist search failing.
TEST_P(ViewScreenshots, Search)
{
    Fake.Fixture("GET", "/ws/2/artist/", "musicbrainz/search-artist.xml");
    Fake.Fixture("GET", "/ws/2/release-group/", "musicbrainz/search-release-group.xml");
    LastFM("artist.getinfo", "lastfm/artist.getInfo.json");
    LastFM("album.getinfo", "lastfm/album.getInfo.json");
    YouTubeSearch();
    // A library artist whose name contains the query "Nirvana" used below.
    AddArtist(QStringLiteral("Nirvana Tribute Orchestra"), QStringLiteral("m-tribute"));
    TfMain window(*DB);
    window.resize(GetParam());
    window.FillArtistList();
    window.Navigation().SetSection(1);
    window.show();
    TSearchPanel *panel = window.Search();
    // FinishSlide puts the panel in place at once, so the first shot is not taken mid-slide.
    panel->SlideIn();
    panel->FinishSlide();
    Settle();
    SaveArtefact(&window, QStringLiteral("search-empty") + Suffix());
    panel->QueryField()->setText(QStringLiteral("Nirvana"));
    // Return in the query field starts the search. Searching() stays true until the faked replies
    // are handled.
    QTest::keyClick(panel->QueryField(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return !panel->Frame()->Searching(); }));
    Settle();
    SaveArtefact(&window, QStringLiteral("search-results") + Suffix());
    ASSERT_FALSE(panel->Frame()->Albums().isEmpty());
    panel->Frame()->Albums()[0]->Click();
    // A found album loads its tracks first, so Loading is waited out before its animation is
    // finished.
    ASSERT_TRUE(WaitFor([&] { return !panel->Frame()->AlbumPlay()->Loading(); }));
    panel->Frame()->AlbumPlay()->FinishAnimation();
    Settle();
    SaveArtefact(&window, QStringLiteral("search-album") + Suffix());

    // The routes are replaced with an empty artist list, an empty release-group list and no
    // videos, to produce the not-found state.
    Fake.Route("GET", "/ws/2/artist/", TFakeReply::Text(TFakeMusicBrainz::Metadata("<artist-list/>"), 200, "application/xml"));
    Fake.Route("GET", "/ws/2/release-group/", TFakeReply::Text(TFakeMusicBrainz::Metadata("<release-group-list/>"), 200, "application/xml"));
    Fake.Route("GET", "/youtube/v3/search", TFakeReply::Text(R"({"items":[]})", 200, "application/json"));
    // Search1 starts a search with the given text directly, bypassing the query field.
    panel->Frame()->Search1(QStringLiteral("Группа, которой нет"));
    ASSERT_TRUE(WaitFor([&] { return !panel->Frame()->Searching(); }));
    Settle();
    SaveArtefact(&window, QStringLiteral("search-not-found") + Suffix());
    // Only the artist route now fails with 503. Release groups and videos still answer with the
    // empty replies set above.
    Fake.Route("GET", "/ws/2/artist/", TFakeReply::Text("busy", 503));
    panel->Frame()->Search1(QStringLiteral("Nirvana"));
    ASSERT_TRUE(WaitFor([&] { return !panel->Frame()->Searching(); }));
    Settle();
    SaveArtefact(&window, QStringLiteral("search-failure") + Suffix());
}

// Six artists, each with three new albums and one concert, give the news section content. The
// shots cover full, more, no concerts in the region, and empty.
TEST_P(ViewScreenshots, News)
{
    const QStringList artists = {"Кино", "Аквариум", "Radiohead", "Сплин", "Portishead", "Мумий Тролль"};
    for (int a = 0; a < artists.size(); ++a) {
        const int id = AddArtist(artists[a], QStringLiteral("m-%1").arg(a));
        WriteArtistPicture(id);
        for (int i = 0; i < 3; ++i) {
            // Album titles are numbered across artists: artist a's album i is number a × 3 + i +
            // 1, so artist 1's first album is 4. The day is 10 + i for both dates.
            Exec(QStringLiteral("INSERT INTO Album (id_artist, title, date, id_type, sync_date) VALUES (%1, 'Новый альбом %2', '2026-01-%3', 1, '2026-01-%3')")
                     .arg(id)
                     .arg(a * 3 + i + 1)
                     .arg(10 + i));
            // max(id) picks the row just inserted, so each new album gets its picture.
            WriteAlbumPicture(Scalar("SELECT max(id) FROM Album").toInt());
        }
        // The month is 2 + a % 6 and the day 10 + a, each one digit that completes the literal's
        // "0" and "1". With a from 0 to 5 both stay valid.
        Exec(QStringLiteral("INSERT INTO Concert (id_artist, title, location, date, region_lat, region_lng, ticket_url, sync_date) "
                            "VALUES (%1, '%2 в Москве', 'Москва', '2026-0%3-1%4T19:30:00', 55.75, 37.62, '', '2026-01-01')")
                 .arg(id)
                 .arg(artists[a])
                 .arg(2 + a % 6)
                 .arg(a));
    }
    TfMain window(*DB);
    // No section is set, so the shot shows the section the window starts on after its startup
    // work.
    window.RunStartupBlock();
    window.resize(GetParam());
    window.show();
    Settle();
    SaveArtefact(&window, QStringLiteral("news") + Suffix());
    window.News()->More();
    Settle();
    SaveArtefact(&window, QStringLiteral("news-more") + Suffix());
    // Concerts, but none in the region.
    SetMyLocation(TMyLocation{QStringLiteral("Sydney NSW, Australia"), -33.87, 151.21, 100});
    window.RefreshNewConcerts();
    Settle();
    SaveArtefact(&window, QStringLiteral("news-no-concerts-in-region") + Suffix());
    // Clears the location again, then deletes every artist so both news lists are refreshed from
    // an empty library.
    SetMyLocation(TMyLocation());
    Exec("DELETE FROM Artist");
    window.RefreshNewAlbums();
    window.RefreshNewConcerts();
    Settle();
    SaveArtefact(&window, QStringLiteral("news-empty") + Suffix());
}

// Serves the album, track and artist charts from in-memory RSS feeds, one of which fails, and
// saves Popular before and after loading.
TEST_P(ViewScreenshots, Popular)
{
    QByteArray feed = "<?xml version=\"1.0\"?><rss><channel>";
    const QStringList titles = {"Midnights", "SOS", "Scarlet", "Endless Summer Vacation", "One Thing at a Time", "Heroes & Villains"};
    // Builds 25 album items. The title cycles through the six names by i % 6, and the ranks are i
    // this week and i + 2 last week; item 1 is "SOS", ranked 1 and 3. Escaping keeps "Heroes &
    // Villains" valid XML.
    for (int i = 1; i <= 25; ++i)
        feed += QStringLiteral("<item><chart_item_title>%1</chart_item_title><artist>Artist %2</artist><rank_this_week>%2</rank_this_week>"
                               "<rank_last_week>%3</rank_last_week></item>")
                    .arg(titles[i % titles.size()].toHtmlEscaped())
                    .arg(i)
                    .arg(i + 2)
                    .toUtf8();
    feed += "</channel></rss>";
    Fake.Route("GET", "/rss/charts/billboard-200", TFakeReply::Text(feed, 200, "application/rss+xml"));
    QByteArray songs = "<?xml version=\"1.0\"?><rss><channel>";
    for (int i = 1; i <= 30; ++i)
        songs += QStringLiteral("<item><chart_item_title>Song %1</chart_item_title><artist>Singer %1</artist></item>").arg(i).toUtf8();
    songs += "</channel></rss>";
    Fake.Route("GET", "/rss/charts/hot-100", TFakeReply::Text(songs, 200, "application/rss+xml"));
    // The artists chart answers 404, so one of the three kinds takes the failure path below.
    Fake.Route("GET", "/rss/charts/artist-100", TFakeReply::Text("gone", 404));
    LastFM("album.getinfo", "lastfm/album.getInfo.json");
    TSyncContext context = Context();
    context.Charts = nullptr;
    TPopularCharts charts(context);
    TfMain window(*DB);
    window.resize(GetParam());
    window.Popular()->SetCharts(&charts);
    window.Navigation().SetSection(3);
    window.show();
    Settle();
    SaveArtefact(&window, QStringLiteral("popular-waiting") + Suffix());
    // Loads each kind in turn. A throwing Load is reported through ChartFailed with the exception
    // text instead of ChartLoaded.
    for (TChartKind kind : {TChartKind::Albums, TChartKind::Tracks, TChartKind::Artists}) {
        try {
            charts.Load(kind, true);
            window.ChartLoaded(kind);
        } catch (const std::exception &e) {
            window.ChartFailed(kind, QString::fromUtf8(e.what()));
        }
    }
    Settle();
    SaveArtefact(&window, QStringLiteral("popular") + Suffix());
}

// The name generator yields "970x700" and "1920x1080", so test names carry the size like the
// artefact suffix.
INSTANTIATE_TEST_SUITE_P(Sizes, ViewScreenshots, ::testing::Values(QSize(970, 700), QSize(1920, 1080)),
                         [](const ::testing::TestParamInfo<QSize> &info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

} // namespace
