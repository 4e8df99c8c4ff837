/*
 * Tests the remote sources of a sync run against a loopback fake. The OneDrive, Google Drive,
 * Dropbox and VK steps list files or audios, read tags over HTTP and add TrackSources rows, while
 * the Last.fm library step identifies artists through the MusicBrainz fake. Most tests build a
 * context carrying the fixture's TAccountTokens, seed a token, register fake replies and call a
 * source's static Step with a TSourceSynchState. They then check the rows of one source kind, the
 * requests the fake logged, the state's status and the log. A parameterized suite checks that
 * TRemoteTagReader fetches only the bytes the tags need.
 */
#include "SyncTestSupport.h"

#include "services/AccountCalls.h"
#include "sync/DropBoxSync.h"
#include "sync/GoogleDriveSync.h"
#include "sync/LastFMLibrarySync.h"
#include "sync/OneDriveSync.h"
#include "sync/RemoteTagReader.h"
#include "sync/SourceStep.h"
#include "sync/SourceSynchState.h"
#include "sync/VKSync.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

// A longer file with its tags written by ffmpeg (ID3v2 for MP3, Vorbis comments for FLAC).
QByteArray EncodedAudio(const QString &kind, int seconds, const QString &artist, const QString &title)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a." + kind);
    // MP3 is encoded at 128 kbit/s; every other kind becomes FLAC.
    const QStringList codec = kind == "mp3" ? QStringList{"-c:a", "libmp3lame", "-b:a", "128k"} : QStringList{"-c:a", "flac"};
    QProcess ffmpeg;
    // A 440 Hz sine of the given length, in stereo, with artist, title and album set as metadata.
    ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t",
                                       QString::number(seconds), "-ac", "2", "-metadata", "artist=" + artist, "-metadata",
                                       "title=" + title, "-metadata", "album=Remote"}
                               + codec + QStringList{path});
    // A missing ffmpeg or a failed encode stops the test with an exception rather than returning
    // an empty file.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        throw std::runtime_error("ffmpeg could not make the audio file");
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QByteArray TaggedFile(const QString &name, const QString &artist, const QString &title)
{
    // The bytes are read before the temporary folder is removed at return.
    QTemporaryDir dir;
    WriteAudioFile(dir.filePath(name), artist, title);
    QFile file(dir.filePath(name));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QByteArray Json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

class RemoteSourcesTest : public TSyncFixture {
protected:
    // State drives the OneDrive settings, and Scope points the listed endpoints at the fake for as
    // long as the fixture lives. Members are built in declaration order, so Tokens exists before
    // any context refers to it.
    RemoteSourcesTest()
        : State(*DB, "OneDriveSynchAudios", "OneDrive synchronization audios", true),
          Scope(TEndpointsScope::At(Fake, {"onedrive", "microsoft-login", "google-drive", "google-token", "dropbox-api",
                                           "vk-api", "backend"}))
    {
    }

    TSyncContext RemoteContext()
    {
        TSyncContext context = Context();
        context.Tokens = &Tokens;
        return context;
    }
    // A file served at /files/<name>, ranges honoured.
    QString Serve(const QString &name, const QByteArray &bytes)
    {
        Fake.Route("GET", "/files/" + name, TFakeReply::Text(bytes, 200, "audio/mpeg"));
        return Fake.BaseUrl() + "/files/" + name;
    }
    QStringList Sources(int kind)
    {
        // One 'stream|source_name' per row of the given source kind, sorted by stream so
        // comparisons ignore import order.
        TSqlQuery q(DB->Connection(TDbRole::Main), "q",
                    QStringLiteral("SELECT stream || '|' || source_name FROM TrackSources WHERE id_source_from = %1 ORDER BY stream").arg(kind));
        q.Exec();
        QStringList streams;
        for (const QVariantList &row : q.Rows().Data)
            streams << row[0].toString();
        return streams;
    }

    TAccountTokens Tokens;
    TSourceSynchState State;
    TEndpointsScope Scope;
};

QJsonObject OneDriveFile(const QString &name, const QString &id, const QString &url)
{
    // The empty 'file' facet marks the item as a file, and the download URL is where its tags are
    // read from.
    return QJsonObject{{"name", name}, {"id", id}, {"file", QJsonObject{}}, {"@content.downloadUrl", url}};
}

QJsonObject OneDriveFolder(const QString &name, const QString &id, int children)
{
    // childCount lets the walk skip an empty folder without listing it.
    return QJsonObject{{"name", name}, {"id", id}, {"folder", QJsonObject{{"childCount", children}}}};
}

} // namespace

TEST_F(RemoteSourcesTest, AFileWhoseReplyIsRefusedMakesTheRunIncompleteAndComesOnTheNextPass)
{
    const QString song = Serve("song.mp3", TaggedFile("s.mp3", "Облако", "Песня"));
    // This file answers 503 with an HTML page on the first pass.
    Fake.Route("GET", "/files/busy.mp3", TFakeReply::Text("<html>Service Unavailable</html>", 503, "text/html"));
    const QString busy = Fake.BaseUrl() + "/files/busy.mp3";
    Fake.Route("GET", "/v1.0/drive/root/children",
               TFakeReply::Text(Json({{"value", QJsonArray{OneDriveFile("busy.mp3", "F1", busy), OneDriveFile("song.mp3", "F2", song)}}})));
    Tokens.Set(TAccount::OneDrive, {"od-access", "od-refresh", {}});
    State.SynchClick(true);
    // Step returns true even though one file failed.
    EXPECT_TRUE(TOneDriveSync::Step(RemoteContext(), State, {}, false));
    EXPECT_EQ(Sources(3), QStringList{"F2|Облако - Песня"});
    // The run was incomplete, so no last-check day is stored.
    EXPECT_EQ(DB->GetSettingStr("OneDriveSynchAudiosLastCheck"), "");
    EXPECT_TRUE(Log().contains("OneDrive synchronization audios skip F1: HTTP 503; tried again on the next pass")) << Log().join('\n').toStdString();

    // The next hourly pass: the file answers now.
    Serve("busy.mp3", TaggedFile("b.mp3", "Облако", "Busy"));
    // Moves the fixture clock one hour ahead, to the next hourly pass.
    ManualClock.Advance(3600 * 1000);
    EXPECT_TRUE(TOneDriveSync::Step(RemoteContext(), State, {}, false));
    EXPECT_EQ(Sources(3), (QStringList{"F1|Облако - Busy", "F2|Облако - Песня"}));
    // The complete run now stores the clock's day as its last check.
    EXPECT_EQ(DB->GetSettingStr("OneDriveSynchAudiosLastCheck"), "2026-01-15");
}

TEST_F(RemoteSourcesTest, OneDriveWalkImportsAudioFilesOnceAndSkipsEmptyFolders)
{
    const QString song = Serve("song.mp3", TaggedFile("s.mp3", "Облако", "Песня"));
    const QString deep = Serve("deep.flac", TaggedFile("d.flac", "Облако", "Deep"));
    const QString untagged = Serve("untagged.mp3", TaggedFile("u.mp3", "", ""));
    // The root holds an empty folder, a folder with one child, an upper-case .MP3, an .aac item
    // served with the same bytes, and an untagged file.
    Fake.Route("GET", "/v1.0/drive/root/children",
               TFakeReply::Text(Json({{"value", QJsonArray{OneDriveFolder("Empty", "E1", 0), OneDriveFolder("Music", "M1", 2),
                                                          OneDriveFile("Song.MP3", "F1", song), OneDriveFile("song.aac", "F2", song),
                                                          OneDriveFile("untagged.mp3", "F3", untagged)}}})));
    Fake.Route("GET", "/v1.0/drive/items/M1/children",
               TFakeReply::Text(Json({{"value", QJsonArray{OneDriveFile("deep.flac", "F4", deep)}}})));
    Tokens.Set(TAccount::OneDrive, {"od-access", "od-refresh", {}});

    EXPECT_TRUE(TOneDriveSync::Step(RemoteContext(), State, {}, true));
    // Only F1 and F4 become sources; the .aac item and the untagged file bring none.
    EXPECT_EQ(Sources(3), (QStringList{"F1|Облако - Песня", "F4|Облако - Deep"}));
    // childCount 0 spares the list request for the empty folder.
    EXPECT_TRUE(Fake.Requests("/v1.0/drive/items/E1/children").isEmpty());
    EXPECT_EQ(Fake.Requests("/v1.0/drive/root/children").first().Param("access_token"), "od-access");
    EXPECT_EQ(State.Status(), "Синхронизации завершина");
    // Counts every read of the two files that became sources.
    const auto knownReads = [&] {
        return Fake.Requests("/files/song.mp3").size() + Fake.Requests("/files/deep.flac").size();
    };
    const qsizetype before = knownReads();
    EXPECT_GT(before, 0);

    // Known files cost no download on the next run; the untagged one is looked at again.
    const qsizetype untaggedBefore = Fake.Requests("/files/untagged.mp3").size();
    EXPECT_TRUE(TOneDriveSync::Step(RemoteContext(), State, {}, true));
    EXPECT_EQ(Count("TrackSources"), 2);
    EXPECT_EQ(knownReads(), before);
    EXPECT_GT(Fake.Requests("/files/untagged.mp3").size(), untaggedBefore);
}

TEST_F(RemoteSourcesTest, OneDriveChosenFolderIsListedByPathAndRenewsOnce)
{
    int lists = 0;
    // Counts list calls and refuses any token but the renewed one, answering with the 401 fixture.
    Fake.Route("GET", "/v1.0/drive/root:/Music:/children", [&](const TFakeRequest &request) {
        ++lists;
        if (request.Param("access_token") != "fresh")
            return TFakeReply::Fixture("onedrive/error-unauthenticated.json", 401);
        return TFakeReply::Text("{\"value\":[]}");
    });
    // The token endpoint hands back a new pair of access and refresh tokens.
    Fake.Route("GET", "/oauth20_token.srf", TFakeReply::Text("{\"access_token\":\"fresh\",\"refresh_token\":\"r2\"}"));
    Tokens.Set(TAccount::OneDrive, {"stale", "r1", {}});
    InstallCloudRenewers(Tokens, {"", "cid", "csecret"});

    EXPECT_TRUE(TOneDriveSync::Step(RemoteContext(), State, {"/Music"}, true));
    // Two lists: the refused one, and the retry after a single renewal.
    EXPECT_EQ(lists, 2);
    // The path's slash is sent as %2F inside the root:…: segment.
    EXPECT_EQ(Fake.Requests("/v1.0/drive/root:/Music:/children").first().RawPath, "/v1.0/drive/root:%2FMusic:/children");
    // The renewed pair is kept in the account tokens.
    EXPECT_EQ(Tokens.Token(TAccount::OneDrive), (TAccountToken{"fresh", "r2", {}}));
    EXPECT_EQ(State.Status(), "Синхронизации завершина");
}

TEST_F(RemoteSourcesTest, GoogleDriveSkipsTrashAndReadsWithTheToken)
{
    const QByteArray song = TaggedFile("g.mp3", "Google", "Track");
    // Answers by the q parameter. The root holds one live folder, one trashed folder and one
    // trashed file, D1 holds one file, and anything else is empty.
    Fake.Route("GET", "/drive/v2/files", [&](const TFakeRequest &request) {
        if (request.Param("q") == "'root' in parents")
            return TFakeReply::Text(Json(
                {{"items", QJsonArray{QJsonObject{{"id", "D1"}, {"title", "Music"}, {"mimeType", "application/vnd.google-apps.folder"},
                                                  {"explicitlyTrashed", false}},
                                      QJsonObject{{"id", "T1"}, {"title", "Old"}, {"mimeType", "application/vnd.google-apps.folder"},
                                                  {"explicitlyTrashed", true}},
                                      QJsonObject{{"id", "T2"}, {"title", "gone.mp3"}, {"mimeType", "audio/mpeg"},
                                                  {"explicitlyTrashed", true}, {"downloadUrl", Fake.BaseUrl() + "/files/g.mp3?e=download"}}}}}));
        if (request.Param("q") == "'D1' in parents")
            return TFakeReply::Text(Json({{"items", QJsonArray{QJsonObject{{"id", "G1"}, {"title", "Song.MP3"}, {"mimeType", "audio/mpeg"},
                                                                        {"explicitlyTrashed", false},
                                                                        {"downloadUrl", Fake.BaseUrl() + "/files/g.mp3?e=download"}}}}}));
        return TFakeReply::Text("{\"items\":[]}");
    });
    Serve("g.mp3", song);
    Tokens.Set(TAccount::Google, {"ya29.a", "1//r", {}});
    TSourceSynchState state(*DB, "GoogleDriveSynchAudios", "GoogleDrive synchronization audios", true);

    EXPECT_TRUE(TGoogleDriveSync::Step(RemoteContext(), state, {}, {}, true));
    EXPECT_EQ(Sources(4), QStringList{"G1|Google - Track"});
    const QList<TFakeRequest> reads = Fake.Requests("/files/g.mp3");
    ASSERT_FALSE(reads.isEmpty());
    // The download URL keeps its own e parameter and gets the access token added beside it.
    EXPECT_EQ(reads.first().Param("access_token"), "ya29.a");
    EXPECT_EQ(reads.first().Param("e"), "download");
    // The trashed folder is never listed.
    for (const TFakeRequest &request : Fake.Requests("/drive/v2/files"))
        EXPECT_NE(request.Param("q"), "'T1' in parents");

    // A chosen folder is listed by the last identifier of its path.
    Fake.ClearRequests();
    // Names and ids are backslash-separated paths; only the last id, D1, is listed, with a single
    // request.
    EXPECT_TRUE(TGoogleDriveSync::Step(RemoteContext(), state, {"Google Drive\\Music"}, {"root\\D1"}, true));
    ASSERT_EQ(Fake.Requests("/drive/v2/files").size(), 1);
    EXPECT_EQ(Fake.Requests("/drive/v2/files").first().Param("q"), "'D1' in parents");
}

TEST_F(RemoteSourcesTest, DropBoxAskesAMediaLinkPerNewFileAndAnExpiredTokenSignsOut)
{
    Serve("db.mp3", TaggedFile("db.mp3", "Box", "Song"));
    // The root lists a folder and a PDF; only the MP3 inside the folder becomes a source.
    Fake.Route("GET", "/1/metadata/auto//",
               TFakeReply::Text(Json({{"path", "/"}, {"is_dir", true},
                                      {"contents", QJsonArray{QJsonObject{{"path", "/Music"}, {"is_dir", true}},
                                                              QJsonObject{{"path", "/Getting Started.pdf"}, {"is_dir", false}}}}})));
    Fake.Route("GET", "/1/metadata/auto//Music",
               TFakeReply::Text(Json({{"path", "/Music"}, {"is_dir", true},
                                      {"contents", QJsonArray{QJsonObject{{"path", "/Music/My Song.mp3"}, {"is_dir", false}}}}})));
    Fake.Route("GET", "/1/media/auto//Music/My Song.mp3",
               TFakeReply::Text(Json({{"url", Fake.BaseUrl() + "/files/db.mp3"}, {"expires", "Sun, 15 Jan 2012 15:24:47 +0000"}})));
    Tokens.Set(TAccount::DropBox, {"dbx", {}, {}});
    TSourceSynchState state(*DB, "DropBoxSynchAudios", "DropBox synchronization audios", true);

    EXPECT_TRUE(TDropBoxSync::Step(RemoteContext(), state, {}, true));
    EXPECT_EQ(Sources(5), QStringList{"/Music/My Song.mp3|Box - Song"});
    // One media-link request for the one new file.
    EXPECT_EQ(Fake.Requests("/1/media/auto//Music/My Song.mp3").size(), 1);

    QList<TAccount> lost;
    QObject ui;
    // The lost-account handler records the account, clears its token and presses stop on the
    // state.
    Tokens.SetUi(&ui, {}, [&](TAccount account) {
        lost << account;
        Tokens.Clear(account);
        state.StopButtonClick();
    });
    // From now on the root listing refuses the token with the 401 fixture.
    Fake.Route("GET", "/1/metadata/auto//", TFakeReply::Fixture("dropbox/error-401-invalid-token.json", 401));
    // The step still returns true; the failure shows only in the status and the log.
    EXPECT_TRUE(TDropBoxSync::Step(RemoteContext(), state, {}, true));
    EXPECT_EQ(lost, QList<TAccount>{TAccount::DropBox});
    EXPECT_EQ(state.Status(), "Ошибка синхронизации");
    EXPECT_TRUE(Log().contains("DropBox synchronization audios error: Invalid OAuth request."));
}

// A list of 250 is read with offsets 0, 100 and 200; a page without audios ends the run even when the
// total has not been reached.
TEST_F(RemoteSourcesTest, VKPagesByOffsetAndStopsOnAnEmptyPage)
{
    // Count is the total the reply claims, Served is how many audios the fake really has, and
    // Offsets lists the expected offsets in order.
    struct TCase {
        int Count;
        int Served;
        QStringList Offsets;
    };
    // In the second case offset 100 gets only 50 audios, so the next offset is 150. There an empty
    // page ends the run, though 300 were claimed. In the first case the third page brings audios
    // 200 to 249, and the run ends at the claimed total without another request.
    for (const TCase &c : {TCase{250, 250, {"0", "100", "200"}}, TCase{300, 150, {"0", "100", "150"}}}) {
        Exec("DELETE FROM Artist");
        Fake.ClearRequests();
        // c is captured by value because the fake keeps this route after the loop iteration ends.
        Fake.Route("GET", "/method/audio.get", [c](const TFakeRequest &request) {
            const int offset = request.Param("offset").toInt();
            QJsonArray items;
            // Serves items from the offset up to the requested count or up to Served, whichever
            // comes first.
            for (int i = offset; i < std::min(offset + request.Param("count").toInt(), c.Served); ++i)
                items.append(QJsonObject{{"id", 1000 + i}, {"owner_id", 42}, {"artist", "VK Artist"},
                                         {"title", QString("Song %1").arg(i)}, {"duration", 180}});
            return TFakeReply::Text(Json({{"response", QJsonObject{{"count", c.Count}, {"items", items}}}}));
        });
        Tokens.Set(TAccount::VK, {"vk-token", {}, "42"});
        TSourceSynchState state(*DB, "VKSynchAudios", "VK synchronization audios", true);
        EXPECT_TRUE(TVKSync::Step(RemoteContext(), state, true));
        QStringList offsets;
        for (const TFakeRequest &request : Fake.Requests("/method/audio.get")) {
            offsets << request.Param("offset");
            EXPECT_EQ(request.Param("owner_id"), "42");
            // Every page asks for 100 audios of user 42.
            EXPECT_EQ(request.Param("count"), "100");
        }
        EXPECT_EQ(offsets, c.Offsets) << c.Count;
        EXPECT_EQ(Count("TrackSources", "id_source_from = 2"), c.Served);
        // The first stream is the owner id and the audio id joined by an underscore.
        EXPECT_EQ(Scalar("SELECT stream FROM TrackSources ORDER BY id LIMIT 1").toString(), "42_1000");
        EXPECT_EQ(state.Status(), "Синхронизации завершина");
    }
}

TEST_F(RemoteSourcesTest, VKFailedRenewalSignsOutAndEndsInterrupted)
{
    // Every audio.get answers with the authorization-failed fixture.
    Fake.Route("GET", "/method/audio.get", TFakeReply::Fixture("vk/error-5-user-authorization-failed.json"));
    Tokens.Set(TAccount::VK, {"vk-token", {}, "42"});
    TSourceSynchState state(*DB, "VKSynchAudios", "VK synchronization audios", true);
    QObject ui;
    int lost = 0;
    // The handler counts lost accounts and presses stop on the state.
    Tokens.SetUi(&ui, {}, [&](TAccount) {
        ++lost;
        state.StopButtonClick();
    });
    EXPECT_TRUE(TVKSync::Step(RemoteContext(), state, true));
    EXPECT_EQ(lost, 1);
    // Stopping gives the interrupted status, and the end line is still logged.
    EXPECT_EQ(state.Status(), "Синхронизация прервана");
    const QStringList log = Log();
    EXPECT_TRUE(log.contains("VK update access token failed"));
    EXPECT_TRUE(log.contains("VK synchronization audios end"));
}

// Kind is both the file extension and the encoder choice, Seconds the length, and MaxBytes the
// most the reader may fetch.
struct TTagCase {
    const char *Kind;
    int Seconds;
    qint64 MaxBytes;
};

class RemoteTags : public RemoteSourcesTest, public ::testing::WithParamInterface<TTagCase> {};

// Tags arrive without the file: an MP3 with ID3v2 and a FLAC cost their headers, not their audio.
TEST_P(RemoteTags, ReadOnlyWhatTheTagsNeed)
{
    const QByteArray bytes = EncodedAudio(GetParam().Kind, GetParam().Seconds, "Сеть", "Запись");
    const QString url = Serve(QString("t.") + GetParam().Kind, bytes);
    const TRemoteTags tags = TRemoteTagReader::Read(url);
    EXPECT_TRUE(tags.Opened);
    EXPECT_EQ(tags.Artist, "Сеть");
    EXPECT_EQ(tags.Title, "Запись");
    EXPECT_EQ(tags.Album, "Remote");
    // The length read from the headers may be off by up to 1.5 s.
    EXPECT_NEAR(double(tags.DurationMs), GetParam().Seconds * 1000.0, 1500.0);
    EXPECT_LT(tags.BytesRead, GetParam().MaxBytes) << "of " << bytes.size();
    // The file must be over four times the limit, so staying under the limit proves the audio was
    // not fetched: 90 s at 128 kbit/s is about 1.44 MB, against 256 KiB.
    EXPECT_GT(bytes.size(), 4 * GetParam().MaxBytes);
}

INSTANTIATE_TEST_SUITE_P(Remote, RemoteTags,
                         ::testing::Values(TTagCase{"mp3", 90, 256 * 1024}, TTagCase{"flac", 120, 256 * 1024}),
                         [](const auto &info) { return std::string(info.param.Kind); });

TEST_F(RemoteSourcesTest, NotMediaIsNotOpened)
{
    const TRemoteTags page = TRemoteTagReader::Read(Serve("page.mp3", "<html><body>Sign in</body></html>"));
    // An HTML page may open, but it must not yield an artist or a title.
    EXPECT_FALSE(page.Opened && (!page.Artist.isEmpty() || !page.Title.isEmpty()));
    // No route serves this path, so the reader must report it unopened.
    const TRemoteTags missing = TRemoteTagReader::Read(Fake.BaseUrl() + "/files/none.mp3");
    EXPECT_FALSE(missing.Opened);
}

// The Last.fm library: an artist already in the library costs nothing more; another is identified by
// its first track that MusicBrainz knows for sure (a track whose MBID finds nothing is searched again by
// name) and added with its downloads queued; the run always counts as complete.
TEST_F(RemoteSourcesTest, LastFMLibraryFollowsTheArtistsItCanIdentify)
{
    // Known Band is already in the library, so the step asks nothing about it.
    Exec("INSERT INTO Artist (name, date_added, name_folded) VALUES ('Known Band', '2026-01-01', tl_fold('known band'))");
    Fake.Route("GET", "/2.0/",
               TFakeReply::Text(R"({"artists":{"artist":[{"name":"Known Band","playcount":"5"},{"name":"New Band","playcount":"3"}],)"
                                R"("@attr":{"user":"me","page":"1","perPage":"100","totalPages":"1","total":"2"}}})"),
               {{"method", "library.getArtists"}});
    // The first track has an MBID the MusicBrainz fake does not know, and the second has none.
    Fake.Route("GET", "/2.0/",
               TFakeReply::Text(R"({"artisttracks":{"track":[{"name":"Unknown Song","mbid":"aaaaaaaa-0000-0000-0000-000000000001"},)"
                                R"({"name":"Hit","mbid":""}],"@attr":{"user":"me","artist":"New Band"}}})"),
               {{"method", "user.getArtistTracks"}});
    // Only Hit is known to the MusicBrainz fake, and it carries New Band's artist MBID.
    MusicBrainz.Recording("Hit", "New Band", {"rec-hit", "Hit", "11111111-2222-3333-4444-555555555555", "New Band"});
    Tokens.Set(TAccount::LastFM, {"sk", {}, "me"});
    TSyncContext context = RemoteContext();
    context.LastFMApiKey = "apikey";
    context.LastFMSecret = "secret";
    TSourceSynchState state(*DB, "LastFMSynchLib", "Last.fm synchronization library", true);

    EXPECT_TRUE(TLastFMLibrarySync::Step(context, state, true));
    EXPECT_EQ(state.Status(), "Синхронизации завершина");
    const QList<TFakeRequest> tracks = Fake.Requests("/2.0/");
    int artistTracks = 0;
    for (const TFakeRequest &request : tracks)
        if (request.Param("method") == "user.getArtistTracks") {
            ++artistTracks;
            EXPECT_EQ(request.Param("artist"), "New Band");
            // At most five tracks are asked for each artist.
            EXPECT_EQ(request.Param("limit"), "5");
        }
    EXPECT_EQ(artistTracks, 1);
    // The unknown MBID is searched by rid, then that track by name and artist; when that also
    // finds nothing, Hit is searched by name and identifies the artist.
    EXPECT_EQ(MusicBrainz.Searches(), (QStringList{"rid:aaaaaaaa-0000-0000-0000-000000000001",
                                                   "recording:\"Unknown Song\" AND artist:\"New Band\"",
                                                   "recording:\"Hit\" AND artist:\"New Band\""}));
    EXPECT_EQ(Scalar("SELECT mbid FROM Artist WHERE name = 'New Band'").toString(), "11111111-2222-3333-4444-555555555555");
    EXPECT_EQ(Count("Download"), 3);
    EXPECT_TRUE(Log().contains("Last.fm synchronization library end"));
}

// A long folder comes in pages: the files of every page are imported.
TEST_F(RemoteSourcesTest, LongFoldersAreReadPageByPage)
{
    const QString a = Serve("a.mp3", TaggedFile("a.mp3", "Pages", "First"));
    const QString b = Serve("b.mp3", TaggedFile("b.mp3", "Pages", "Second"));
    // The first page is matched by its token and links to a second page by a skip token. That
    // route needs the token too, so the link must be followed with it.
    Fake.Route("GET", "/v1.0/drive/root/children",
               TFakeReply::Text(Json({{"value", QJsonArray{OneDriveFile("a.mp3", "P1", a)}},
                                      {"@odata.nextLink", Fake.BaseUrl() + "/v1.0/drive/root/children?$skiptoken=s2"}})),
               {{"access_token", "od"}});
    Fake.Route("GET", "/v1.0/drive/root/children", TFakeReply::Text(Json({{"value", QJsonArray{OneDriveFile("b.mp3", "P2", b)}}})),
               {{"$skiptoken", "s2"}, {"access_token", "od"}});
    Tokens.Set(TAccount::OneDrive, {"od", "r", {}});
    EXPECT_TRUE(TOneDriveSync::Step(RemoteContext(), State, {}, true));
    EXPECT_EQ(Sources(3), (QStringList{"P1|Pages - First", "P2|Pages - Second"}));

    // Google Drive pages by nextPageToken; its plus sign must come back unchanged in pageToken.
    Fake.Route("GET", "/drive/v2/files", [&](const TFakeRequest &request) {
        if (request.Param("pageToken").isEmpty())
            return TFakeReply::Text(Json({{"items", QJsonArray{QJsonObject{{"id", "G1"}, {"title", "a.mp3"}, {"mimeType", "audio/mpeg"},
                                                                          {"downloadUrl", a + "?e=1"}}}},
                                          {"nextPageToken", "page+2"}}));
        EXPECT_EQ(request.Param("pageToken"), "page+2");
        return TFakeReply::Text(Json({{"items", QJsonArray{QJsonObject{{"id", "G2"}, {"title", "b.mp3"}, {"mimeType", "audio/mpeg"},
                                                                      {"downloadUrl", b + "?e=1"}}}}}));
    });
    Tokens.Set(TAccount::Google, {"g", "r", {}});
    TSourceSynchState state(*DB, "GoogleDriveSynchAudios", "GoogleDrive synchronization audios", true);
    EXPECT_TRUE(TGoogleDriveSync::Step(RemoteContext(), state, {}, {}, true));
    EXPECT_EQ(Sources(4), (QStringList{"G1|Pages - First", "G2|Pages - Second"}));
}

// The items of a remote run come in by their tags; MusicBrainz is asked afterwards, per artist, by the
// identification (which a refused search does not stop).
TEST_F(RemoteSourcesTest, RemoteItemsComeInByTheirTagsWithoutAskingMusicBrainz)
{
    const QString refused = Serve("refused.mp3", TaggedFile("r.mp3", "A", "refused"));
    const QString fine = Serve("fine.mp3", TaggedFile("f.mp3", "C", "fine"));
    Fake.Route("GET", "/v1.0/drive/root/children",
               TFakeReply::Text(Json({{"value", QJsonArray{OneDriveFile("1.mp3", "F1", refused), OneDriveFile("2.mp3", "F2", fine)}}})));
    Tokens.Set(TAccount::OneDrive, {"od-access", "od-refresh", {}});
    EXPECT_TRUE(TOneDriveSync::Step(RemoteContext(), State, {}, true));
    // Each source name is the artist and title tags joined by ' - '.
    EXPECT_EQ(Sources(3), (QStringList{"F1|A - refused", "F2|C - fine"}));
    EXPECT_EQ(State.Status(), "Синхронизации завершина");

    Fake.Route("GET", "/method/audio.get", [](const TFakeRequest &request) {
        QJsonArray items;
        if (request.Param("offset") == "0") {
            items.append(QJsonObject{{"id", 1}, {"owner_id", 42}, {"artist", "A"}, {"title", "refused"}, {"duration", 180}});
            items.append(QJsonObject{{"id", 2}, {"owner_id", 42}, {"artist", "C"}, {"title", "fine too"}, {"duration", 180}});
        }
        return TFakeReply::Text(Json({{"response", QJsonObject{{"count", 2}, {"items", items}}}}));
    });
    Tokens.Set(TAccount::VK, {"vk-token", {}, "42"});
    TSourceSynchState vk(*DB, "VKSynchAudios", "VK synchronization audios", true);
    EXPECT_TRUE(TVKSync::Step(RemoteContext(), vk, true));
    EXPECT_EQ(Sources(2), (QStringList{"42_1|A - refused", "42_2|C - fine too"}));
    EXPECT_EQ(vk.Status(), "Синхронизации завершина");
    EXPECT_TRUE(MusicBrainz.Searches().isEmpty());
    // A and C have one row each, though both came from OneDrive and from VK, and each has
    // awaiting_mbid 1.
    EXPECT_EQ(Scalar("SELECT group_concat(name || ' ' || awaiting_mbid, ', ') FROM (SELECT * FROM Artist ORDER BY id)").toString(), "A 1, C 1");
}
