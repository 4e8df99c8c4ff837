/*
 * Checks how the player turns each source kind into something playable. YouTube sources go through
 * an external tool: the fixture writes a shell script that appends its arguments to a log and
 * prints either the fake's /media.wav address or an error text, chosen by the requested format.
 * Account kinds go through resolvers registered on TSourceKinds, which answer on a later turn of
 * the event loop. The remaining tests cover an empty stream, a video file, a file name that is not
 * UTF-8 and the SoundCloud client key. Each test watches the status, the display state, the
 * dialogs and the log lines.
 */
#include "PlayerTestSupport.h"

#include "player/Share.h"
#include "player/SourceKinds.h"
#include "player/YouTubeDL.h"
#include "support/FileNames.h"

#include <QFile>
#include <QScopeGuard>
#include <QTimer>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A stand-in youtube-dl: logs its arguments, one run a line, and answers by format.
class SourcePlaybackTest : public TPlayerTest {
protected:
    // Serves the test WAV's bytes at /media.wav, the playable address that the tool and the
    // resolvers hand back.
    SourcePlaybackTest()
    {
        QFile file(TestMedia().Wav);
        file.open(QIODevice::ReadOnly);
        Fake.Route("GET", "/media.wav", TFakeReply::Text(file.readAll(), 200, "audio/wav"));
    }
    // The script sees the player's arguments as $1, $2 and so on. For -f 22 ... the second is 22,
    // which gets hdAnswer; every other format gets otherAnswer. Answers are echoed inside single
    // quotes, and each run appends one log line.
    void Tool(const QByteArray &hdAnswer, const QByteArray &otherAnswer)
    {
        const QString path = Folder.filePath("yt-dlp");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\necho \"$*\" >> '" + Log().toUtf8() + "'\n"
                   "if [ \"$2\" = 22 ]; then echo '" + hdAnswer + "'; else echo '" + otherAnswer + "'; fi\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Player->SetYouTubeDLTool(path);
    }
    QString Log() const { return Folder.filePath("runs"); }
    QStringList Runs() const
    {
        QFile file(Log());
        file.open(QIODevice::ReadOnly);
        // A missing log fails to open and reads as empty, giving an empty list before any run.
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    QByteArray Media() const { return (Fake.BaseUrl() + "/media.wav").toUtf8(); }
    // One row with a single YouTube source, loaded and started from index 0.
    void PlayYouTube(const QString &stream)
    {
        TTrackItem *row = Row("Song", "Band");
        row->Sources().Add("Band - Song", stYouTube, {}, stream);
        Load({row}, 0);
    }
    QTemporaryDir Folder;
};

// The watch page that the id abc123 is expected to expand to.
const QString Page = "https://www.youtube.com/watch?v=abc123";

// With video off the tool is asked for bestaudio only. The bare id and the full page produce the
// same run line, with -- placed before the page.
TEST_F(SourcePlaybackTest, AnIdAndAnAddressReachTheToolAsTheSamePage)
{
    Tool("", Media());
    for (const QString &stream : {QString("abc123"), Page}) {
        PlayYouTube(stream);
        ASSERT_TRUE(WaitStatus(tsPlay)) << stream.toStdString();
    }
    const QString expected = "-f bestaudio --no-warnings --no-cache-dir --get-url -- " + Page;
    EXPECT_EQ(Runs(), QStringList({expected, expected}));
    EXPECT_FALSE(Player->Display().PictureShown);
}

// Formats are compared after sorting, so each list is given in ascending order.
struct THDCase {
    const char *Name;
    bool PreferHD;
    QByteArray HDAnswer;
    QStringList Formats; // of the runs, in the order they end up in the log
    bool HDVisible;
};

class SourcePlaybackHD : public SourcePlaybackTest, public ::testing::WithParamInterface<THDCase> {};

// <media> stands for the fake's address, which is known only at run time. The first wait needs the
// expected number of runs and the second must time out, so no extra run comes within 300 ms.
TEST_P(SourcePlaybackHD, VideoAsksForTheFormatsItNeeds)
{
    Tool(GetParam().HDAnswer == "<media>" ? Media() : GetParam().HDAnswer, Media());
    TTrackItem *row = Row("Song", "Band");
    row->Sources().Add("Band - Song", stYouTube, {}, "abc123");
    Load({row});
    Player->SetShowVideo(true);
    Player->SetHDToggle(GetParam().PreferHD);
    Player->TrackPlay(Player->Track(0));
    ASSERT_TRUE(WaitStatus(tsPlay));
    ASSERT_TRUE(WaitUntil([&] { return Runs().size() >= GetParam().Formats.size(); }, 5000));
    EXPECT_FALSE(WaitUntil([&] { return Runs().size() > GetParam().Formats.size(); }, 300));
    QStringList formats;
    // For the run line -f 22 --no-warnings ... this takes 22.
    for (const QString &run : Runs())
        formats << run.section(' ', 1, 1);
    formats.sort();
    EXPECT_EQ(formats, GetParam().Formats);
    EXPECT_TRUE(WaitUntil([&] { return Player->Display().HDVisible == GetParam().HDVisible; }, 3000));
    EXPECT_TRUE(Player->Display().PictureShown);
    EXPECT_TRUE(Recorder->Dialogs.isEmpty());
}

// Without the HD preference both 18 and 22 are asked for, and HD shows only if 22 answers with
// media. With it, 22 alone is asked for when it works, and a failure adds 18.
INSTANTIATE_TEST_SUITE_P(
    Player, SourcePlaybackHD,
    ::testing::Values(THDCase{"NoHDPreferredHDExists", false, "<media>", {"18", "22"}, true},
                      THDCase{"NoHDPreferredNoHD", false, "ERROR: Requested format is not available", {"18", "22"}, false},
                      THDCase{"HDPreferredHDExists", true, "<media>", {"22"}, true},
                      THDCase{"HDPreferredNoHDFallsBack", true, "ERROR: Requested format is not available", {"18", "22"}, false}),
    [](const auto &info) { return std::string(info.param.Name); });

// Every format fails with the tool's error text, which reaches the dialog unchanged and the log
// with a YouTubeDL prefix, and the player ends in retry.
TEST_F(SourcePlaybackTest, AToolErrorOpensTheDialogWithItsText)
{
    TLogCapture log;
    Tool("", "ERROR: [youtube] abc123: Video unavailable");
    PlayYouTube("abc123");
    ASSERT_TRUE(WaitUntil([&] { return Player->TrackRetry(); }, 5000));
    EXPECT_EQ(Recorder->Dialogs, QStringList({"ERROR: [youtube] abc123: Video unavailable"}));
    EXPECT_TRUE(log.Messages().contains("YouTubeDL error: ERROR: [youtube] abc123: Video unavailable"));
}

// A resolver of an account kind, as the accounts plug theirs in; answers after a turn of the loop.
class TFakeResolver : public TStreamResolver {
public:
    // The timer has this resolver as its context, so the result comes after the current call
    // returns and is not delivered once the resolver is destroyed.
    TFakeResolver(QString result, std::function<void(const QString &)> onResult)
    {
        QTimer::singleShot(0, this, [result, onResult] { onResult(result); });
    }
};

// An empty Result installs no resolver; an empty Dialog expects playback.
struct TAccountCase {
    const char *Name;
    TSourceType Kind;
    QString Result; // "<media>": a playable address
    QString Dialog;
    QString Logged;
};

class AccountSources : public SourcePlaybackTest, public ::testing::WithParamInterface<TAccountCase> {};

// The loading status and the fetching text show at once, since a resolver answers only on a later
// loop turn. Playing cases check that the resolver ran once with the source's stream; failing ones
// check the retry state, the dialog and the prefixed log line.
TEST_P(AccountSources, PlayThroughTheirResolverOrReportIt)
{
    TLogCapture log;
    QStringList resolved;
    const QString result = GetParam().Result == "<media>" ? QString::fromUtf8(Media()) : GetParam().Result;
    if (!GetParam().Result.isEmpty())
        TSourceKinds::Instance().SetResolver(GetParam().Kind, [&](const TSourceItem &source, auto onResult) {
            resolved << source.Stream;
            return std::make_unique<TFakeResolver>(result, onResult);
        });
    TTrackItem *row = Row("Song", "Band");
    row->Sources().Add("Band - Song", GetParam().Kind, {}, "owner_42");
    Load({row}, 0);
    if (!GetParam().Result.isEmpty()) {
        EXPECT_EQ(Player->CurrentTrackStatus(), tsLoading);
        EXPECT_EQ(Player->Display().PlayingNow, "Получение потока...");
    }
    if (GetParam().Dialog.isEmpty()) {
        ASSERT_TRUE(WaitStatus(tsPlay));
        EXPECT_EQ(resolved, QStringList({"owner_42"}));
        return;
    }
    ASSERT_TRUE(WaitUntil([&] { return Player->TrackRetry(); }, 3000));
    EXPECT_EQ(Recorder->Dialogs, QStringList({GetParam().Dialog}));
    EXPECT_TRUE(log.Messages().contains(GetParam().Logged)) << log.Messages().join('\n').toStdString();
}

// A resolver's text goes to the dialog as is and to the log after the kind and "play error"; a
// kind without a resolver reports itself unavailable.
INSTANTIATE_TEST_SUITE_P(
    Player, AccountSources,
    ::testing::Values(TAccountCase{"VKPlays", stVK, "<media>", "", ""},
                      TAccountCase{"OneDrivePlays", stOneDrive, "<media>", "", ""},
                      TAccountCase{"VKNotFound", stVK, "VK audio not found", "VK audio not found", "VK play error: VK audio not found"},
                      TAccountCase{"DropBoxFails", stDropBox, "Token invalid", "Token invalid", "DropBox play error: Token invalid"},
                      TAccountCase{"GoogleDriveWithoutResolver", stGoogleDrive, "", "Источник [GoogleDrive] недоступен",
                                   "GoogleDrive play error: Источник [GoogleDrive] недоступен"}),
    [](const auto &info) { return std::string(info.param.Name); });

// The empty stream is reported once as a message, not a dialog, and the status stays at loading.
TEST_F(SourcePlaybackTest, AnEmptyStreamIsToldAndLeftLoading)
{
    TTrackItem *row = Row("Song", "Band");
    row->Sources().Add("Band - Song", stRadioStream, {}, "");
    Load({row}, 0);
    EXPECT_EQ(Recorder->Messages, QStringList({"URL is empty"}));
    EXPECT_EQ(Player->CurrentTrackStatus(), tsLoading);
}

// The picture shows only while the video switch is on, and loading a new queue turns the switch
// off.
TEST_F(SourcePlaybackTest, AFileWithVideoShowsThePictureOnlyWhileVideoIsOn)
{
    Load({FileRow(TestMedia().Video)}, 0);
    ASSERT_TRUE(WaitStatus(tsPlay));
    EXPECT_FALSE(Player->Display().PictureShown);
    Player->SetShowVideo(true);
    EXPECT_TRUE(Player->Display().PictureShown);
    ASSERT_TRUE(WaitStatus(tsPlay));
    Player->SetShowVideo(false);
    EXPECT_FALSE(Player->Display().PictureShown);

    Load({FileRow(TestMedia().Wav)}, 0);
    EXPECT_FALSE(Player->ShowVideo()) << "a new queue starts without video";
}

// The Latin-1 bytes are written with POSIX calls, and DecodeFileName gives the stored text. That
// text must still be detected as a file, yield its tags before and during playback, and map back
// to the folder's original bytes when shared for opening.
TEST_F(SourcePlaybackTest, AFileWhoseNameIsNotUtf8PlaysWithItsTags)
{
    // "café/chanson été.mp3" written in Latin-1 by another system, stored as the import keeps it.
    const QByteArray folder = QFile::encodeName(Folder.path()) + "/caf\xe9";
    const QByteArray raw = folder + "/chanson \xe9t\xe9.mp3";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    QFile media(TestMedia().Cyrillic);
    ASSERT_TRUE(media.open(QIODevice::ReadOnly));
    const QByteArray bytes = media.readAll();
    FILE *copy = std::fopen(raw.constData(), "wb");
    ASSERT_TRUE(copy);
    ASSERT_EQ(std::fwrite(bytes.constData(), 1, size_t(bytes.size()), copy), size_t(bytes.size()));
    std::fclose(copy);
    const QString stored = DecodeFileName(raw);
    const auto cleanUp = qScopeGuard([&] { // QTemporaryDir cannot see such names either
        ::unlink(raw.constData());
        ::rmdir(folder.constData());
    });

    EXPECT_EQ(SourceTypeFromStream(stored), stFile);
    TTrackItem *row = FileRow(stored);
    row->Sources().SetItemIndex(0);
    row->LoadInfo();
    EXPECT_EQ(row->OrigTitle(), CyrillicTitle);
    Load({row}, 0);
    ASSERT_TRUE(WaitStatus(tsPlay)) << Recorder->Dialogs.join('\n').toStdString();
    EXPECT_EQ(Player->CurrentTrack()->Title1(), CyrillicTitle);
    EXPECT_EQ(Player->CurrentTrack()->Artist1(), CyrillicArtist);
    // The file manager is handed the folder's own bytes.
    EXPECT_EQ(LocalFileUrl(Player->Share(saOpen).Text).toEncoded(), "file://" + folder.toPercentEncoding("/"));
    Player->Stop();
}

// The stream request gets a 404; only the presence of client_id on it is checked, and Stop ends
// the attempt.
TEST_F(SourcePlaybackTest, SoundCloudStreamsAreOpenedWithTheClientKey)
{
    Fake.Route("GET", "/tracks/77/stream", TFakeReply::Text("", 404));
    TTrackItem *row = Row("Song", "Band");
    row->Sources().Add("Band - Song", stSoundCloud, {}, "77");
    Load({row}, 0);
    ASSERT_TRUE(WaitUntil([&] { return !Fake.Requests("/tracks/77/stream").isEmpty(); }, 5000));
    EXPECT_TRUE(Fake.Requests("/tracks/77/stream").first().HasParam("client_id"));
    Player->Stop();
}

} // namespace
