/*
 * Tests for the local-files source on top of the sync fixture. They cover the synchronisation
 * panel driven by a source state, the browser that lists folders and pattern-matched files, and
 * the stored folder list that refuses edits while the state is claimed. Each test gets a fresh
 * state and an empty temporary directory for its files.
 */
#include "sync/SyncTestSupport.h"

#include "views/sources/LocalFiles.h"
#include "sync/LocalFilesBrowser.h"
#include "sync/LocalFilesFolders.h"
#include "sync/SourceSynchState.h"
#include "views/sources/SourcesSynch.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

namespace {

class WidgetsTest : public TSyncFixture {
protected:
    // The state reads and writes the setting key "LocalFilesSynch" with a default of false. The
    // panel test checks that the checkbox writes that same key.
    WidgetsTest() : State(*DB, "LocalFilesSynch", "LocalFiles synchronization audios", false) {}
    // Creates an empty file at a path relative to the temporary directory, making its parent
    // folders first so nested paths such as b/x work.
    void Touch(const QString &relative)
    {
        QDir().mkpath(QFileInfo(Files.filePath(relative)).absolutePath());
        QFile file(Files.filePath(relative));
        file.open(QIODevice::WriteOnly);
    }

    TSourceSynchState State;
    QTemporaryDir Files;
};

} // namespace

TEST_F(WidgetsTest, ThePanelShowsTheStateAndForwardsItsClicks)
{
    TSourcesSynch panel(State);
    auto *synch = panel.findChild<QCheckBox *>("Synch");
    auto *status = panel.findChild<QLabel *>("Status");
    auto *start = panel.findChild<QPushButton *>("StartNow");
    auto *stop = panel.findChild<QPushButton *>("StopButton");
    ASSERT_TRUE(synch && status && start && stop);
    EXPECT_EQ(status->text(), "Следующая синхронизация: Никогда");

    synch->click();
    EXPECT_TRUE(DB->GetSettingBool("LocalFilesSynch", false));
    EXPECT_EQ(status->text(), "Следующая синхронизация: Сегодня в течении часа");

    QSignalSpy started(&State, &TSourceSynchState::StartRequested);
    start->click();
    EXPECT_EQ(started.count(), 1);

    // Beginning a run swaps the start button for the stop button. A stop click records the request
    // and disables the stop button, and ending the run swaps the buttons back.
    State.SynchBegin();
    EXPECT_TRUE(start->isHidden());
    EXPECT_FALSE(stop->isHidden());
    stop->click();
    EXPECT_TRUE(State.StopRequested());
    EXPECT_FALSE(stop->isEnabled());
    State.SynchEnd();
    EXPECT_FALSE(start->isHidden());
    EXPECT_TRUE(stop->isHidden());
}

TEST_F(WidgetsTest, TheBrowserListsFoldersThenMatchingFiles)
{
    Touch("b/x");
    Touch("A/x");
    Touch("song.MP3");
    Touch("clip.avi");
    Touch("notes.txt");
    QDir().mkpath(Files.filePath("empty"));
    TLocalFilesBrowser files(false, "*.mp3;*.avi");
    ASSERT_TRUE(files.SetPath(Files.path()));
    // Folders come first and include the empty one. Files are matched against the pattern without
    // regard to case, so song.MP3 is kept and notes.txt is dropped.
    EXPECT_EQ(files.Folders(), (QStringList{"A", "b", "empty"}));
    EXPECT_EQ(files.Files(), (QStringList{"clip.avi", "song.MP3"}));
    EXPECT_EQ(files.Label(), "");
    EXPECT_EQ(TLocalFilesBrowser::LastFolder(), Files.path());

    // Index 2 is "empty" in the folder list checked above, so opening it shows the no-files label.
    ASSERT_TRUE(files.Open(2));
    EXPECT_EQ(files.Label(), "Нет аудио\\видео файлов");
    files.Up();
    EXPECT_EQ(files.Path(), Files.path());

    TLocalFilesBrowser folders(true);
    ASSERT_TRUE(folders.SetPath(Files.filePath("empty")));
    EXPECT_EQ(folders.Label(), "Нет папок");
    // A missing folder fails and sets an error label but keeps the previous path.
    EXPECT_FALSE(folders.SetPath(Files.filePath("missing")));
    EXPECT_TRUE(folders.Label().startsWith("Ошибка при открытия папки: "));
    EXPECT_EQ(folders.Path(), Files.filePath("empty"));

    // A new frame starts where the last one was.
    TLocalFiles frame(true);
    EXPECT_EQ(frame.Path(), Files.filePath("empty"));
}

TEST_F(WidgetsTest, TheFolderListIsStoredAtOnceAndLockedWhileTheSourceRuns)
{
    TLocalFilesFolders folders(*DB, State);
    EXPECT_TRUE(folders.Add("/music/My Songs"));
    EXPECT_TRUE(folders.Add("/music/rock"));
    // A path differing only in case is refused, and the stored value quotes the entry that
    // contains a space.
    EXPECT_FALSE(folders.Add("/MUSIC/Rock"));
    EXPECT_EQ(DB->GetSettingStr("LocalFilesFolders"), "\"/music/My Songs\",/music/rock");

    // While the state is claimed, every edit is refused with a message. After the release, Replace
    // and Remove succeed.
    ASSERT_TRUE(State.TryClaim());
    QString message;
    EXPECT_FALSE(folders.CanChange(&message));
    EXPECT_EQ(message, "Для продолжения необходимо остановить синхронизацию");
    EXPECT_FALSE(folders.Remove(0));
    EXPECT_FALSE(folders.Add("/other"));
    State.ReleaseClaim();

    EXPECT_TRUE(folders.Replace(1, "/music/jazz"));
    EXPECT_TRUE(folders.Remove(0));
    TLocalFilesFolders reloaded(*DB, State);
    reloaded.Load();
    EXPECT_EQ(reloaded.Folders(), QStringList{"/music/jazz"});
}
