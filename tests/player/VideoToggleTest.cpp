// "Показать/скрыть видео" on what plays: sound alone plays on untouched, a file with a picture shows or
// hides it in place, a web video reopens its other stream where it was.
#include "PlayerTestSupport.h"

#include "playback/FFPlay.h"

#include <QFile>

namespace {

class VideoToggleTest : public TPlayerTest {
protected:
    VideoToggleTest()
    {
        QObject::connect(Player->FFPlay(), &TFFPlay::OnStreamOpen, Player.get(), [this] { ++Openings; });
    }
    // Plays until the position is reached; the openings and statuses seen so far are forgotten.
    void PlayUntil(int seconds)
    {
        ASSERT_TRUE(WaitStatus(tsPlay));
        ASSERT_TRUE(WaitUntil([&] { return Player->TrackPosition() >= seconds; }, 20000));
        Openings = 0;
        Recorder->Statuses.clear();
    }
    int Openings = 0;
};

TEST_F(VideoToggleTest, SoundAlonePlaysOnUntouched)
{
    Load({FileRow(LongTone())}, 0);
    PlayUntil(2);
    const int before = Player->TrackPosition();
    for (bool on : {true, false, true}) {
        Player->SetShowVideo(on);
        EXPECT_EQ(Player->ShowVideo(), on);
        EXPECT_FALSE(Player->Display().PictureShown);
    }
    EXPECT_FALSE(WaitUntil([&] { return Openings > 0 || Player->TrackPosition() < before; }, 1500))
        << "reopened or started over at " << Player->TrackPosition();
    EXPECT_TRUE(Recorder->Statuses.isEmpty());
    EXPECT_EQ(Player->CurrentTrackStatus(), tsPlay);
}

TEST_F(VideoToggleTest, AFileWithAPictureShowsOrHidesItInPlace)
{
    Load({FileRow(LongVideo())}, 0);
    PlayUntil(1);
    TPlayEngine *engine = Player->FFPlay()->Engine();
    EXPECT_FALSE(engine->VideoSelected());
    Player->SetShowVideo(true);
    EXPECT_TRUE(Player->Display().PictureShown);
    EXPECT_TRUE(WaitUntil([&] { return engine->VideoSelected(); }, 5000));
    Player->SetShowVideo(false);
    EXPECT_FALSE(Player->Display().PictureShown);
    EXPECT_TRUE(WaitUntil([&] { return !engine->VideoSelected(); }, 5000));
    EXPECT_EQ(Openings, 0);
    EXPECT_TRUE(Recorder->Statuses.isEmpty());
}

// A stand-in youtube-dl answers every format with the long tone the fake serves.
class WebVideoToggleTest : public VideoToggleTest {
protected:
    WebVideoToggleTest()
    {
        QFile tone(LongTone());
        tone.open(QIODevice::ReadOnly);
        Fake.Route("GET", "/long.wav", TFakeReply::Text(tone.readAll(), 200, "audio/wav"));
        const QString tool = Folder.filePath("yt-dlp");
        QFile file(tool);
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\necho '" + (Fake.BaseUrl() + "/long.wav").toUtf8() + "'\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Player->SetYouTubeDLTool(tool);
        TTrackItem *row = Row("Song", "Band");
        row->Sources().Add("Band - Song", stYouTube, {}, "abc123");
        Load({row}, 0);
    }
    QTemporaryDir Folder;
};

TEST_F(WebVideoToggleTest, ReopensWhereItWas)
{
    PlayUntil(5);
    Player->SetShowVideo(true);
    ASSERT_TRUE(WaitUntil([&] { return Openings == 1 && Player->CurrentTrackStatus() == tsPlay; }, 10000));
    // Started over, the stream could not have played five seconds in three.
    EXPECT_TRUE(WaitUntil([&] { return Player->TrackPosition() >= 5; }, 3000)) << Player->TrackPosition();
}

TEST_F(WebVideoToggleTest, APausedVideoStaysPaused)
{
    PlayUntil(1);
    Player->Pause();
    Player->SetShowVideo(true);
    EXPECT_TRUE(Player->PlayButtonVisible());
    ASSERT_TRUE(WaitUntil([&] { return Openings == 1 && Player->CurrentTrackStatus() == tsPause; }, 10000));
    EXPECT_TRUE(Player->FFPlay()->StreamPause());
    EXPECT_TRUE(WaitUntil([&] { return Player->TrackPosition() >= 1; }, 3000)) << "shown at " << Player->TrackPosition();
}

} // namespace
