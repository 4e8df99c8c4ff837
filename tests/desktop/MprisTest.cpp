// The player as playerctl sees it on a private session bus.
#include "PrivateSessionBus.h"

#include "desktop/MprisService.h"
#include "player/PlayerTestSupport.h"

#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QImage>

namespace {

// Each test gets a fresh TMprisService for the TPlayerTest player, registered over a connection
// named "player" on the private bus. playerctl and extra client connections then reach it the way
// desktop clients would.
class MprisTest : public TPlayerTest {
protected:
    MprisTest()
    {
        EXPECT_TRUE(Bus.Running());
        Service = std::make_unique<TMprisService>(Player.get(), Bus.Connect(QStringLiteral("player")));
        EXPECT_TRUE(Service->Register()) << Service->ErrorText().toStdString();
    }
    // The service goes first, while its connection is still open. Dropping the "player" name
    // afterwards means the next test's Connect opens a new connection instead of getting this one
    // back.
    ~MprisTest() override
    {
        Service.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("player"));
    }
    // playerctl aimed at this player.
    QString Ctl(const QStringList &arguments) { return RunOnBus(QStringLiteral("playerctl"), QStringList{"-p", "tunelark"} + arguments); }
    // A FileRow whose album title is overwritten, so the metadata can be checked for xesam:album.
    TTrackItem *AlbumRow(const QString &path, const QString &album)
    {
        TTrackItem *row = FileRow(path);
        row->AlbumTitle = album;
        return row;
    }

    TPrivateSessionBus &Bus = TPrivateSessionBus::Instance();
    std::unique_ptr<TMprisService> Service;
};

TEST_F(MprisTest, AStoppedPlayerHasNoTrack)
{
    EXPECT_EQ(Ctl({"status"}), "Stopped");
    // playerctl shows no metadata of a stopped player: the property as any client reads it.
    QDBusConnection client = Bus.Connect("client");
    // A raw Properties.Get on a separate "client" connection shows exactly which keys the property
    // holds.
    QDBusMessage get = QDBusMessage::createMethodCall(TMprisService::ServiceName, TMprisService::ObjectPath,
                                                      "org.freedesktop.DBus.Properties", "Get");
    get << QString(TMprisService::PlayerInterface) << QString("Metadata");
    QDBusPendingCall pending = client.asyncCall(get);
    ASSERT_TRUE(WaitUntil([&] { return pending.isFinished(); }, 10000));
    const QDBusMessage reply = pending.reply();
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // The reply argument is a QDBusVariant wrapping a D-Bus dictionary; qdbus_cast unpacks it into
    // a QVariantMap.
    const QVariantMap metadata = qdbus_cast<QVariantMap>(reply.arguments().value(0).value<QDBusVariant>().variant());
    // A stopped player offers only the track id, and that id is NoTrack.
    EXPECT_EQ(metadata.keys(), QStringList({"mpris:trackid"}));
    EXPECT_EQ(metadata.value("mpris:trackid").value<QDBusObjectPath>().path(), TMprisSnapshot::NoTrack);
    // Releases the "client" name so a later test connects afresh.
    QDBusConnection::disconnectFromBus("client");
}

TEST_F(MprisTest, MetadataCarriesTheCyrillicTagsTheLengthAndTheCover)
{
    Load({AlbumRow(TestMedia().Cyrillic, "Группа крови")}, 0);
    ASSERT_TRUE(WaitStatus(tsPlay));
    Player->Pause();
    const QString cover = Library.Folder() + "/cover.png";
    // An 8×8 image written into the library folder gives the cover a real file.
    QImage(8, 8, QImage::Format_RGB32).save(cover);
    Player->SetCover(cover);

    EXPECT_EQ(Ctl({"status"}), "Paused");
    // mpris:length is in microseconds, so 2000000 means the Cyrillic file plays as two seconds.
    EXPECT_EQ(Ctl({"metadata", "--format", "{{xesam:title}}|{{xesam:artist}}|{{xesam:album}}|{{mpris:length}}"}),
              CyrillicTitle + "|" + CyrillicArtist + "|Группа крови|2000000");
    EXPECT_EQ(Ctl({"metadata", "mpris:artUrl"}), "file://" + cover);
    // A cover that is no file is not offered.
    Player->SetCover("Resources/album_blank.png");
    // The brackets make an empty value visible: "[]" means playerctl got no artUrl at all.
    EXPECT_EQ(Ctl({"metadata", "--format", "[{{mpris:artUrl}}]"}), "[]");
}

TEST_F(MprisTest, PlayerctlPausesPlaysSeeksAndSetsTheVolume)
{
    // The long tone goes first, so a seek to 7 s stays inside the track; the second row is there
    // for "next".
    Load({FileRow(LongTone()), FileRow(TestMedia().Wav)}, 0);
    ASSERT_TRUE(WaitStatus(tsPlay));
    EXPECT_EQ(Ctl({"status"}), "Playing");

    Ctl({"pause"});
    EXPECT_TRUE(WaitStatus(tsPause));
    EXPECT_EQ(Ctl({"status"}), "Paused");
    Ctl({"play"});
    EXPECT_TRUE(WaitStatus(tsPlay));

    // The seek takes effect asynchronously, so the test waits for it. The upper bound of 11 s
    // allows for playback running on before position is read.
    Ctl({"position", "7"});
    EXPECT_TRUE(WaitUntil([&] { return Player->TrackPosition() >= 7; }, 5000)) << Player->TrackPosition();
    const double position = Ctl({"position"}).toDouble();
    EXPECT_GE(position, 6.5);
    EXPECT_LT(position, 11.0);

    // MPRIS volume from 0 to 1 maps to the player's 0 to 100: 0.3 becomes 30 and reads back as
    // 0.3.
    Ctl({"volume", "0.3"});
    EXPECT_EQ(Player->Volume(), 30);
    EXPECT_DOUBLE_EQ(Ctl({"volume"}).toDouble(), 0.3);
    // Above the top is the top: the player's volume never wraps.
    Ctl({"volume", "3"});
    EXPECT_EQ(Player->Volume(), 100);

    Ctl({"next"});
    EXPECT_TRUE(WaitUntil([&] { return Player->PlayingTrackIndex() == 1; }, 5000));
    Ctl({"stop"});
    // Stop is checked without waiting: the playing index is -1 by the time playerctl returns.
    EXPECT_EQ(Player->PlayingTrackIndex(), -1);
    EXPECT_EQ(Ctl({"status"}), "Stopped");
    // A play key on a stopped player with a queue starts it.
    Ctl({"play"});
    EXPECT_TRUE(WaitUntil([&] { return Player->PlayingTrackIndex() == 0; }, 5000));
}

// What the program itself does reaches a follower through the change signals.
TEST_F(MprisTest, ChangesMadeInTheProgramAreSignalled)
{
    // playerctl --follow prints a line each time the shown fields change. It is started before
    // Load, so the lines come from the change signals.
    QProcess follower;
    follower.setProcessEnvironment(Bus.Environment());
    follower.start("playerctl", {"-p", "tunelark", "--follow", "metadata", "--format", "{{status}} {{xesam:title}}"});
    ASSERT_TRUE(follower.waitForStarted(10000));
    QStringList lines;
    // Output is collected across polls into lines, because a wanted line may arrive before the
    // test looks for it.
    const auto seen = [&](const QString &line) {
        return WaitUntil([&] {
            lines += QString::fromUtf8(follower.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
            return lines.contains(line);
        }, 10000);
    };
    Load({FileRow(LongTone())}, 0);
    ASSERT_TRUE(WaitStatus(tsPlay));
    // The line carries status and title; for this row the title shown is the file's name.
    EXPECT_TRUE(seen("Playing long-tone.wav")) << lines.join('/').toStdString();
    Player->Pause();
    EXPECT_TRUE(seen("Paused long-tone.wav")) << lines.join('/').toStdString();
    // --follow never ends on its own, so it is killed.
    follower.kill();
    follower.waitForFinished(5000);
}

} // namespace
