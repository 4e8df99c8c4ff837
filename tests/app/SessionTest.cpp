// A user's session in the main window on a real X server (run under xvfb-run by the test_app_xvfb
// entry): each section, an artist card and its history, the left menu and its about panel, the settings
// window, a track played from an album, full screen and back. Every state is kept as a screenshot at
// 970 x 700 and 1920 x 1080 in build/tests/app/artefacts/session-*.png.
#include "ViewsTestSupport.h"

#include "app/LeftMenu.h"
#include "app/MainWindow.h"
#include "app/NavigationBar.h"
#include "app/SettingsWindow.h"
#include "player/TrackItem.h"
#include "radio/RadioConfig.h"
#include "sync/PopularCharts.h"
#include "views/library/AlbumPlayFrame.h"
#include "views/library/AlbumPlayWidget.h"
#include "views/library/ArtistCards.h"
#include "views/library/ArtistCardsView.h"
#include "views/library/ArtistCardWidget.h"
#include "views/library/ArtistTilesView.h"
#include "views/player/FullScreen.h"
#include "views/common/IconButton.h"
#include "views/common/PictureJob.h"
#include "views/player/PlayerControl.h"
#include "views/player/PlayerHost.h"
#include "views/player/PlayerPanel.h"
#include "views/player/PlayerViewState.h"
#include "views/discover/Popular.h"
#include "views/common/TileWidgets.h"
#include "views/player/TrackRow.h"

#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>

namespace {

// The band's MusicBrainz id, shared by AddArtist and the similar-artist fixtures' lookups.
const QString BandMBID = QStringLiteral("69b39eab-6577-46a4-a9f5-817839092033");

// Two minutes of a tone and a minute of moving picture: long enough for the slowest run.
QString Media(const QString &name, const QStringList &input)
{
    // The folder is static, so a file made once is reused by later calls and by the second size
    // parameter. QTemporaryDir removes the folder when it is destroyed at program exit.
    static QTemporaryDir folder;
    const QString path = folder.filePath(name);
    // An existing file is returned at once without running ffmpeg.
    if (QFile::exists(path))
        return path;
    QProcess ffmpeg;
    // "-v error" keeps only errors and "-y" overwrites. The caller's input and codec arguments sit
    // between those flags and the output path.
    ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-y"} + input + QStringList{path});
    // Waits up to 60 s. A timeout or non-zero exit records a failure, but the path is still
    // returned.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        ADD_FAILURE() << "ffmpeg could not make " << name.toStdString();
    return path;
}

class SessionTest : public TViewsFixture, public ::testing::WithParamInterface<QSize> {
protected:
    void SetUp() override
    {
        // Shots are grabbed from the X screen, so any other platform plugin, such as offscreen,
        // skips the whole suite.
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs an X server (the test_views_xvfb entry)";
    }
    // What the screen shows of the window (and whatever lies over it), as the user sees it.
    void Shot(QWidget *window, const QString &state)
    {
        Settle();
        // The extra 250 ms after Settle gives timer-driven painting a chance to run before the
        // grab.
        QTest::qWait(250);
        const QRect frame = window->frameGeometry();
        // Grabbing window 0 over the frame rectangle copies the screen itself, so menus and
        // windows lying over the main window appear in the image.
        const QImage image = window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
        QDir().mkpath(TUNELARK_VIEWS_ARTEFACTS);
        const QString size = QStringLiteral("%1x%2").arg(GetParam().width()).arg(GetParam().height());
        EXPECT_TRUE(image.save(QStringLiteral(TUNELARK_VIEWS_ARTEFACTS "/session-%1-%2.png").arg(state, size)));
    }
    void Settle()
    {
        TPictureJob::WaitIdle(20000);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Asserts that the widget exists and is visible, so a hidden or missing button fails with its
    // object name instead of clicking nothing. A null point means the widget's centre.
    static void Click(QWidget *widget, QPoint at = {})
    {
        ASSERT_TRUE(widget);
        ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
    }
    // Returns the first widget of type TWidget under root whose Item() is the given model object,
    // or null. This clicks the tile or row that shows a known album, artist or track.
    template <typename TWidget, typename TItem>
    static TWidget *WidgetOf(QWidget *root, const TItem *item)
    {
        for (TWidget *widget : root->findChildren<TWidget *>())
            if (widget->Item() == item)
                return widget;
        return nullptr;
    }
    // A library of a few artists with pictures, one album of Кино playable from files (a song, a video,
    // another song), news and a concert, a chart, two saved radios, videos found on YouTube.
    int MakeLibrary()
    {
        // Two 120-second sine tones at 440 and 550 Hz, and a 60-second 480×270 test picture at 10
        // fps with an 8 kHz tone. -shortest ends the video with its shorter input.
        const QString song = Media("song.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:duration=120", "-c:a", "libmp3lame", "-b:a", "64k"});
        const QString song2 = Media("song2.mp3", {"-f", "lavfi", "-i", "sine=frequency=550:duration=120", "-c:a", "libmp3lame", "-b:a", "64k"});
        const QString video = Media("video.mkv", {"-f", "lavfi", "-i", "testsrc2=s=480x270:d=60:r=10", "-f", "lavfi", "-i",
                                                  "sine=frequency=330:duration=60:sample_rate=8000", "-c:v", "mpeg4", "-c:a",
                                                  "libvorbis", "-shortest"});
        const int band = AddArtist(QStringLiteral("Кино"), BandMBID);
        WriteArtistPicture(band);
        const QStringList others = {"Аквариум", "Мумий Тролль", "Сплин", "ДДТ", "Radiohead", "Portishead", "Zemfira", "Björk"};
        for (int i = 0; i < others.size(); ++i)
            WriteArtistPicture(AddArtist(others[i], QStringLiteral("m-%1").arg(i)));
        // The album that gets the playable release. Four more albums follow with group ids g-2 to
        // g-5 and years 1982 to 1985.
        const int album = AddAlbum(band, QStringLiteral("Группа крови"), QStringLiteral("1988"), 1, QStringLiteral("g-1"));
        WriteAlbumPicture(album);
        for (int i = 0; i < 4; ++i)
            WriteAlbumPicture(AddAlbum(band, QStringLiteral("Альбом %1").arg(i + 1), QString::number(1982 + i), 1, QStringLiteral("g-%1").arg(i + 2)));
        const int release = AddRelease(album, QStringLiteral("Группа крови"), QStringLiteral("1988-01-05"));
        Exec(QStringLiteral("UPDATE Album SET id_album_release_active=%1 WHERE id=%2").arg(release).arg(album));
        const QStringList titles = {"Группа крови", "Закрой за мной дверь", "Война"};
        // Track i plays file i, so the video is the second track, which the full-screen step later
        // plays.
        const QStringList files = {song, video, song2};
        for (int i = 0; i < titles.size(); ++i) {
            const int track = AddTrack(release, i + 1, titles[i], 120, QStringLiteral("r-%1").arg(i));
            Exec(QStringLiteral("INSERT INTO TrackSources (id_track, source_name, id_source_from, stream) VALUES (%1, 'Кино - %2', 7, '%3')")
                     .arg(track)
                     .arg(titles[i], files[i]));
        }
        Exec(QStringLiteral("INSERT INTO Bio (id_artist, bio, lang) VALUES (%1, 'Советская рок-группа, образованная в 1981 году в "
                            "Ленинграде.', 'eng')").arg(band));
        Exec(QStringLiteral("UPDATE Album SET sync_date='2026-01-10'"));
        Exec(QStringLiteral("INSERT INTO Concert (id_artist, title, location, date, region_lat, region_lng, ticket_url, sync_date) "
                            "VALUES (%1, 'Кино в Лужниках', 'Москва', '2026-06-24T20:00:00', 55.75, 37.62, '', '2026-01-01')").arg(band));
        Exec(QStringLiteral("INSERT INTO Radio (id_type, name, stream) VALUES (1, 'Кино', NULL), (1, 'Сплин', NULL)"));
        LastFM("artist.getsimilar", "lastfm/artist.getSimilar.json");
        YouTubeSearch();
        QByteArray feed = "<?xml version=\"1.0\"?><rss><channel>";
        // Twenty chart items, each ranked i this week and i + 1 last week.
        for (int i = 1; i <= 20; ++i)
            feed += QStringLiteral("<item><chart_item_title>Album %1</chart_item_title><artist>Artist %1</artist><rank_this_week>%1"
                                   "</rank_this_week><rank_last_week>%2</rank_last_week></item>").arg(i).arg(i + 1).toUtf8();
        feed += "</channel></rss>";
        Fake.Route("GET", "/rss/charts/billboard-200", TFakeReply::Text(feed, 200, "application/rss+xml"));
        return band;
    }
};

TEST_P(SessionTest, SectionsCardHistoryMenuSettingsPlayingAndFullScreen)
{
    const int band = MakeLibrary();
    TSyncContext context = Context();
    context.Charts = nullptr;
    TPopularCharts charts(context);
    TfMain window(*DB);
    TRadioConfig radio;
    // Points the radio at the ffinfo tool built beside the test programs.
    radio.FFInfoTool = QStringLiteral(TUNELARK_TEST_PROGRAM_DIR "/ffinfo");
    window.CreateRadio(radio);
    window.Popular()->SetCharts(&charts);
    window.RunStartupBlock();
    // Clears the minimum size so resize can reach the 970×700 parameter even if the window's own
    // minimum is larger.
    window.setMinimumSize(0, 0);
    window.resize(GetParam());
    window.move(0, 0);
    window.ShowAsStored();
    // Waits until the window is on screen before any click or grab.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    // Loads the album chart by hand so the Popular shot has content.
    charts.Load(TChartKind::Albums, true);
    window.ChartLoaded(TChartKind::Albums);
    TNavigationBar *bar = window.NavigationBar();

    // Each section, by its button.
    const char *sections[] = {"news", "my-artists", "radio", "popular"};
    // Section i is button i and sections[i] names its shot: 0 news, 1 my-artists, 2 radio, 3
    // popular.
    for (int section : {0, 1, 2, 3}) {
        Click(bar->SectionButton(section));
        ASSERT_EQ(window.Navigation().Section(), section);
        Shot(&window, sections[section]);
    }

    // "Мои артисты": a click on Кино's tile opens its card.
    Click(bar->SectionButton(TMainNavigation::sMyArtists));
    TArtistTilesView *tiles = window.findChild<TArtistTilesView *>();
    int index = -1;
    // Finds Кино's position in the listed items. TileRect takes the same index.
    for (int i = 0; i < window.Artists().Items().size(); ++i)
        if (window.Artists().Items()[i].Id == band)
            index = i;
    ASSERT_GE(index, 0);
    QTest::mouseClick(tiles->viewport(), Qt::LeftButton, {}, tiles->TileRect(index).center());
    ASSERT_TRUE(window.Cards()->Top());
    TArtistCardFrame *card = window.Cards()->Top();
    // The card is ready for the next steps once both similar artists and albums have arrived.
    ASSERT_TRUE(WaitFor([&] { return !card->ArtistsSimilar().isEmpty() && !card->Albums().isEmpty(); }));
    Shot(&window, "artist-card");

    // Two similar artists further, then the history under "Исполнитель", held.
    TArtistCardsView *cards = window.findChild<TArtistCardsView *>();
    // Step 0 opens Кино's first similar artist and step 1 that card's second. Each card must
    // replace the one in front, leaving three cards.
    for (int step : {0, 1}) {
        TArtistCardFrame *top = window.Cards()->Top();
        ASSERT_TRUE(WaitFor([&] { return top->ArtistsSimilar().size() > 1; }));
        cards->TopWidget()->ShowBlock(TArtistCardFrame::cbSimilar);
        Settle();
        Click(WidgetOf<TArtistTileWidget>(cards->TopWidget(), top->ArtistsSimilar()[step]));
        ASSERT_NE(window.Cards()->Top(), top);
    }
    ASSERT_EQ(window.Cards()->Cards().size(), 3);
    Shot(&window, "artist-card-third");
    QToolButton *back = bar->CardNavigation()->BackLabel();
    QStringList history;
    // Holding Back opens a history menu. The timer fires 400 ms after the hold delay, reads the
    // entries, saves a shot, triggers the last entry and closes the menu.
    QTimer::singleShot(TCardNavigation::HoldMs + 400, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // With no popup open, history stays empty and the WaitFor below fails after 10 s.
        if (!menu)
            return;
        for (QAction *action : menu->actions())
            history << action->text();
        Shot(&window, "artist-history");
        menu->actions().last()->trigger();
        menu->close();
    });
    // The press is held until the timer has filled history, and only then released.
    QTest::mousePress(back, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !history.isEmpty(); }, 10000));
    QTest::mouseRelease(back, Qt::LeftButton);
    // The two cards behind the third are listed, and the last entry leads back to Кино's card.
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history.last(), "Кино");
    EXPECT_EQ(window.Cards()->Top(), card) << "back at the first card";
    Click(bar->CardNavigation()->Home());
    EXPECT_FALSE(window.Cards()->Top());

    // The left menu, its about panel, then "Настройки".
    Click(window.MenuButton());
    TTLMenu *menu = window.LeftMenu();
    // The menu slides in and is in place once its x reaches 0.
    ASSERT_TRUE(WaitFor([&] { return menu->x() == 0; }, 5000));
    Shot(&window, "menu");
    Click(menu->EntryButton(TLeftMenuState::meAbout));
    Shot(&window, "about");
    Click(menu->AboutBackButton());
    Click(menu->EntryButton(TLeftMenuState::meSettings));
    TfSettings *settings = window.Settings();
    ASSERT_TRUE(settings);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    // Centres the settings window over the main window so the grab of the main window's frame
    // contains it.
    settings->move(window.geometry().center() - settings->rect().center());
    Shot(&window, "settings"); // the window above the main window
    settings->close();

    // A track of the album: its card, the album opened, the first track clicked.
    Click(bar->SectionButton(TMainNavigation::sMyArtists));
    QTest::mouseClick(tiles->viewport(), Qt::LeftButton, {}, tiles->TileRect(index).center());
    card = window.Cards()->Top();
    ASSERT_TRUE(WaitFor([&] { return !card->Albums().isEmpty(); }));
    TAlbumItem *album = nullptr;
    for (TAlbumItem *item : card->Albums())
        if (item->FTitle == QStringLiteral("Группа крови"))
            album = item;
    ASSERT_TRUE(album);
    Settle();
    Click(WidgetOf<TAlbumTileWidget>(cards->TopWidget(), album));
    ASSERT_TRUE(card->AlbumPlay());
    card->AlbumPlay()->FinishAnimation();
    Settle();
    ASSERT_EQ(card->AlbumPlay()->Tracks().size(), 3);
    Click(WidgetOf<TTrackRow>(cards->TopWidget(), card->AlbumPlay()->Tracks()[0]));
    TPlayerFrame *player = window.Player();
    // Real playback of the first file: waits up to 20 s for the play status and at least one
    // second of position.
    ASSERT_TRUE(WaitFor([&] { return player->CurrentTrackStatus() == tsPlay && player->TrackPosition() >= 1; }, 20000));
    EXPECT_EQ(window.PlayerHost()->Control()->TitleText(), "Кино - Группа крови");
    Shot(&window, "playing");

    // The panel with the queue; the video of the second row; full screen and back by Escape.
    Click(window.PlayerHost()->Control()->PlaylistOpen());
    TPlayerPanel *panel = window.PlayerPanel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->ArtistButton()->IconName(), "artist_on") << "the playing artist's card is in front";
    Shot(&window, "player-panel");
    // Row 1 of the queue is the video.
    Click(WidgetOf<TTrackRow>(panel, player->Track(1)));
    ASSERT_TRUE(WaitFor([&] { return player->PlayingTrackIndex() == 1 && player->CurrentTrackStatus() == tsPlay; }, 20000));
    // The video button is clicked only when video is not already shown, since clicking it again
    // could hide it.
    if (!player->ShowVideo())
        Click(panel->VideoButton());
    Click(panel->FullScreenButton());
    TfFullScreen *full = window.PlayerHost()->FullScreen();
    ASSERT_TRUE(full);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(full));
    // Puts the cursor on the full-screen window and runs its timer step at once before the shot.
    QCursor::setPos(full->mapToGlobal(QPoint(300, 300)));
    full->TimerTick();
    QTest::qWait(1000);
    Shot(full, "fullscreen");
    ASSERT_TRUE(QTest::qWaitForWindowActive(full));
    // Escape leaves full screen. The main window must be exposed again with the panel still
    // visible.
    QTest::keyClick(full, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(panel->isVisible());
    Shot(&window, "back-from-fullscreen");
    player->Stop();
}

INSTANTIATE_TEST_SUITE_P(Sizes, SessionTest, ::testing::Values(QSize(970, 700), QSize(1920, 1080)),
                         [](const auto &info) { return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height()); });

} // namespace
