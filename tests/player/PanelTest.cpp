/*
 * Tests of the player panel and the add-source dialog, each built over the player and database of
 * the TPlayerTest fixture. The panel follows the player without being told: its rows and its
 * "playing now" text change as entries are loaded, played and removed. Its retry message box
 * passes the clicked button back to the player. Playback runs on its own, so each test waits with
 * WaitStatus or WaitUntil before it checks. TInteractiveScope clears TUNELARK_NONINTERACTIVE for
 * one test, because the panel shows its dialogs only while that variable is unset.
 */
#include "PlayerTestSupport.h"

#include "views/player/AddSourceDialog.h"
#include "views/player/PlayerPanel.h"
#include "views/player/TrackRow.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

// The dialogs of the panel are shown only when someone can answer them.
class TInteractiveScope {
public:
    // The old value is read before the variable is unset, so the destructor can put back whatever
    // the surrounding environment had.
    TInteractiveScope() : FPrevious(qgetenv("TUNELARK_NONINTERACTIVE")) { qunsetenv("TUNELARK_NONINTERACTIVE"); }
    ~TInteractiveScope() { qputenv("TUNELARK_NONINTERACTIVE", FPrevious); }

private:
    QByteArray FPrevious;
};

// Before anything loads, the text is the program name. Once the first entry plays, the text
// becomes "title | artist". Removing an entry through the player alone also drops its row from the
// panel.
TEST_F(TPlayerTest, ThePanelShowsTheQueueAndThePlayersTexts)
{
    TPlayerPanel panel(Player.get());
    panel.show();
    EXPECT_EQ(panel.PlayingNowText(), "Tunelark");
    Load({FileRow(TestMedia().Cyrillic), FileRow(TestMedia().LongWav)}, 0);
    EXPECT_EQ(panel.RowCount(), 2);
    ASSERT_TRUE(WaitStatus(tsPlay));
    EXPECT_EQ(panel.PlayingNowText(), CyrillicTitle + " | " + CyrillicArtist);
    Player->RemoveTrack(Player->Track(1));
    EXPECT_EQ(panel.RowCount(), 1);
}

// The scope has to exist before the panel is built, or the panel shows no dialog. The first entry
// points at a file that does not exist, so loading at index 0 fails and raises the question at
// once.
TEST_F(TPlayerTest, TheFailureDialogPressesThePlayersButtons)
{
    TInteractiveScope interactive;
    TPlayerPanel panel(Player.get());
    panel.show();
    Load({FileRow("/no/such/file.wav"), FileRow(TestMedia().Wav)}, 0);
    QMessageBox *box = panel.TrackRetryBox();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->informativeText(), "Не удается найти файл /no/such/file.wav");
    QStringList captions;
    for (QAbstractButton *button : box->buttons())
        captions << button->text();
    // The button order in the box is not fixed, so the captions are sorted before they are
    // compared.
    captions.sort();
    EXPECT_EQ(captions, QStringList({"Остановить", "Повтор", "Следующий трек"}));
    for (QAbstractButton *button : box->buttons())
        if (button->text() == "Следующий трек")
            button->click();
    // Pressing the next-track button closes the player's question. The player then moves on to the
    // second entry, which is a real file.
    EXPECT_FALSE(Player->TrackRetry());
    ASSERT_TRUE(WaitUntil([&] { return Player->PlayingTrackIndex() == 1 && Player->CurrentTrackStatus() == tsPlay; }, 5000));
    // Once the question is closed, the box may be gone or only hidden, so either one passes.
    EXPECT_TRUE(!panel.TrackRetryBox() || !panel.TrackRetryBox()->isVisible());
}

// In URL mode the action stays hidden for empty or blank text. A URL the dialog cannot turn into a
// known source type shows the action, but Confirm refuses it and sets an error text. A local Ogg
// path is accepted as the stream.
TEST_F(TPlayerTest, TheAddSourceDialogOffersItsActionOnlyForAValidChoice)
{
    TfAddSource dialog(Db, 1);
    dialog.SetMode(TfAddSource::amUrl);
    EXPECT_FALSE(dialog.ActionVisible());
    dialog.UrlEdit()->setText("   ");
    EXPECT_FALSE(dialog.ActionVisible());
    dialog.UrlEdit()->setText("https://vimeo.com/1");
    EXPECT_TRUE(dialog.ActionVisible());
    EXPECT_FALSE(dialog.Confirm());
    EXPECT_EQ(dialog.ErrorText(), "Source type incorrect");
    dialog.UrlEdit()->setText(TestMedia().Ogg);
    ASSERT_TRUE(dialog.Confirm());
    EXPECT_EQ(dialog.Source().Stream, TestMedia().Ogg);

    // The database holds no tracks, so the suitable list shows a single placeholder item and the
    // action stays hidden.
    dialog.SetMode(TfAddSource::amSuitable);
    ASSERT_EQ(dialog.SuitableList()->count(), 1);
    EXPECT_EQ(dialog.SuitableList()->item(0)->text(), "Нет треков");
    EXPECT_FALSE(dialog.ActionVisible());

    // In file mode a chosen file gives a source of type stFile, named by its file name only.
    dialog.SetMode(TfAddSource::amFile);
    dialog.SelectFile(TestMedia().Mp3);
    EXPECT_TRUE(dialog.ActionVisible());
    ASSERT_TRUE(dialog.Confirm());
    EXPECT_EQ(dialog.Source().SourceType, stFile);
    EXPECT_EQ(dialog.Source().SourceName, "tone.mp3");
}

} // namespace

namespace {

// Clicking a row may rebuild the very rows under the click: the playlist view gives way to the queue.
TEST_F(TPlayerTest, ClickingAPlaylistRowLoadsItAndShowsTheQueue)
{
    Player->Playlists().Load();
    const int id = Player->Playlists().Create("Mix");
    for (const QString &path : {TestMedia().Wav, TestMedia().Mp3})
        FileRow(path)->AddInPlaylist(id);
    TPlayerPanel panel(Player.get());
    panel.resize(400, 600);
    panel.show();
    panel.ShowPlaylist(id);
    QList<TTrackRow *> rows = panel.findChildren<TTrackRow *>();
    ASSERT_EQ(rows.size(), 2);
    QTest::mouseClick(rows[1], Qt::LeftButton);
    EXPECT_EQ(panel.ShownPlaylist(), 0);
    EXPECT_EQ(Player->Count(), 2);
    ASSERT_TRUE(WaitStatus(tsPlay));
    EXPECT_EQ(Playing(), TestMedia().Mp3);

    // A queue row clicked plays its entry.
    WaitUntil([] { return false; }, 50);
    rows = panel.findChildren<TTrackRow *>();
    ASSERT_EQ(rows.size(), 2);
    QTest::mouseClick(rows[0], Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Player->PlayingTrackIndex() == 0 && Player->CurrentTrackStatus() == tsPlay; }, 5000));
}

} // namespace
