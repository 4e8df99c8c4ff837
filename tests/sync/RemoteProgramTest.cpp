// The real program started with seeded account tokens and the services on a loopback fake: its first
// hourly pass imports the VK audio list and the files of the three drives, with tags read from the
// files the fake serves.
#include "SyncTestSupport.h"

#include "support/Endpoints.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <csignal>

namespace {

// Path of the built program, fixed at compile time through TUNELARK_TEST_PROGRAM_DIR.
const QString kProgram = QStringLiteral(TUNELARK_TEST_PROGRAM_DIR "/tunelark");

QByteArray Json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Writes a tagged audio file into a temporary folder and returns its bytes, read before the folder
// is removed at return.
QByteArray TaggedBytes(const QString &name, const QString &artist, const QString &title)
{
    QTemporaryDir dir;
    WriteAudioFile(dir.filePath(name), artist, title);
    QFile file(dir.filePath(name));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

class RemoteProgramTest : public TSyncFixture {
protected:
    // Registers one fake answer for each call the program's first pass makes: empty charts, a VK
    // audio list, and one tagged file on each of the three drives.
    RemoteProgramTest()
    {
        for (const char *chart : {"/rss/charts/billboard-200", "/rss/charts/hot-100", "/rss/charts/artist-100"})
            Fake.Route("GET", chart, TFakeReply::Text("<rss><channel/></rss>", 200, "application/rss+xml"));
        Fake.Route("GET", "/method/audio.get", [](const TFakeRequest &request) {
            QJsonArray items;
            // Items come back only for the seeded token and user id, so the later stream check
            // also proves the program sent the seeded settings; any other request gets an empty
            // list.
            if (request.Param("access_token") == "vk-seed" && request.Param("owner_id") == "42")
                for (int i = 0; i < 3; ++i)
                    items.append(QJsonObject{{"id", 500 + i}, {"owner_id", 42}, {"artist", "VK Band"},
                                             {"title", QString("Track %1").arg(i)}, {"duration", 200}});
            return TFakeReply::Text(Json({{"response", QJsonObject{{"count", items.size()}, {"items", items}}}}));
        });
        // Serves a tagged file under /files/<name> and returns its URL, so each drive listing
        // points at bytes with real tags.
        const auto file = [this](const QString &name, const QString &artist, const QString &title) {
            Fake.Route("GET", "/files/" + name, TFakeReply::Text(TaggedBytes(name, artist, title), 200, "audio/mpeg"));
            return Fake.BaseUrl() + "/files/" + name;
        };
        Fake.Route("GET", "/v1.0/drive/root/children",
                   TFakeReply::Text(Json({{"value", QJsonArray{QJsonObject{{"name", "one.mp3"}, {"id", "OD-1"}, {"file", QJsonObject{}},
                                                                           {"@content.downloadUrl", file("one.mp3", "Cloud One", "Sky")}}}}})));
        // The Google Drive download URL carries its own query, which has to survive when the token
        // is added to it.
        Fake.Route("GET", "/drive/v2/files",
                   TFakeReply::Text(Json({{"items", QJsonArray{QJsonObject{{"id", "GD-1"}, {"title", "two.mp3"}, {"mimeType", "audio/mpeg"},
                                                                           {"explicitlyTrashed", false},
                                                                           {"downloadUrl", file("two.mp3", "Cloud Two", "Rain") + "?e=download"}}}}})));
        Fake.Route("GET", "/1/metadata/auto//",
                   TFakeReply::Text(Json({{"path", "/"}, {"is_dir", true},
                                          {"contents", QJsonArray{QJsonObject{{"path", "/three.mp3"}, {"is_dir", false}}}}})));
        Fake.Route("GET", "/1/media/auto//three.mp3", TFakeReply::Text(Json({{"url", file("three.mp3", "Cloud Three", "Snow")}})));
        // Turns on audio sync for all four accounts with seeded tokens; these values are the ones
        // the log must never show.
        Exec("INSERT INTO Settings (key, value) VALUES ('VKAccessToken', 'vk-seed'), ('VKUserID', '42'), ('VKSynchAudios', 1), "
             "('OneDriveAccessToken', 'od-seed'), ('OneDriveRefreshToken', 'od-refresh'), ('OneDriveSynchAudios', 1), "
             "('GoogleAccessToken', 'g-seed'), ('GoogleRefreshToken', 'g-refresh'), ('GoogleDriveSynchAudios', 1), "
             "('DropBoxAccessToken', 'd-seed'), ('DropBoxSynchAudios', 1)");
        // The fixture's database object is released before the program opens the same data folder.
        DB.reset();
    }
    QString Query(const QString &sql)
    {
        // A fresh connection for each query reads what the program wrote.
        TSqlConnection connection("check", DataFolder() + "data", TSqlConnection::TOptions{true, false, false, 2000});
        TSqlQuery query(connection, "check", sql);
        query.Exec();
        // Returns the first column of the first row, or an empty string when no row comes back.
        return query.IsEmpty() ? QString() : query.Rows().Data.first().first().toString();
    }

    TEndpointsScope AllServices{TEndpointsScope::At(Fake, EndpointNames())};
    QProcess Program;
};

} // namespace

TEST_F(RemoteProgramTest, SeededAccountsImportTheirAudiosAsTheirKinds)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment(); // TUNELARK_ENDPOINTS included
    env.insert("TUNELARK_DATA_DIR", DataFolder());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TUNELARK_NONINTERACTIVE", "1");
    Program.setProcessEnvironment(env);
    Program.setProcessChannelMode(QProcess::ForwardedChannels);
    Program.start(kProgram, {});
    ASSERT_TRUE(Program.waitForStarted(10000));

    // The run counts as done once all four sources have logged their end line.
    const QStringList ends = {"VK synchronization audios end", "OneDrive synchronization audios end",
                              "GoogleDrive synchronization audios end", "DropBox synchronization audios end"};
    QElapsedTimer timer;
    timer.start();
    const auto done = [&] {
        const QStringList log = Log();
        for (const QString &end : ends)
            if (!log.contains(end))
                return false;
        return true;
    };
    // Polls every 100 ms and stops after 90 s, or at once if the program is no longer running.
    while (!done() && timer.elapsed() < 90000 && Program.state() == QProcess::Running)
        QThread::msleep(100);
    EXPECT_TRUE(done()) << Log().join('\n').toStdString();
    ::kill(static_cast<pid_t>(Program.processId()), SIGTERM);
    // SIGTERM asks the program to quit; exit code 0 shows it shut down cleanly.
    ASSERT_TRUE(Program.waitForFinished(20000));
    EXPECT_EQ(Program.exitCode(), 0);

    // Kind 2 is VK; each stream is the owner id and the audio id joined by an underscore.
    EXPECT_EQ(Query("SELECT group_concat(stream, ' ') FROM (SELECT stream FROM TrackSources WHERE id_source_from = 2 ORDER BY stream)"),
              "42_500 42_501 42_502");
    // Kinds 3, 4 and 5 are OneDrive, Google Drive and Dropbox; each source name joins the artist
    // and title tags of the served file with ' - '.
    EXPECT_EQ(Query("SELECT group_concat(id_source_from || ':' || stream || ':' || source_name, ' | ') FROM "
                    "(SELECT * FROM TrackSources WHERE id_source_from IN (3, 4, 5) ORDER BY id_source_from)"),
              "3:OD-1:Cloud One - Sky | 4:GD-1:Cloud Two - Rain | 5:/three.mp3:Cloud Three - Snow");
    // The Google Drive file was fetched with the seeded access token as a query parameter.
    EXPECT_EQ(Fake.Requests("/files/two.mp3").first().Param("access_token"), "g-seed");
    // No log line may contain any access or refresh token.
    for (const QString &line : Log())
        for (const char *secret : {"vk-seed", "od-seed", "g-seed", "d-seed", "od-refresh", "g-refresh"})
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
}
