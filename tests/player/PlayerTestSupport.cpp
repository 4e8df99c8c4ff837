#include "PlayerTestSupport.h"

#include "player/FindArtistMBID.h"
#include "player/SourceKinds.h"
#include "services/MusicBrainz.h"
#include "storage/SqlQuery.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

QString LongTone()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath("long-tone.wav");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=12:sample_rate=8000",
                                "-c:a", "pcm_s16le", file});
        if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0)
            ADD_FAILURE() << "ffmpeg could not make the long tone";
        return file;
    }();
    return path;
}

QString LongVideo()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath("long-video.mkv");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=320x180:d=12:r=10", "-f", "lavfi", "-i",
                                "sine=frequency=330:duration=12:sample_rate=8000", "-c:v", "mpeg4", "-c:a", "libvorbis",
                                "-shortest", file});
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
            ADD_FAILURE() << "ffmpeg could not make the long video";
        return file;
    }();
    return path;
}

TEngineConfig TestEngine()
{
    TEngineConfig config;
    config.AudioOutput = "null";
    config.Video = TVideoRenderer::None;
    return config;
}

TPlayerRecorder::TPlayerRecorder(TPlayerFrame &player)
{
    QObject::connect(&player, &TPlayerFrame::TrackStatusBroadcast, &player, [this](int s) { Statuses << s; });
    QObject::connect(&player, &TPlayerFrame::TrackRetryShow, &player, [this](const QString &t) { Dialogs << t; });
    QObject::connect(&player, &TPlayerFrame::MessageShown, &player, [this](const QString &t) { Messages << t; });
}

TPlayerTest::TPlayerTest()
{
    Db.Connect();
    TFindArtistMBID::SetRecordingSearch([](const QString &) { return std::vector<TMBRecording>(); });
    TSourceKinds::Instance().SetSearches({std::make_shared<TYouTubeSourceSearch>("test-key"),
                                          std::make_shared<TSoundCloudSourceSearch>("test-client")});
    Player = std::make_unique<TPlayerFrame>(&Db, TestEngine());
    Player->SetVisible(true);
    Recorder = std::make_unique<TPlayerRecorder>(*Player);
}

TPlayerTest::~TPlayerTest()
{
    Player.reset();
    TSourceKinds::Instance().ResetSearches();
    TSourceKinds::Instance().SetTokenCheck({});
    for (int kind = stVK; kind <= stDropBox; ++kind)
        TSourceKinds::Instance().SetResolver(TSourceType(kind), {});
    TFindArtistMBID::SetRecordingSearch({});
}

TTrackItem *TPlayerTest::Row(const QString &title, const QString &artist, int trackId)
{
    auto *row = new TTrackItem(Player.get(), &RowOwner);
    row->SetOrigTitle(title);
    row->SetOrigArtist(artist);
    row->TrackID = trackId;
    return row;
}

TTrackItem *TPlayerTest::FileRow(const QString &path)
{
    TTrackItem *row = Row(QFileInfo(path).fileName(), QString());
    row->Sources().Add(QFileInfo(path).fileName(), stFile, QString(), path);
    return row;
}

void TPlayerTest::Load(const QList<TTrackItem *> &rows, int play)
{
    Player->SendPlaylistTrack(rows);
    if (play >= 0)
        Player->TrackPlay(Player->Track(play));
}

bool TPlayerTest::WaitStatus(TTrackStatus status, int timeoutMs)
{
    return WaitUntil([&] { return Player->CurrentTrackStatus() == status && Player->CurrentTrack(); }, timeoutMs);
}

bool TPlayerTest::WaitLookup(TTrackItem *item, int timeoutMs)
{
    return WaitUntil([&] { return !item->LookupSourcesNow(); }, timeoutMs);
}

QString TPlayerTest::Playing() const
{
    const TTrackItem *entry = Player->CurrentTrack();
    const TSourceItem *source = entry ? entry->Sources().SelectedItem() : nullptr;
    return source ? source->Stream : QString();
}

void AddLibraryTrack(TSqlConnection &connection)
{
    connection.ExecDirect(QStringLiteral(R"SQL(
INSERT INTO Artist (id, name, mbid) VALUES (1, 'Band', 'mbid-band');
INSERT INTO Album (id, id_artist, title, date, id_type) VALUES (1, 1, 'Record', '2001', 1);
INSERT INTO AlbumRelease (id, id_album, title, date) VALUES (1, 1, 'Record', '2001');
INSERT INTO Track (id, id_album_release, number, title, time, recording_mbid) VALUES (1, 1, '1', 'Song', 200, 'rec-song');
)SQL"));
}

void AddTrackSource(TSqlConnection &connection, int trackId, const QString &name, int kind, const QString &stream)
{
    TSqlQuery(connection, QStringLiteral("add"),
              QStringLiteral("INSERT INTO TrackSources (id_track, source_name, id_source_from, stream) "
                             "VALUES (:t, :n, :k, :s)"))
        .Bind(QStringLiteral("t"), trackId)
        .Bind(QStringLiteral("n"), name)
        .Bind(QStringLiteral("k"), kind)
        .Bind(QStringLiteral("s"), stream)
        .Exec();
}
