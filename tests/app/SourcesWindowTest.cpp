// A user opens "Источники" in the main window, adds a local folder, presses "Синхронизировать сейчас" and
// sees the status move and the artists arrive. Screenshots of each step are kept in the build folder.
#include "fakes/EndpointsScope.h"
#include "fakes/FakeService.h"

#include "app/MainWindow.h"
#include "storage/DB.h"
#include "support/Endpoints.h"
#include "support/Paths.h"
#include "sync/LibrarySync.h"
#include "views/sources/LocalFiles.h"
#include "sync/SourceSynchState.h"
#include "views/sources/SourcesWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs the application's event loop in 20 ms slices so that queued signals and timers fire while
// the test waits, then checks the condition once more after the deadline.
bool WaitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition() && waited.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Makes a one-second, 8 kHz mono sine MP3 with the given artist and title tags, creating its
// folder first; it needs ffmpeg with lavfi and libmp3lame on the PATH, and fails unless ffmpeg
// exits with 0 within 30 s.
void Tagged(const QString &path, const QString &artist, const QString &title)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000", "-t", "1", "-ac", "1",
                            "-metadata", "artist=" + artist, "-metadata", "title=" + title, "-c:a", "libmp3lame", "-b:a", "32k", path});
    ASSERT_TRUE(ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0);
}

QString Artefacts()
{
    // Screenshots go to app/artefacts beside the test binary; the folder is created on each call
    // if it is missing.
    const QString folder = QCoreApplication::applicationDirPath() + "/app/artefacts";
    QDir().mkpath(folder);
    return folder;
}

void Shot(QWidget *window, const QString &name)
{
    window->grab().save(Artefacts() + "/" + name + ".png");
}

template <typename T>
T *Child(QWidget *root, const QString &name)
{
    // Prefers a visible match because the same object name can also sit on hidden pages; otherwise
    // it falls back to any match, or null.
    for (T *child : root->findChildren<T *>(name))
        if (child->isVisible())
            return child;
    return root->findChild<T *>(name);
}

QPushButton *Button(QWidget *root, const QString &text)
{
    // Matches the exact caption among visible buttons only; it returns null when none matches, and
    // callers that click the result at once rely on the button being on screen.
    for (QPushButton *button : root->findChildren<QPushButton *>())
        if (button->text() == text && button->isVisible())
            return button;
    return nullptr;
}

} // namespace

TEST(SourcesWindow, AUserAddsAFolderSynchronisesAndSeesTheArtists)
{
    QTemporaryDir data;
    QTemporaryDir music;
    TFakeService fake;
    // MusicBrainz knows none of the songs: they are imported by their tags.
    fake.Route("GET", "/ws/2/recording/",
               TFakeReply::Text("<?xml version=\"1.0\"?><metadata xmlns=\"http://musicbrainz.org/ns/mmd-2.0#\">"
                                "<recording-list count=\"0\" offset=\"0\"/></metadata>",
                                200, "application/xml"));
    // Every named endpoint points at the fake service until the scope is destroyed at the end of
    // the test.
    TEndpointsScope scope(TEndpointsScope::At(fake, EndpointNames()));
    TPaths paths = ComputePaths(QCoreApplication::applicationDirPath());
    paths.DataFolder = data.path() + "/";
    SetPaths(paths);
    const QString database = data.filePath("data");
    // QFile::copy keeps the source's permissions, so the copy is then made writable for its owner.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TUNELARK_TEST_PROGRAM_DIR "/Resources/db_blank"), database));
    QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner);
    // Three songs in two folders carry two distinct artist tags, so the sync should end with
    // exactly two artists.
    Tagged(music.filePath("Кино/Звезда.mp3"), "Кино", "Звезда по имени Солнце");
    Tagged(music.filePath("Кино/Группа.mp3"), "Кино", "Группа крови");
    Tagged(music.filePath("Aquarium/Rock.mp3"), "Аквариум", "Город золотой");

    TDB db(database);
    db.Connect();
    TfMain window(db);
    window.CreateSync();
    window.FillArtistList();
    window.show();
    ASSERT_TRUE(window.Sources());
    // The icon of "Мои артисты" in the navigation bar.
    window.Navigation().SetSection(TMainNavigation::sMyArtists);
    QAbstractButton *item = window.findChild<QAbstractButton *>("SourcesIcon");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->toolTip(), "Источники");
    item->click();
    TfSources *sources = window.Sources();
    ASSERT_TRUE(WaitUntil([&] { return sources->isVisible(); }, 5000));
    EXPECT_EQ(sources->windowTitle(), "Источники");
    Shot(sources, "1-sources-opened");

    // "Добавить папку" opens the folder chooser; the user goes to the music folder and presses "Готово".
    QTimer::singleShot(200, [&] {
        QWidget *chooser = QApplication::activeModalWidget();
        ASSERT_TRUE(chooser);
        chooser->findChild<TLocalFiles *>()->SetPath(music.path());
        QApplication::processEvents();
        Shot(chooser, "2-folder-chooser");
        Button(chooser, "Готово")->click();
    });
    // This click blocks in the chooser's modal loop; the timer set above drives the dialog from
    // inside that loop and presses "Готово", so the folder list can be checked as soon as the
    // click returns.
    Button(sources, "Добавить папку")->click();
    ASSERT_EQ(window.Sync()->LocalFilesFolders().Folders(), QStringList{music.path()});
    ASSERT_TRUE(WaitUntil([&] { return Button(sources, music.path()) != nullptr; }, 5000));
    Shot(sources, "3-folder-added");

    QStringList statuses;
    TSourceSynchState &state = window.Sync()->LocalFilesSynch();
    // Records each status in order and skips repeats, so the trace printed on failure reads as the
    // sequence the user saw.
    QObject::connect(&state, &TSourceSynchState::Changed, [&] {
        if (statuses.isEmpty() || statuses.last() != state.Status())
            statuses << state.Status();
    });
    QLabel *status = Child<QLabel>(sources, "Status");
    ASSERT_TRUE(status);
    Button(sources, "Синхронизировать сейчас")->click();
    // Waits up to 60 s for both the final status and the start button to return, since either may
    // change first.
    ASSERT_TRUE(WaitUntil([&] { return state.StartNowVisible() && statuses.contains("Синхронизации завершина"); }, 60000))
        << statuses.join(" | ").toStdString();
    EXPECT_EQ(statuses.first(), "Начало синхронизации");
    EXPECT_EQ(status->text(), "Синхронизации завершина");
    Shot(sources, "4-synchronised");

    const TArtistList &artists = window.Artists();
    // Artists can arrive after the status has changed, so their count is polled on its own.
    ASSERT_TRUE(WaitUntil([&] { return artists.Items().size() == 2; }, 10000));
    QStringList names;
    for (const TArtistTile &tile : artists.Items())
        names << tile.Name;
    EXPECT_TRUE(names.contains("Кино")) << names.join(", ").toStdString();
    EXPECT_TRUE(names.contains("Аквариум")) << names.join(", ").toStdString();
    window.Navigation().SetSection(TMainNavigation::sMyArtists);
    QApplication::processEvents();
    Shot(&window, "5-artists-arrived");
    // Lets the background sync finish before the window, the database and the temporary folders
    // are destroyed.
    ASSERT_TRUE(window.Sync()->WaitIdle(30000));
}
