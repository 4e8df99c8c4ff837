#include "SyncTestSupport.h"

#include "support/FileNames.h"
#include "sync/TrackImport.h"

#include <fileref.h>
#include <tpropertymap.h>
#include <cstdio>
#include <unistd.h>

#include "sync/LocalFilesSync.h"
#include "sync/SourceStep.h"
#include "sync/SourceSynchState.h"

#include <QDir>
#include <QFile>
#include <QLocale>

namespace {

class LocalFilesTest : public TSyncFixture {
protected:
    LocalFilesTest() : State(*DB, "LocalFilesSynch", "LocalFiles synchronization audios", false) {}

    QString Root() const { return FFiles.path(); }
    QString File(const QString &relative) const { return FFiles.filePath(relative); }
    bool Run(const QStringList &excluded = {})
    {
        return RunSourceStep(
            State, true,
            [&](TStatusReporter &status) {
                TLocalFilesSync sync(Context(), State, status);
                for (const QString &folder : excluded)
                    sync.ExcludeFolder(folder);
                return sync.Run({Root()});
            },
            TStepErrorText::WithMessage);
    }
    QStringList Streams(const QString &where = "1")
    {
        TSqlQuery q(DB->Connection(TDbRole::Main), "q", "SELECT stream FROM TrackSources WHERE " + where + " ORDER BY stream");
        q.Exec();
        QStringList streams;
        for (const QVariantList &row : q.Rows().Data)
            streams.append(row[0].toString().mid(Root().size() + 1));
        return streams;
    }
    QString NextRun(int days) const
    {
        return "Следующая синхронизация: " + QLocale().toString(ManualClock.Now().date().addDays(days), QLocale::ShortFormat);
    }

    QTemporaryDir FFiles;
    TSourceSynchState State;
};

} // namespace

TEST_F(LocalFilesTest, NewAudioFilesAreImportedWithTheirTagsAndKnownOnesSkipped)
{
    WriteAudioFile(File("Группа/Альбом/01.mp3"), "Группа", "Песня", "Альбом", 1, "1999-05-01");
    WriteAudioFile(File("Группа/Альбом/02.flac"), "Группа", "Second", "Альбом", 2, "1999-05-01");
    WriteAudioFile(File("loose/only-title.MP3"), "", "Lonely");
    WriteAudioFile(File("loose/untagged.mp3"), "", "");
    QFile junk(File("loose/junk.mp3"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not audio at all");
    junk.close();
    WriteAudioFile(File("loose/cover.jpg.mp3x"), "X", "Not an audio name");

    EXPECT_TRUE(Run());
    EXPECT_EQ(Streams(), (QStringList{"loose/only-title.MP3", "Группа/Альбом/01.mp3", "Группа/Альбом/02.flac"}));
    EXPECT_EQ(Scalar("SELECT group_concat(Artist.name || '|' || Album.title || '|' || Album.date || '|' || number || '|' || "
                     "Track.title || '|' || (time BETWEEN 0 AND 1), ';') FROM Artist, Album, AlbumRelease, Track "
                     "WHERE Album.id_artist = Artist.id AND AlbumRelease.id_album = Album.id AND "
                     "Track.id_album_release = AlbumRelease.id ORDER BY Track.id")
                  .toString(),
              "Неизвесный исполнитель|Неизвесный альбом|||Lonely|1;Группа|Альбом|1999-05-01|1|Песня|1;"
              "Группа|Альбом|1999-05-01|2|Second|1");
    EXPECT_EQ(MusicBrainz.Searches().size(), 3);
    EXPECT_EQ(State.Status(), "Синхронизации завершина");
    EXPECT_EQ(DB->GetSettingStr("LocalFilesSynchLastCheck"), "2026-01-15");

    // A second run reads no tags of known files and asks nothing.
    EXPECT_TRUE(Run());
    EXPECT_EQ(Count("TrackSources"), 3);
    EXPECT_EQ(MusicBrainz.Searches().size(), 3);
    const QStringList log = Log();
    EXPECT_EQ(log.count("LocalFiles synchronization audios start forced"), 2);
    EXPECT_EQ(log.count("LocalFiles synchronization audios end"), 2);
}

TEST_F(LocalFilesTest, ExcludedFoldersAndFolderLinksAreNotEntered)
{
    WriteAudioFile(File("music/keep/a.mp3"), "A", "a");
    WriteAudioFile(File("music/Skip/b.mp3"), "A", "b");
    WriteAudioFile(File("music/Skip/deeper/c.mp3"), "A", "c");
    WriteAudioFile(File("music/Skipped/d.mp3"), "A", "d");
    WriteAudioFile(File("elsewhere/e.mp3"), "A", "e");
    WriteAudioFile(File("elsewhere/f.mp3"), "A", "f");
    ASSERT_TRUE(QFile::link(File("elsewhere"), File("music/folder-link")));
    ASSERT_TRUE(QFile::link(File("elsewhere/f.mp3"), File("music/file-link.mp3")));
    // A link loop would never end if links were followed.
    ASSERT_TRUE(QFile::link(File("music"), File("music/keep/loop")));

    EXPECT_TRUE(RunSourceStep(State, true, [&](TStatusReporter &status) {
        TLocalFilesSync sync(Context(), State, status);
        sync.ExcludeFolder(File("music/SKIP/"));
        return sync.Run({File("music")});
    }));
    EXPECT_EQ(Streams(), (QStringList{"music/Skipped/d.mp3", "music/file-link.mp3", "music/keep/a.mp3"}));
}

TEST_F(LocalFilesTest, StopInADeepTreeEndsAfterTheCurrentFoldersFiles)
{
    WriteAudioFile(File("top.mp3"), "A", "top");
    WriteAudioFile(File("a/1.mp3"), "A", "a1");
    WriteAudioFile(File("a/b/1.mp3"), "A", "b1");
    WriteAudioFile(File("a/b/c/1.mp3"), "A", "c1");
    WriteAudioFile(File("a/b/c/2.mp3"), "A", "c2");
    WriteAudioFile(File("a/z/1.mp3"), "A", "z1");
    // The press arrives while the first file (the deepest folder's) waits for the web service.
    ManualClock.OnSleep = [&](qint64) {
        if (!State.StopRequested())
            State.StopButtonClick();
    };
    Run();
    ManualClock.OnSleep = nullptr;
    EXPECT_EQ(Streams(), (QStringList{"a/b/c/1.mp3", "a/b/c/2.mp3"}));
    EXPECT_EQ(State.Status(), "Синхронизация прервана");
    EXPECT_EQ(DB->GetSettingStr("LocalFilesSynchLastCheck"), "");
}

TEST_F(LocalFilesTest, ArtistStillDownloadingKeepsTheOldDateAndTheFileComesBack)
{
    State.SynchClick(true);
    WriteAudioFile(File("new.mp3"), "Famous", "Hit");
    WriteAudioFile(File("plain.mp3"), "Plain", "Song");
    MusicBrainz.Recording("Hit", "Famous", {"rec-hit", "Hit", "mb-famous", "Famous"});
    EXPECT_TRUE(RunSourceStep(State, false, [&](TStatusReporter &status) {
        return TLocalFilesSync(Context(), State, status).Run({Root()});
    }));
    EXPECT_EQ(Streams(), QStringList{"plain.mp3"});
    EXPECT_EQ(DB->GetSettingStr("LocalFilesSynchLastCheck"), "");
    EXPECT_EQ(State.Status(), "Следующая синхронизация: Сегодня в течении часа");
    EXPECT_TRUE(State.Due(ManualClock.Now().addSecs(3600)));
    // Both new artists reach the list in one hand-back, the one still downloading with its mark.
    EXPECT_EQ(Views.Calls(), QStringList{"ArtistsAdded Famous*,Plain"});
}

TEST_F(LocalFilesTest, WithMusicBrainzUnreachableEveryFileArrivesByItsTagsAndItsArtistIsIdentifiedLater)
{
    State.SynchClick(true);
    WriteAudioFile(File("a/1.mp3"), "Кино", "Группа крови");
    WriteAudioFile(File("a/2.mp3"), "Кино", "Звезда");
    WriteAudioFile(File("b/3.mp3"), "Nobody Knows", "Song");
    {
        TEndpointsScope closed(QStringLiteral("musicbrainz"), QStringLiteral("http://127.0.0.1:1"));
        EXPECT_TRUE(Run());
    }
    EXPECT_EQ(Streams(), (QStringList{"a/1.mp3", "a/2.mp3", "b/3.mp3"}));
    const QStringList log = Log();
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const QString &l) { return l.startsWith("MusicBrainz unreachable"); }), 1)
        << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("LocalFiles synchronization audios end"));
    EXPECT_EQ(DB->GetSettingStr("LocalFilesSynchLastCheck"), ""); // not complete: tried again within the hour
    EXPECT_EQ(Count("Artist", "awaiting_mbid = 1 AND mbid IS NULL"), 2);

    // The service answers again: one search per waiting artist, none per file.
    MusicBrainz.Recording("Группа крови", "Кино", {"rec-blood", "Группа крови", "mb-kino", "Кино"});
    EXPECT_TRUE(Run());
    EXPECT_EQ(MusicBrainz.Searches(), (QStringList{"recording:\"Группа крови\" AND artist:\"Кино\"",
                                                   "recording:\"Song\" AND artist:\"Nobody Knows\""}));
    EXPECT_EQ(Scalar("SELECT group_concat(name || ' ' || ifnull(mbid, '-') || ' ' || awaiting_mbid, ', ') FROM "
                     "(SELECT * FROM Artist ORDER BY id)").toString(),
              "Кино mb-kino 0, Nobody Knows - 0");
    EXPECT_EQ(Scalar("SELECT group_concat(id_type || ' ' || value, ', ') FROM (SELECT * FROM Download ORDER BY id)").toString(),
              QStringLiteral("0 1, 0 2, 3 mb-kino, 0 1, 2 mb-kino"));
    EXPECT_TRUE(Views.Calls().contains(QStringLiteral("ArtistDownloadQueued 1 mb-kino")));
    EXPECT_TRUE(Log().contains("Artist Кино [mb-kino] identified"));
    EXPECT_EQ(Streams().size(), 3);
}

TEST_F(LocalFilesTest, AFailureOfOneFileSkipsItAndTheRunGoesOn)
{
    State.SynchClick(true);
    const QString longTitle(70000, u'я');
    WriteAudioFile(File("1.mp3"), "A", "refused");
    WriteAudioFile(File("2.mp3"), "B", longTitle);
    WriteAudioFile(File("3.mp3"), "C", "fine");
    Fake.Route("GET", "/ws/2/recording/", TFakeReply::Text("<error><text>Invalid query</text></error>", 400),
               {{"query", "recording:\"refused\" AND artist:\"A\""}});
    EXPECT_TRUE(Run());
    // The long title is cut for the query and stored whole.
    EXPECT_EQ(Streams(), (QStringList{"2.mp3", "3.mp3"}));
    EXPECT_EQ(Scalar("SELECT length(title) FROM Track WHERE title LIKE 'я%'").toInt(), 70000);
    EXPECT_TRUE(MusicBrainz.Searches().contains("recording:\"" + longTitle.left(MaxQueryTagLength) + "\" AND artist:\"B\""));
    const QStringList log = Log();
    EXPECT_TRUE(log.contains("LocalFiles synchronization audios skip " + File("1.mp3") + " error: HTTP 400: Invalid query"))
        << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("LocalFiles synchronization audios end"));
    EXPECT_EQ(DB->GetSettingStr("LocalFilesSynchLastCheck"), ManualClock.Now().date().toString("yyyy-MM-dd"));
}

TEST_F(LocalFilesTest, NamesThatAreNotUtf8AndTrackNumbersAsTheTagWritesThem)
{
    WriteAudioFile(File("side.flac"), "Band", "Vinyl");
    WriteAudioFile(File("of12.mp3"), "Band", "Third");
    WriteAudioFile(File("latin1.mp3"), "Band", "Old Name");
    for (const auto &[name, number] : {std::pair{"side.flac", "A1"}, std::pair{"of12.mp3", "3/12"}}) {
        TagLib::FileRef file(QFile::encodeName(File(name)).constData());
        TagLib::PropertyMap tags = file.file()->properties();
        tags["TRACKNUMBER"] = TagLib::StringList(TagLib::String(number));
        file.file()->setProperties(tags);
        file.save();
    }
    // "café.mp3" written in Latin-1 by another system.
    const QByteArray raw = QFile::encodeName(Root()) + "/caf\xe9.mp3";
    ASSERT_EQ(::rename(QFile::encodeName(File("latin1.mp3")).constData(), raw.constData()), 0);
    Run();
    EXPECT_EQ(Scalar("SELECT group_concat(title || ' ' || number, ', ') FROM (SELECT * FROM Track ORDER BY title)").toString(),
              "Old Name , Third 3, Vinyl A1");
    const QString stored = Scalar("SELECT stream FROM TrackSources WHERE source_name = 'Band - Old Name'").toString();
    EXPECT_EQ(EncodeFileName(stored), raw);
    // A second run knows it by that name.
    Run();
    EXPECT_EQ(Count("TrackSources"), 3);
    ::unlink(raw.constData());
}
