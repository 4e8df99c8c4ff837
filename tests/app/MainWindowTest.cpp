// The main window's header, navigation bar, left menu, settings window and the rules that close what
// lies over the content, on the real window (offscreen) with a library and the loopback fake.
#include "ViewsTestSupport.h"

#include "app/LeftMenu.h"
#include "app/MainWindow.h"
#include "app/NavigationBar.h"
#include "app/SettingsLogic.h"
#include "app/SettingsWindow.h"
#include "services/LastFM.h"
#include "storage/ServiceKeysStore.h"
#include "support/ServiceKeys.h"
#include "views/common/ConcertItem.h"
#include "player/TrackItem.h"
#include "radio/RadioConfig.h"
#include "storage/SettingsKeys.h"
#include "system/FileAssociations.h"
#include "views/library/ArtistCards.h"
#include "views/library/ArtistCardsView.h"
#include "views/common/DimOverlay.h"
#include "views/common/IconButton.h"
#include "views/player/PlayerControl.h"
#include "views/player/PlayerHost.h"
#include "views/player/PlayerPanel.h"
#include "views/player/PlayerViewState.h"
#include "views/radio/RadioView.h"
#include "views/radio/RadiosAddWindow.h"
#include "views/discover/SearchPanel.h"
#include "views/sources/SourcesWindow.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QtTest/QTest>

namespace {

// The MBID given to the artist "Кино" in the tests that open its card; the cards and the player's
// artist button compare artists by it.
const QString BandMBID = QStringLiteral("69b39eab-6577-46a4-a9f5-817839092033");

// The next message box, read and answered with a button as a user would (the non-interactive switch,
// which answers with the default button unseen, is off meanwhile).
class TMessageBoxAnswer {
public:
    // The environment switch is read before it is unset, so the destructor can put it back exactly
    // as it found it.
    explicit TMessageBoxAnswer(QMessageBox::StandardButton answer) : FWasSet(IsNonInteractiveSet())
    {
        // While the switch is unset, a message box waits for a real click, which the poll below
        // supplies.
        qunsetenv("TUNELARK_NONINTERACTIVE");
        FPoll.setInterval(20);
        // QMessageBox::exec runs its own event loop, so this timer still fires while the click
        // that raised the box is blocked inside it; every 20 ms it looks for a modal message box.
        QObject::connect(&FPoll, &QTimer::timeout, [this, answer] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Stopped at the first box, so one instance answers one box; a later box needs another
            // TMessageBoxAnswer made after this one is gone.
            FPoll.stop();
            Caption = box->windowTitle();
            Text = box->text();
            // Records which button Enter would choose, so tests can check the question's default
            // answer.
            Default = box->standardButton(box->defaultButton());
            box->button(answer)->click();
        });
        FPoll.start();
    }
    ~TMessageBoxAnswer()
    {
        // Restored only when it was "1" at construction; otherwise it stays unset.
        if (FWasSet)
            qputenv("TUNELARK_NONINTERACTIVE", "1");
    }
    QString Caption, Text;
    QMessageBox::StandardButton Default = QMessageBox::NoButton;

private:
    static bool IsNonInteractiveSet() { return qEnvironmentVariable("TUNELARK_NONINTERACTIVE") == "1"; }
    bool FWasSet;
    QTimer FPoll;
};

class MainWindowTest : public TViewsFixture {
protected:
    MainWindowTest()
    {
        // The real main window on the fixture's database, shown and active, so focus, keyboard
        // shortcuts and Escape reach it as they would for a user.
        Window = std::make_unique<TfMain>(*DB);
        Window->FillArtistList();
        Window->show();
        Window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    }
    ~MainWindowTest() override
    {
        // Playback is stopped before the window is destroyed at the next line.
        Window->Player()->Stop();
        Window.reset();
    }
    TNavigationBar *Bar() const { return Window->NavigationBar(); }
    TPlayerViewState *PlayerState() const { return Window->PlayerHost()->State(); }
    QWidget *CurrentLayer() const { return Window->CurrentSection(); }
    TTLMenu *OpenMenu()
    {
        // The menu only exists after the first click; FinishSlide ends its animation at once so
        // geometry and state checks see the final position.
        QTest::mouseClick(Window->MenuButton(), Qt::LeftButton);
        TTLMenu *menu = Window->LeftMenu();
        if (menu)
            menu->FinishSlide();
        return menu;
    }
    // The entry at its place in the menu, clicked as a user would.
    void ClickEntry(TTLMenu *menu, TLeftMenuState::TEntry entry)
    {
        QAbstractButton *button = menu->EntryButton(entry);
        // Clicking the button's centre, rather than calling click(), goes through the same mouse
        // path as a user.
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    std::unique_ptr<TfMain> Window;
};

TEST_F(MainWindowTest, TheHeaderHoldsMenuSearchAndThePlayersControl)
{
    // Two widths show the header's layout holds: at 970 wide the player's control starts at x 100
    // and is 870 wide, at 1920 it is 1820 wide, with the menu and search buttons fixed 50 by 50
    // squares at the left.
    for (const QSize size : {QSize(970, 700), QSize(1920, 1080)}) {
        Window->resize(size);
        QCoreApplication::processEvents();
        const QWidget *header = Window->PlayerHost()->Header();
        EXPECT_EQ(header->geometry(), QRect(0, 0, size.width(), 50));
        EXPECT_EQ(Window->MenuButton()->geometry(), QRect(0, 0, 50, 50));
        EXPECT_EQ(Window->SearchButton()->geometry(), QRect(50, 0, 50, 50));
        EXPECT_EQ(Window->PlayerHost()->Control()->geometry(), QRect(100, 0, size.width() - 100, 50));
        EXPECT_EQ(Window->MenuButton()->toolTip(), "Меню");
        EXPECT_EQ(Window->SearchButton()->toolTip(), "Поиск");
        // The switch keeps the middle of the bar under the header.
        EXPECT_EQ(Bar()->geometry(), QRect(0, 50, size.width(), TNavigationBar::BarHeight));
        const QRect switchRect = Bar()->SectionSwitch()->geometry();
        // Centred within one pixel: at 1920 wide the switch's centre must lie between x 959 and
        // 961.
        EXPECT_LE(std::abs(switchRect.center().x() - size.width() / 2), 1) << size.width();
    }
}

TEST_F(MainWindowTest, SectionsCardsAndTheBarsIcons)
{
    const int id = AddArtist(QStringLiteral("Кино"), BandMBID);
    Window->FillArtistList();
    const QStringList captions = TMainNavigation::SectionCaptions();
    // Section 0 comes last so each section is entered from another one; the sources icon belongs
    // only to section 1 and the add-station icon only to section 2.
    for (int section : {1, 2, 3, 0}) {
        QTest::mouseClick(Bar()->SectionButton(section), Qt::LeftButton);
        EXPECT_EQ(Window->Navigation().Section(), section);
        EXPECT_EQ(CurrentLayer()->objectName(), captions[section]);
        EXPECT_TRUE(Bar()->SectionButton(section)->isChecked());
        EXPECT_EQ(Bar()->SourcesIcon()->isVisible(), section == 1) << section;
        EXPECT_EQ(Bar()->AddRadioIcon()->isVisible(), section == 2) << section;
    }
    // "Мои артисты" gives the keyboard to its tiles.
    QTest::mouseClick(Bar()->SectionButton(1), Qt::LeftButton);
    EXPECT_TRUE(QApplication::focusWidget() && CurrentLayer()->isAncestorOf(QApplication::focusWidget()));

    // A card: the switch and the section's icon give way to home, the caption and the subscribe icon.
    Window->ArtistOpen(TArtistRef{id, BandMBID, QStringLiteral("Кино"), false});
    TCardNavigation *card = Bar()->CardNavigation();
    EXPECT_FALSE(Bar()->SectionSwitch()->isVisible());
    EXPECT_FALSE(Bar()->SourcesIcon()->isVisible());
    EXPECT_TRUE(card->Home()->isVisible());
    // The caption is the artist's name in upper case.
    EXPECT_EQ(card->Caption()->text(), "КИНО");
    EXPECT_LE(std::abs(card->Caption()->geometry().center().x() - Bar()->width() / 2), 1);
    EXPECT_TRUE(card->UnsubscribeButton()->isVisible());
    QTest::mouseClick(card->Home(), Qt::LeftButton);
    // Home empties the card stack, so no card is on top and the section's own bar returns.
    EXPECT_FALSE(Window->Cards()->Top());
    EXPECT_TRUE(Bar()->SectionSwitch()->isVisible());
    EXPECT_TRUE(Bar()->SourcesIcon()->isVisible()) << "the section's icon is back";
}

TEST_F(MainWindowTest, TheArtistButtonLightsForTheCardInFront)
{
    const int id = AddArtist(QStringLiteral("Кино"), BandMBID);
    const int other = AddArtist(QStringLiteral("Аквариум"), QStringLiteral("m-other"));
    // A playlist row for Кино by MBID; its only source is a file named missing.mp3 in the data
    // folder, and the test needs it only as the current track.
    auto *row = new TTrackItem(Window->Player(), Window.get());
    row->SetOrigTitle(QStringLiteral("Группа крови"));
    row->SetOrigArtist(QStringLiteral("Кино"));
    row->ArtistMBID = BandMBID;
    row->Sources().Add(QStringLiteral("x"), stFile, QString(), DataFolder() + QStringLiteral("missing.mp3"));
    row->Sources().SetItemIndex(0);
    Window->Player()->SendPlaylistTrack(QList<TTrackItem *>{row});
    Window->Player()->TrackPlay(Window->Player()->Track(0));
    TIconButton *artist = Window->PlayerPanel()->ArtistButton();
    // With no card open, nothing matches the playing track's artist.
    EXPECT_EQ(artist->IconName(), "artist_off");

    // The entry knows only the MBID, the card also the id.
    Window->ArtistOpen(TArtistRef{id, BandMBID, QStringLiteral("Кино"), false});
    EXPECT_EQ(artist->IconName(), "artist_on");
    Window->ArtistOpen(TArtistRef{other, QStringLiteral("m-other"), QStringLiteral("Аквариум"), false});
    EXPECT_EQ(artist->IconName(), "artist_off") << "another artist's card in front";
    // Back removes Аквариум's card, so Кино's card is in front again and the icon lights.
    Window->Cards()->Back();
    EXPECT_EQ(artist->IconName(), "artist_on");
    // Lit, a click opens nothing more.
    artist->click();
    // Still one card: the lit button does not push a second copy of the card already in front.
    EXPECT_EQ(Window->Cards()->Cards().size(), 1);
    Window->Cards()->Home();
    EXPECT_EQ(artist->IconName(), "artist_off");
}

TEST_F(MainWindowTest, TheLeftMenuSlidesInOverTheDimmedWindowAndEveryEntryDoesItsWork)
{
    QWidget remote;
    QWidget updates;
    Window->SetRemoteControl(&remote);
    Window->SetUpdateWindow(&updates);
    // The left menu is made lazily, on the first click of the menu button.
    EXPECT_FALSE(Window->LeftMenu()) << "made on first use";
    PlayerState()->SetPanelOpen(true);

    QTest::mouseClick(Window->MenuButton(), Qt::LeftButton);
    TTLMenu *menu = Window->LeftMenu();
    ASSERT_TRUE(menu);
    EXPECT_FALSE(PlayerState()->PanelOpen()) << "the player's panel closes";
    // Starts fully off-screen to the left and moves to x 0 without further input; the wait allows
    // up to five seconds.
    EXPECT_EQ(menu->x(), -TTLMenu::MenuWidth);
    ASSERT_TRUE(WaitFor([&] { return menu->x() == 0; }, 5000)) << "slides in by itself";
    EXPECT_EQ(menu->geometry(), QRect(0, 0, 250, Window->centralWidget()->height()));
    EXPECT_TRUE(menu->Dim()->isVisible());
    EXPECT_EQ(menu->Dim()->geometry(), Window->centralWidget()->rect());

    // "О программе" keeps the menu and shows the about panel.
    ClickEntry(menu, TLeftMenuState::meAbout);
    EXPECT_TRUE(menu->AboutPage()->isVisible());
    EXPECT_TRUE(menu->VersionLabel()->text().startsWith("Версия: "));
    EXPECT_TRUE(menu->SiteLink()->openExternalLinks());
    EXPECT_TRUE(menu->EmailField()->isReadOnly());
    QTest::mouseClick(menu->AboutBackButton(), Qt::LeftButton);
    EXPECT_FALSE(menu->AboutPage()->isVisible());

    // The others close the menu, then show their window.
    struct Entry {
        TLeftMenuState::TEntry Entry;
        std::function<QWidget *()> Shown;
    };
    // The remote control and update windows are plain widgets handed to the main window; the
    // settings window is made by the main window itself when asked.
    const Entry entries[] = {
        {TLeftMenuState::meRemoteControl, [&] { return &remote; }},
        {TLeftMenuState::meUpdates, [&] { return &updates; }},
        {TLeftMenuState::meSettings, [&]() -> QWidget * { return Window->Settings(); }},
    };
    for (const Entry &e : entries) {
        menu = OpenMenu();
        ClickEntry(menu, e.Entry);
        SCOPED_TRACE(TLeftMenuState::Caption(e.Entry).toStdString());
        // The menu's state closes at once; the slide-out still runs, and FinishSlide ends it so
        // the menu is hidden.
        EXPECT_FALSE(Window->MenuState()->Open());
        EXPECT_FALSE(menu->Dim()->isVisible());
        ASSERT_TRUE(e.Shown());
        EXPECT_TRUE(e.Shown()->isVisible());
        menu->FinishSlide();
        EXPECT_TRUE(menu->isHidden());
        // Hidden again so the next entry's visibility check is not met by the window the previous
        // entry showed.
        e.Shown()->hide();
    }
    EXPECT_EQ(Window->Settings()->windowTitle(), "Настройки");

    // A press on the dimmed window closes it; the about panel is gone the next time.
    menu = OpenMenu();
    ClickEntry(menu, TLeftMenuState::meAbout);
    // The point (600, 300) lies on the dimmed window beyond the menu's 250-pixel width.
    QTest::mousePress(menu->Dim(), Qt::LeftButton, {}, QPoint(600, 300));
    EXPECT_FALSE(Window->MenuState()->Open());
    menu = OpenMenu();
    // The about panel shown before the dim was pressed is not restored when the menu opens again.
    EXPECT_FALSE(menu->AboutPage()->isVisible());
    QTest::mouseClick(menu->CloseButton(), Qt::LeftButton);
    EXPECT_FALSE(Window->MenuState()->Open());
}

TEST_F(MainWindowTest, SourcesAndStationWindowsOpenFromTheBarAndTheMenu)
{
    // CreateSync makes the sources window, which stays hidden until asked for; CreateRadio makes
    // the radio view whose add-station window is checked below.
    Window->CreateSync();
    Window->CreateRadio(TRadioConfig());
    ASSERT_TRUE(Window->Sources());
    EXPECT_FALSE(Window->Sources()->isVisible());
    // The sources icon is shown only in "Мои артисты", so that section is chosen first; the same
    // holds for the add-station icon and the radio section.
    QTest::mouseClick(Bar()->SectionButton(TMainNavigation::sMyArtists), Qt::LeftButton);
    QTest::mouseClick(Bar()->SourcesIcon(), Qt::LeftButton);
    EXPECT_TRUE(Window->Sources()->isVisible()) << "the bar's \"Источники\"";
    Window->Sources()->hide();
    ClickEntry(OpenMenu(), TLeftMenuState::meSources);
    EXPECT_FALSE(Window->MenuState()->Open());
    EXPECT_TRUE(Window->Sources()->isVisible()) << "the left menu's \"Источники\"";
    Window->Sources()->hide();

    QTest::mouseClick(Bar()->SectionButton(TMainNavigation::sRadio), Qt::LeftButton);
    QTest::mouseClick(Bar()->AddRadioIcon(), Qt::LeftButton);
    ASSERT_TRUE(Window->RadioView()->AddWindow());
    EXPECT_TRUE(Window->RadioView()->AddWindow()->isVisible());
    Window->RadioView()->AddWindow()->close();
}

TEST_F(MainWindowTest, UnsubscribingAsksFirstAndTellsWhenLastFmLosesTheArtistToo)
{
    Window->CreateSync(); // the Last.fm account
    struct Case {
        const char *What;
        bool LastFM;
        QMessageBox::StandardButton Answer;
        QString Text;
    };
    // With Last.fm library sync on, the question gets a second line after "\r" saying Last.fm
    // loses the artist too.
    const Case cases[] = {
        {"No keeps the artist", false, QMessageBox::No, "Отписаться от Кино?"},
        {"Last.fm named, No", true, QMessageBox::No, "Отписаться от Кино?\rИсполнитель будет удален из Last.fm"},
        {"Yes", false, QMessageBox::Yes, "Отписаться от Кино?"},
        {"Yes, Last.fm too", true, QMessageBox::Yes, "Отписаться от Кино?\rИсполнитель будет удален из Last.fm"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        Fake.ClearRequests();
        // This setting decides both the question's second line and whether the removal is sent;
        // the stored session key is what the request must carry as sk.
        DB->SetSetting(QString::fromLatin1(SettingsKeys::LastFMSynchLib.Key), c.LastFM);
        DB->SetSetting(QString::fromLatin1(SettingsKeys::LastFMSessionKey.Key), QStringLiteral("session-key"));
        // Added again in every case because the end of each case deletes every artist row.
        const int id = AddArtist(QStringLiteral("Кино"), BandMBID);
        Window->FillArtistList();
        Window->ArtistOpen(TArtistRef{id, BandMBID, QStringLiteral("Кино"), false});
        TCardNavigation *card = Bar()->CardNavigation();
        ASSERT_TRUE(card->UnsubscribeButton()->isVisible());
        {
            TMessageBoxAnswer answer(c.Answer);
            QTest::mouseClick(card->UnsubscribeButton(), Qt::LeftButton);
            EXPECT_EQ(answer.Caption, "Отписка");
            EXPECT_EQ(answer.Text, c.Text);
            EXPECT_EQ(answer.Default, QMessageBox::No);
        }
        // Only Yes removes the artist, from the window's list and from the database alike.
        const bool gone = c.Answer == QMessageBox::Yes;
        EXPECT_EQ(Window->Artists().IndexOfId(id) < 0, gone);
        EXPECT_EQ(DB->GetArtistID(BandMBID) == 0, gone);
        // The card stays (it has an MBID) and offers to subscribe again.
        ASSERT_TRUE(Window->Cards()->Top());
        EXPECT_EQ(card->SubscribeButton()->isVisible(), gone);
        EXPECT_EQ(card->UnsubscribeButton()->isVisible(), !gone);
        // The card's own loading asks Last.fm too: only the removal counts here.
        const auto removals = [&] {
            QList<TFakeRequest> found;
            for (const TFakeRequest &request : Fake.Requests(QStringLiteral("/2.0/")))
                if (request.Param(QStringLiteral("method")) == u"library.removeArtist")
                    found << request;
            return found;
        };
        if (gone && c.LastFM) {
            // The removal is sent asynchronously, so the test polls the fake for up to twenty
            // seconds.
            ASSERT_TRUE(WaitFor([&] { return !removals().isEmpty(); }, 20000));
            const TFakeRequest sent = removals().first();
            EXPECT_EQ(sent.Method, "POST");
            EXPECT_EQ(QString::fromUtf8(sent.FormField(QStringLiteral("artist"))), "Кино");
            EXPECT_EQ(sent.FormField(QStringLiteral("sk")), "session-key");
        } else {
            // An absent request can only be shown after a pause; 100 ms gives a stray removal time
            // to reach the fake.
            QTest::qWait(100);
            EXPECT_TRUE(removals().isEmpty());
        }
        if (gone) {
            // Subscribing again from the same card puts the artist back in the database with a
            // non-zero id.
            QTest::mouseClick(card->SubscribeButton(), Qt::LeftButton);
            EXPECT_TRUE(card->UnsubscribeButton()->isVisible()) << "subscribed again";
            EXPECT_NE(DB->GetArtistID(BandMBID), 0);
        }
        Window->Cards()->Home();
        // Clears the artists so the next case starts from an empty library with the same MBID
        // free.
        Exec(QStringLiteral("DELETE FROM Artist"));
    }
}

TEST_F(MainWindowTest, ASessionFoundDeadWhileUnsubscribingSignsOutAndAsks)
{
    // The fake answers the removal POST with a Last.fm error 4 reply read from a fixture file.
    Fake.Fixture("POST", "/2.0/", "lastfm/error-4-bad-auth.json", {{"method", "library.removeArtist"}});
    Window->CreateSync();
    TSourceAccounts &accounts = Window->Sources()->Accounts();
    // The account's token and the stored session key hold the same value, so both the account and
    // the request see a signed-in session.
    accounts.Tokens().Set(TAccount::LastFM, {"session-key", {}, "me"});
    DB->SetSetting(QString::fromLatin1(SettingsKeys::LastFMSynchLib.Key), true);
    DB->SetSetting(QString::fromLatin1(SettingsKeys::LastFMSessionKey.Key), QStringLiteral("session-key"));
    ASSERT_TRUE(accounts.SignedIn(TSourceAccounts::pLastFM));
    const int id = AddArtist(QStringLiteral("Кино"), BandMBID);
    Window->FillArtistList();
    Window->ArtistOpen(TArtistRef{id, BandMBID, QStringLiteral("Кино"), false});
    {
        TMessageBoxAnswer answer(QMessageBox::Yes);
        QTest::mouseClick(Bar()->CardNavigation()->UnsubscribeButton(), Qt::LeftButton);
        EXPECT_EQ(answer.Caption, "Отписка");
    }
    // A second answer object, made after the first has answered the unsubscribe question, catches
    // the lost-session question that follows the failed removal.
    TMessageBoxAnswer question(QMessageBox::No);
    // Caption stays empty until a box has been answered, so a non-empty caption shows the question
    // came.
    ASSERT_TRUE(WaitFor([&] { return !question.Caption.isEmpty(); }, 20000)) << "no question about the lost session";
    EXPECT_EQ(question.Caption, "LastFM error");
    EXPECT_EQ(question.Text, "Потерина связь с аккаунтом Last.fm (код 4)\rОткрыть настройки?");
    // Error 4 signs the account out and clears the stored session key.
    EXPECT_FALSE(accounts.SignedIn(TSourceAccounts::pLastFM));
    EXPECT_EQ(DB->GetSettingStr(QString::fromLatin1(SettingsKeys::LastFMSessionKey.Key)), QString());
}

TEST_F(MainWindowTest, TheTrayIconIsShownAndBringsTheWindowBack)
{
    QSystemTrayIcon *tray = Window->Tray();
    ASSERT_TRUE(tray);
    EXPECT_TRUE(tray->isVisible());
    EXPECT_EQ(tray->toolTip(), "Tunelark");
    EXPECT_FALSE(tray->icon().isNull());
    ASSERT_TRUE(tray->contextMenu());
    Window->showMinimized();
    ASSERT_TRUE(WaitFor([&] { return Window->isMinimized(); }, 5000));
    // Emitting activated with Trigger stands for a click on the tray icon.
    emit tray->activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(Window->isMinimized());
    EXPECT_TRUE(Window->isVisible());
}

TEST_F(MainWindowTest, EscapeClosesTheTopmostPanelFirst)
{
    TTLMenu *menu = OpenMenu();
    // Ctrl+F opens the search panel and closes the menu: only one side panel is open at a time.
    QTest::keyClick(Window.get(), Qt::Key_F, Qt::ControlModifier);
    TSearchPanel *search = Window->Search();
    search->FinishSlide();
    EXPECT_TRUE(search->Open()) << "Ctrl+F";
    EXPECT_FALSE(Window->MenuState()->Open()) << "one side panel at a time";
    OpenMenu();
    EXPECT_FALSE(search->Open());
    Window->OpenSearch();
    search->FinishSlide();
    // Calling Show on the menu's state, rather than clicking, opens the menu beside the open
    // search panel, so both are open and Escape's order can be checked: menu first, then search,
    // then the player's panel.
    Window->MenuState()->Show();
    menu->FinishSlide();

    // Sent to the focused widget, where a real key press would go.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(Window->MenuState()->Open());
    EXPECT_TRUE(search->Open());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(search->Open());
    PlayerState()->SetPanelOpen(true);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(PlayerState()->PanelOpen());
}

TEST_F(MainWindowTest, TheOpenPlayerPanelDimsTheContentButTheHeader)
{
    Window->resize(1300, 800);
    QTest::mouseClick(Window->PlayerHost()->Control()->PlaylistOpen(), Qt::LeftButton);
    ASSERT_TRUE(PlayerState()->PanelOpen());
    TDimOverlay *dim = Window->PlayerHost()->Dim();
    EXPECT_TRUE(dim->isVisible());
    // The dim covers everything below the 50-pixel header, which stays usable.
    EXPECT_EQ(dim->geometry(), QRect(0, 50, 1300, Window->centralWidget()->height() - 50));
    EXPECT_EQ(Window->PlayerPanel()->width(), 470);
    // A press on the dimmed sections closes the panel and reaches nothing beneath.
    QTest::mousePress(dim, Qt::LeftButton, {}, QPoint(200, 300));
    EXPECT_FALSE(PlayerState()->PanelOpen());
    EXPECT_FALSE(dim->isVisible());
}

TEST_F(MainWindowTest, ANewSizeClosesWhatLiesOverTheContent)
{
    struct Case {
        const char *What;
        std::function<void()> Open;
        std::function<bool()> IsOpen;
    };
    const Case cases[] = {
        {"player panel", [&] { PlayerState()->SetPanelOpen(true); }, [&] { return PlayerState()->PanelOpen(); }},
        {"left menu", [&] { OpenMenu(); }, [&] { return Window->MenuState()->Open(); }},
        {"search panel", [&] { Window->OpenSearch(); }, [&] { return Window->Search()->Open(); }},
    };
    QSize size(1000, 720);
    for (const Case &c : cases) {
        c.Open();
        ASSERT_TRUE(c.IsOpen()) << c.What;
        // Each case grows the window so the resize is a real change: 1040 by 730, then 1080 by
        // 740, then 1120 by 750.
        size += QSize(40, 10);
        Window->resize(size);
        QCoreApplication::processEvents();
        EXPECT_FALSE(c.IsOpen()) << c.What;
    }
    // Opened again in the new size, the panel has its width.
    PlayerState()->SetPanelOpen(true);
    EXPECT_EQ(Window->PlayerPanel()->width(), 426) << "round(1120 x 38 / 100)";
}

TEST_F(MainWindowTest, SettingsStoreTheCheckAtOnceAndTheButtonMakesTheProgramTheDefault)
{
    // Stored as false first so the box starts unchecked whatever an earlier run left.
    DB->SetSetting(QStringLiteral("FileAssocCheck"), false);
    Window->ShowSettings();
    TfSettings *settings = Window->Settings();
    ASSERT_TRUE(settings);
    QCheckBox *check = settings->CheckDefaultBox();
    EXPECT_EQ(check->text(), "Проверять, является ли программа по умолчанию");
    EXPECT_FALSE(check->isChecked());
    // Each click is written to the database at once; the window has no confirm step.
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_TRUE(DB->GetSettingBool(QStringLiteral("FileAssocCheck")));
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_FALSE(DB->GetSettingBool(QStringLiteral("FileAssocCheck")));

    // Not the default player (this run's own desktop folders): the button carries the warning mark.
    const TFileAssociations associations(TDesktopPaths::ForUser(QCoreApplication::applicationFilePath()));
    QFile::remove(associations.Paths().MimeAppsList);
    QFile::remove(associations.DesktopFile());
    Window->ShowSettings();
    // Asking again while the window is open brings back the same window instead of making another.
    ASSERT_EQ(Window->Settings(), settings) << "one window at a time";
    settings->close();
    // Delivering the posted DeferredDelete events frees the closed window, after which the main
    // window's pointer reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(Window->Settings()) << "freed when closed";
    Window->ShowSettings();
    settings = Window->Settings();
    QPushButton *button = settings->AssociateButton();
    EXPECT_EQ(button->text(), "Сопоставить файлы");
    EXPECT_TRUE(settings->Logic()->WarningShown());
    EXPECT_FALSE(button->icon().isNull());
    QTest::mouseClick(button, Qt::LeftButton);
    // The association runs in the background; the test waits up to thirty seconds for it to
    // finish.
    ASSERT_TRUE(WaitFor([&] { return !settings->Logic()->Running(); }, 30000));
    EXPECT_TRUE(associations.Registered());
    EXPECT_TRUE(associations.IsDefault());
    EXPECT_FALSE(settings->Logic()->WarningShown());
    EXPECT_TRUE(button->icon().isNull()) << "no mark once the program is the default";
}

TEST_F(MainWindowTest, AServiceKeyPastedInTheSettingsIsStoredAndUsedAtOnceAndNeverLogged)
{
    Window->ShowSettings();
    TfSettings *settings = Window->Settings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->Pages()->tabText(1), "Ключи сервисов");
    settings->Pages()->setCurrentIndex(1);
    // An arbitrary value typed as a key and searched for in the log at the end.
    const QString secret = "c0ffee00c0ffee00c0ffee00c0ffee00";
    struct TCase {
        const char *Name;
        QString Typed;
        QString InForce;
    };
    // Pasted with a line end; then cleared: the build's key again (empty in a test build).
    const TCase cases[] = {{"lastfm-key", " " + secret + "\n", secret},
                           {"lastfm-key", "", BuildServiceKey("lastfm-key")},
                           {"bandsintown-app-id", "", "Tunelark"},
                           {"google-maps-key", "maps-key-1", "maps-key-1"}};
    for (const TCase &c : cases) {
        QLineEdit *field = settings->KeyField(c.Name);
        ASSERT_TRUE(field) << c.Name;
        field->setText(c.Typed);
        // Emitted directly, as leaving the field would, to make the settings window store the key.
        emit field->editingFinished();
        EXPECT_EQ(ServiceKey(c.Name), c.InForce) << c.Name;
        // The setting stays empty when a cleared field falls back to the build's key; otherwise
        // the key in force is stored, so " secret\n" is stored without its spaces and line end.
        EXPECT_EQ(DB->GetSettingStr(QStringLiteral("ServiceKey.") + c.Name), c.InForce == BuildServiceKey(c.Name) && c.Typed.isEmpty() ? QString() : c.InForce)
            << c.Name;
    }
    // The secret's field shows its text only while it is being edited.
    EXPECT_TRUE(settings->KeyField("lastfm-secret")->echoMode() == QLineEdit::PasswordEchoOnEdit);
    EXPECT_EQ(TLastFM().IsConfigured(), !BuildServiceKey("lastfm-key").isEmpty());
    // A later start reads them back; the log never carries a key.
    ResetServiceKeys();
    LoadServiceKeys(*DB);
    EXPECT_EQ(ServiceKey("google-maps-key"), "maps-key-1");
    EXPECT_TRUE(GoogleMapsKeyParam().endsWith("key=maps-key-1"));
    for (const QString &line : Log())
        EXPECT_FALSE(line.contains(secret) || line.contains("maps-key-1")) << line.toStdString();
    // Reset again so these keys do not reach later tests.
    ResetServiceKeys();
    settings->close();
}

} // namespace
