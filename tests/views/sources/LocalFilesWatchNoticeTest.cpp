// The local files page says once what the folder watch cannot follow.
#include "SourcesTestSupport.h"

#include "views/sources/SourcesWindow.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>

namespace {

// Fixture that builds a library sync over a temporary music folder where local-files sync is on,
// the watch may hold only two folders, and the NAS subfolder is treated as one that sends no
// events.
class LocalFilesWatchNoticeTest : public TSourcesFixture {
protected:
    LocalFilesWatchNoticeTest()
    {
        // Three subfolders against a limit of two make sure the limit is exceeded, which is what
        // brings up the limit line of the notice.
        for (const char *folder : {"Rock", "Jazz", "NAS"})
            QDir().mkpath(Music.filePath(folder));
        Db.SetSetting("LocalFilesSynch", true);
        Db.SetSetting("LocalFilesFolders", Music.path());
        // A watch limit of two folders, and one folder on a network disk.
        TLocalFilesWatchOptions watch;
        watch.Watch.MaxWatches = 2;
        // Only the NAS folder is reported as sending no events, so the second line of the notice
        // names exactly that one folder.
        watch.Watch.NoEvents = [this](const QString &folder) { return folder == Music.filePath("NAS"); };
        TSyncContext context;
        context.Ui = &Ui;
        Sync = std::make_unique<TLibrarySync>(Db, context, nullptr, watch);
        Sync->Load();
    }

    QTemporaryDir Music;
    QTemporaryDir Storage;
};

} // namespace

TEST_F(LocalFilesWatchNoticeTest, TheLineNearTheFoldersSaysWhatIsLeftToTheRuns)
{
    TfSources window(Db, *Sync, nullptr, Storage.path(), Keys());
    window.ShowPage(TSourceAccounts::pLocalFiles);
    window.resize(900, 600);
    window.show();
    auto *notice = window.findChild<QLabel *>("LocalFilesWatchNotice");
    ASSERT_TRUE(notice);
    // Before the sync thread runs nothing has been watched yet, so the notice starts hidden.
    EXPECT_FALSE(notice->isVisible());

    Sync->StartSyncThread();
    ASSERT_TRUE(WaitUntil([&] { return notice->isVisible(); }));
    // The expected text is the limit line, a newline, then the no-events line listing the NAS
    // folder, in that order.
    EXPECT_EQ(notice->text(), TLocalFilesWatch::LimitNotice() + "\n" + TLocalFilesWatch::NoEventsNotice({Music.filePath("NAS")}));
    const QString artefacts = QCoreApplication::applicationDirPath() + "/views/sources/artefacts";
    QDir().mkpath(artefacts);
    window.grab().save(artefacts + "/local-files-watch-notice.png");

    // Switched off: nothing is watched, nothing to say.
    Sync->LocalFilesSynch().SynchClick(false);
    EXPECT_TRUE(WaitUntil([&] { return !notice->isVisible(); }));
    // Both threads are asked to stop before the fixture and window go out of scope.
    Sync->SyncThread().RequestStop();
    Sync->LocalFilesThread().RequestStop();
}
