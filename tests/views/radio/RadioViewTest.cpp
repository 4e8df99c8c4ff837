// The radio section of the real main window, its tiles and the add window, with screenshots kept as
// artefacts (build/tests/radio/artefacts).
#include "radio/RadioTestSupport.h"

#include "app/MainWindow.h"
#include "player/TrackItem.h"
#include "radio/RadioArtistItem.h"
#include "radio/RadioLayout.h"
#include "radio/RadioStationItem.h"
#include "views/radio/RadioTiles.h"
#include "views/radio/RadioView.h"
#include "views/radio/RadiosAddWindow.h"
#include "views/player/SourcesMenuPopup.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

namespace {

// Creates the artefacts folder if needed and saves the widget's rendering as name.png.
void Save(QWidget &widget, const QString &name)
{
    QDir().mkpath(TUNELARK_TEST_ARTEFACTS);
    widget.grab().save(QString(TUNELARK_TEST_ARTEFACTS) + "/" + name + ".png");
}

TEST_F(TRadioTest, BlocksShowWithTheirFirstTileAndGoWithTheirLast)
{
    TRadioView view(Radio.get());
    view.resize(900, 560);
    view.show();
    // Until a first radio is added, only the empty label shows.
    EXPECT_TRUE(view.EmptyLabel()->isVisible());
    EXPECT_EQ(view.EmptyLabel()->text(), "Нет радио");

    TRadioArtistItem *artist = Radio->RadioByArtistAdd("Kino", 0);
    // The artist radio brings up its block's title; the streams title waits for a first stream.
    EXPECT_FALSE(view.EmptyLabel()->isVisible());
    EXPECT_TRUE(view.ArtistsTitle()->isVisible());
    EXPECT_FALSE(view.StreamsTitle()->isVisible());
    TRadioStation2Item *one = Radio->RadioStreamAdd("One", "http://127.0.0.1:1/one", 0);
    TRadioStation2Item *two = Radio->RadioStreamAdd("Two", "http://127.0.0.1:1/two", 0);
    EXPECT_TRUE(view.StreamsTitle()->isVisible());
    EXPECT_EQ(view.StreamsTitle()->text(), "ПОТОКИ");
    EXPECT_EQ(view.ArtistsTitle()->text(), "РАДИО ПО АРТИСТАМ");

    // The stations' block starts where the artists' block ends.
    const int h = view.Area()->viewport()->height();
    // The artists' block is laid out from x 0 with one tile. The streams' block starts at its
    // width with two tiles, so the second stream is Tiles[1].
    const TRadioBlockLayout artists = LayoutRadioBlock(h, 1, 0);
    EXPECT_EQ(view.TileOf(artist)->geometry(), artists.Tiles[0]);
    EXPECT_EQ(view.TileOf(two)->geometry(), LayoutRadioBlock(h, 2, artists.Width).Tiles[1]);
    // Nothing has been fetched for a station yet: its text shows "-" and its picture is blank.
    EXPECT_EQ(view.TileOf(one)->NowPlayingLabel()->text(), "Сейчас: -");
    EXPECT_TRUE(view.TileOf(one)->PictureIsBlank());

    // The station menu copies the stream.
    view.TileOf(two)->ShowMenu(QPoint(0, 0));
    // The menu is found as a child of the tile after ShowMenu; its second action copies the stream
    // URL.
    auto *menu = view.TileOf(two)->findChild<QMenu *>();
    ASSERT_TRUE(menu);
    QStringList items;
    for (QAction *action : menu->actions())
        items << action->text();
    EXPECT_EQ(items, QStringList({"Играть", "Копировать ссылку на поток", "Удалить"}));
    menu->actions()[1]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "http://127.0.0.1:1/two");
    menu->close();

    Radio->Delete(one);
    Radio->Delete(two);
    // Deletions go through deferred deletes; sending those posted events at once removes the tiles
    // before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(view.StreamsTitle()->isVisible());
    EXPECT_TRUE(view.ArtistsTitle()->isVisible());
    Radio->Delete(artist);
    EXPECT_TRUE(view.EmptyLabel()->isVisible());
}

// The real main window with saved stations: one on a loopback ICY station, one that never answers.
TEST_F(TRadioTest, MainWindowShowsWhatTheStationPlaysPlaysItAndStaysResponsive)
{
    // A loopback ICY station that reports a title, and one that never answers.
    TIcyStation station("Test FM", "Kino - Gruppa krovi");
    TSilentStation silent;
    ServeArtistPicture("Kino", 600, 400);
    // The add window's catalogue: three genres and, for any genre, two stations.
    Fake.Route("GET", "/api/radio/getgenres.php",
               TFakeReply::Text(R"({"radio_genres": [{"genre": "Rock", "id": 3}, {"genre": "Jazz", "id": 5}, {"genre": "Pop", "id": 7}]})",
                                200, "application/json"));
    Fake.Route("GET", "/api/radio/getstations.php",
               TFakeReply::Text(R"({"radio": [{"name": "Rock FM", "stream": "http://rock/"}, {"name": "Classic Rock", "stream": "http://classic/"}]})",
                                200, "application/json"));
    // Written straight into the database before the window opens: an artist radio with no stream
    // and two streams on the local stations.
    Db.Connection(TDbRole::Main)
        .ExecDirect(QStringLiteral("INSERT INTO Radio (id_type, name, stream) VALUES (1, 'Kino', NULL), (2, 'Test FM', '%1'), "
                                   "(2, 'Silent FM', '%2')")
                        .arg(station.Url(), silent.Url()));
    TfMain window(Db);
    window.resize(1280, 760);
    window.CreateRadio(Config());
    window.Player()->SetLastFMKeys("test-key", "test-secret");
    window.ShowAsStored();
    window.Navigation().SetSection(TMainNavigation::sRadio);
    auto *addRadio = window.findChild<QAbstractButton *>("AddRadioItem");
    ASSERT_TRUE(addRadio);
    EXPECT_TRUE(addRadio->isVisible()) << "\"Добавить радио\" shows with the radio section";

    TRadioView *view = window.RadioView();
    ASSERT_EQ(window.Radio()->StreamItems().size(), 2);
    // The test takes the first stream item as Test FM; the second, silent one keeps "-".
    TRadioStation2Item *test = window.Radio()->StreamItems()[0];
    QElapsedTimer timer;
    timer.start();
    qint64 longestGap = 0, last = 0;
    // Ticks every 20 ms and keeps the longest gap between ticks. A blocked event loop shows up as
    // a long gap.
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGap = qMax(longestGap, timer.elapsed() - last);
        last = timer.elapsed();
    });
    tick.start(20);
    ASSERT_TRUE(WaitUntil([&] { return view->TileOf(test)->NowPlayingLabel()->text() == "Сейчас: Kino - Gruppa krovi"; }, 30000));
    EXPECT_EQ(view->TileOf(window.Radio()->StreamItems()[1])->NowPlayingLabel()->text(), "Сейчас: -");
    // Let the silent station's lookup run into its limit while the window goes on.
    QTest::qWait(6000);
    EXPECT_LT(longestGap, 1000) << "the window stalled while the stations were asked";
    EXPECT_FALSE(view->TileOf(test)->PictureIsBlank());
    Save(window, "radio-section");

    // A click plays the station; the tile shows the status while it plays.
    QTest::mouseClick(view->TileOf(test), Qt::LeftButton, {}, QPoint(40, 40));
    ASSERT_TRUE(WaitUntil([&] { return window.Player()->CurrentTrackStatus() == tsPlay; }, 30000))
        << window.Player()->Count() << " " << window.Player()->CurrentTrackStatus() << " " << window.Player()->PlayingTrackIndex()
        << view->TileOf(test)->isVisible() << view->TileOf(test)->geometry().width();
    EXPECT_EQ(view->TileOf(test)->Badge()->Status(), tsPlay);
    EXPECT_TRUE(view->TileOf(test)->Badge()->isVisible());
    EXPECT_TRUE(view->TileOf(test)->Badge()->Animated());
    Save(window, "radio-playing");

    // "Добавить радио": one window at a time, the catalogue on its second page.
    addRadio->click();
    // A second click does not open a second add window.
    addRadio->click();
    TfRadiosAdd *add = view->AddWindow();
    ASSERT_TRUE(add);
    EXPECT_EQ(window.findChildren<TfRadiosAdd *>().size(), 1);
    EXPECT_EQ(add->windowTitle(), "Добавить радио");
    // Lets the window paint before it is grabbed.
    QTest::qWait(100);
    Save(*add, "add-radio-url");
    add->CatalogueSwitch()->click();
    // The catalogue switch loads the genres. Picking the first genre loads its stations as rows.
    ASSERT_TRUE(WaitUntil([&] { return add->GenreList()->count() == 3; }, 20000));
    add->GenreList()->setCurrentRow(0);
    ASSERT_TRUE(WaitUntil([&] { return add->Rows().size() == 2; }, 20000));
    EXPECT_EQ(add->Rows()[0]->objectName(), "RadioStation1");
    EXPECT_EQ(add->Rows()[1]->geometry().top(), 30 + 39);
    QTest::qWait(100);
    Save(*add, "add-radio-catalogue");
    add->NewStationButton()->click();
    QTest::qWait(100);
    Save(*add, "add-radio-form");
    // Playing stops before the window and the stations go out of scope.
    window.Player()->Stop();
}

// "Создать радио" of a track's toolbar ends as an artist radio after the question.
TEST_F(TRadioTest, CreateRadioFromATrackAddsTheArtistRadio)
{
    // Only an artist search with the query artist:Kasabian gets the fixture.
    Fake.Route("GET", "/ws/2/artist/", TFakeReply::Fixture("musicbrainz/search-artist-kasabian.xml"), {{"query", "artist:Kasabian"}});
    TRadioView view(Radio.get());
    // The view receives the player's request through this connection.
    QObject::connect(Player.get(), &TPlayerFrame::CreateRadioRequested, &view, &TRadioView::CreateRadioFor);
    QObject owner;
    // The row is a child of owner, so it is deleted at the end of the test.
    auto *row = new TTrackItem(Player.get(), &owner);
    row->SetOrigTitle("Fire");
    row->SetOrigArtist("Kasabian");
    row->Sources().Add("Kasabian - Fire", stYouTube, {}, "abc");
    TSourcesMenuPopup popup(row, row);
    QAction *create = nullptr;
    // The action is found by its text among the popup's actions for this row.
    for (QAction *action : popup.actions())
        if (action->text() == "Создать радио")
            create = action;
    ASSERT_TRUE(create);
    create->trigger();
    // The artist radio appears only after the search, so the test waits for it.
    ASSERT_TRUE(WaitUntil([&] { return Radio->ArtistItems().size() == 1; }, 20000));
    EXPECT_EQ(Radio->ArtistItems()[0]->RadioName(), "Kasabian");
}

} // namespace
