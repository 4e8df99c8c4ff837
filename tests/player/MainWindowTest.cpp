// The main window hosts the player: files handed on the command line, or by a later instance, play.
#include "PlayerTestSupport.h"

#include "app/MainWindow.h"
#include "player/FindArtistMBID.h"
#include "services/MusicBrainz.h"
#include "support/Endpoints.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <csignal>

namespace {

TEST(MainWindow, FilesHandedOverPlayOnceTheWindowShows)
{
    TFindArtistMBID::SetRecordingSearch([](const QString &) { return std::vector<TMBRecording>(); });
    TTempLibrary library;
    TDB db(library.Path());
    db.Connect();
    {
        TfMain window(db);
        TPlayerFrame *player = window.Player();
        ASSERT_TRUE(player);
        window.SendFiles({TestMedia().Cyrillic});
        EXPECT_TRUE(player->WaitPlay());
        EXPECT_EQ(player->PlayingTrackIndex(), -1);
        window.ShowAsStored();
        ASSERT_TRUE(WaitUntil([&] { return player->CurrentTrackStatus() == tsPlay; }, 5000));
        EXPECT_EQ(player->CurrentTrack()->Title1(), CyrillicTitle);

        // A later instance's files replace the queue and play at once.
        window.RestoreFromOtherInstance({TestMedia().Wav, TestMedia().Mp3});
        EXPECT_EQ(player->Count(), 2);
        ASSERT_TRUE(WaitUntil([&] { return player->CurrentTrackStatus() == tsPlay; }, 5000));
        EXPECT_EQ(player->CurrentSource()->Stream, TestMedia().Wav);
        window.RestoreFromOtherInstance({});
        EXPECT_EQ(player->Count(), 2) << "a plain restore leaves the queue alone";
    }
    TFindArtistMBID::SetRecordingSearch({});
}

// The real program, started with a file: its entry reaches the playing step, which looks the song up.
TEST(Program, PlaysTheFileOnItsCommandLine)
{
    TFakeService fake;
    TEndpointsScope scope(TEndpointsScope::At(
        fake, EndpointNames()));
    QTemporaryDir data;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TUNELARK_DATA_DIR", data.path() + "/");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TUNELARK_NONINTERACTIVE", "1");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    // A relative path: the program makes it whole.
    program.setWorkingDirectory(QFileInfo(TestMedia().Cyrillic).absolutePath());
    program.start(QStringLiteral(TUNELARK_TEST_PROGRAM_DIR "/tunelark"), {QFileInfo(TestMedia().Cyrillic).fileName()});
    ASSERT_TRUE(program.waitForStarted(10000));

    const QString expected = QStringLiteral(R"(recording:"%1" AND artist:"%2")").arg(CyrillicTitle, CyrillicArtist);
    QElapsedTimer timer;
    timer.start();
    bool seen = false;
    while (!seen && timer.elapsed() < 30000 && program.state() == QProcess::Running) {
        for (const TFakeRequest &request : fake.Requests("/ws/2/recording/"))
            seen = seen || request.Param("query") == expected;
        QThread::msleep(100);
    }
    EXPECT_TRUE(seen) << "the file's song was not looked up";
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitCode(), 0);
}

} // namespace
