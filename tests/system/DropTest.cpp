// Files and addresses dropped on the real main window.
#include "app/MainWindow.h"
#include "fakes/EndpointsScope.h"
#include "fakes/FakeService.h"
#include "player/FindArtistMBID.h"
#include "player/PlayerFrame.h"
#include "player/TrackItem.h"
#include "playback/TestMedia.h"
#include "services/MusicBrainz.h"
#include "storage/StorageTestSupport.h"
#include "support/FileNames.h"
#include "system/ShellDrop.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <cstdio>
#include <unistd.h>

namespace {

// Drags the data over the window and drops it, as the desktop does.
bool DropOn(QWidget &window, QMimeData &data)
{
    // The drop point is the centre of the window for both events. A drop is sent only after the
    // enter event was accepted, as a desktop stops once the target refuses the drag, so false
    // means either step was refused.
    const QPoint at = window.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    return drop.isAccepted();
}

// Collects the stream of the first source of each queued track, in queue order, so a test can
// compare the whole queue with one list.
QStringList QueueStreams(TPlayerFrame *player)
{
    QStringList streams;
    for (int i = 0; i < player->Count(); ++i)
        streams << player->Track(i)->Sources().GetItem(0).Stream;
    return streams;
}

TEST(Drop, FilesInNameOrderWithoutMissingOnesThenAYouTubeAddress)
{
    // Recording searches answer with an empty list for the whole test, so queued tracks start no
    // MusicBrainz lookup. The setting is cleared again at the end, after the window has been
    // destroyed.
    TFindArtistMBID::SetRecordingSearch([](const QString &) { return std::vector<TMBRecording>(); });
    TFakeService fake;
    TEndpointsScope scope(TEndpointsScope::At(fake, {"youtube", "soundcloud", "musicbrainz"}));
    fake.Fixture("GET", "/youtube/v3/videos", "youtube/videos.list-snippet-player.json");
    QTemporaryDir folder;
    // All four files are copies of the same WAV. latin1.wav is renamed below so that its name on
    // disk is not valid UTF-8.
    for (const char *name : {"b.wav", "A.wav", "c.wav", "latin1.wav"})
        ASSERT_TRUE(QFile::copy(TestMedia().Wav, folder.filePath(name)));
    // "dé.wav" written in Latin-1 by another system; the desktop sends its bytes percent-encoded.
    const QByteArray raw = QFile::encodeName(folder.path()) + "/d\xe9.wav";
    // ::rename works on the raw bytes, so the name on disk keeps the single Latin-1 byte. The
    // guard removes the file by those same bytes when the test ends.
    ASSERT_EQ(::rename(QFile::encodeName(folder.filePath("latin1.wav")).constData(), raw.constData()), 0);
    const auto cleanUp = qScopeGuard([&] { ::unlink(raw.constData()); });
    TTempLibrary library;
    TDB db(library.Path());
    db.Connect();
    {
        TfMain window(db);
        window.ShowAsStored();
        TPlayerFrame *player = window.Player();
        // The entries play as they arrive; the web address ends at a youtube-dl that answers nothing.
        player->SetYouTubeDLTool(folder.filePath("no-such-tool"));
        window.Drop()->SetKeys("test-key", "test-client");

        QMimeData files;
        // The files arrive out of order, and gone.wav does not exist. The expected queue below is
        // A, b, c and then the Latin-1 name decoded through DecodeFileName. The missing file is
        // left out, and the order is by name, not by drop.
        files.setUrls({QUrl::fromLocalFile(folder.filePath("b.wav")), QUrl::fromLocalFile(folder.filePath("A.wav")),
                       QUrl::fromLocalFile(folder.filePath("gone.wav")), QUrl::fromLocalFile(folder.filePath("c.wav")),
                       QUrl::fromEncoded("file://" + raw.toPercentEncoding("/"))});
        ASSERT_TRUE(DropOn(window, files));
        EXPECT_EQ(QueueStreams(player), QStringList({folder.filePath("A.wav"), folder.filePath("b.wav"),
                                                     folder.filePath("c.wav"), DecodeFileName(raw)}));
        EXPECT_EQ(player->PlayingTrackIndex(), 0) << "a visible window plays the first file at once";

        QMimeData link;
        link.setText("https://www.youtube.com/watch?v=D-lhorsDlUQ&feature=share");
        ASSERT_TRUE(DropOn(window, link));
        // The web address is resolved in the background. The wait lasts until the drop is no
        // longer busy and the queue holds exactly one track, which shows the address replaced the
        // four files rather than joining them.
        ASSERT_TRUE(WaitUntil([&] { return !window.Drop()->Busy() && player->Count() == 1; }, 20000));
        const TSourceItem source = player->Track(0)->Sources().GetItem(0);
        EXPECT_EQ(source.SourceType, stYouTube);
        EXPECT_EQ(source.Stream, "D-lhorsDlUQ");
        EXPECT_EQ(source.SourceName, "What are Actions on Google (Assistant on Air)");
        // The video lookup was asked for the id from the v parameter alone, without the share
        // parameter.
        EXPECT_EQ(fake.Requests("/youtube/v3/videos").value(0).Param("id"), "D-lhorsDlUQ");
    }
    TFindArtistMBID::SetRecordingSearch({});
}

TEST(Drop, TextsThatNameNoPlayableSourcePlayNothing)
{
    TFakeService fake;
    TEndpointsScope scope(TEndpointsScope::At(fake, {"youtube", "soundcloud"}));
    // The resolve reply has a null stream_url, so a SoundCloud page that resolves but has no
    // stream must give no source.
    fake.Route("GET", "/resolve", TFakeReply::Text(R"({"id": 5, "title": "No stream", "stream_url": null})", 200, "application/json"));
    const QString file = TestMedia().Wav;
    // Each text must give no source: a watch address without a v parameter, a SoundCloud page
    // whose stream is null, a plain web file address, a local file path sent as text, and ordinary
    // words. An exception is counted as no source too.
    for (const QString &text : {QString("https://www.youtube.com/watch?feature=share"), QString("https://soundcloud.com/a/b"),
                                QString("https://example.org/song.mp3"), file, QString("just words")}) {
        std::optional<TSourceItem> source;
        try {
            source = TShellDrop::SourceOfText(text, "test-key", "test-client");
        } catch (const std::exception &) {
        }
        EXPECT_FALSE(source.has_value()) << text.toStdString();
    }
    // Confirms that a watch address without an id never reaches the video lookup.
    EXPECT_EQ(fake.Requests("/youtube/v3/videos").size(), 0) << "no lookup without a video id";
}

} // namespace
