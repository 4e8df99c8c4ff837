#include "desktop/MprisService.h"

#include "desktop/MprisPlayerAdaptor.h"
#include "desktop/MprisRootAdaptor.h"
#include "player/PlayerFrame.h"
#include "support/FileNames.h"
#include "support/Log.h"
#include "support/Paths.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <cmath>

TMprisService::TMprisService(TPlayerFrame *player, const QDBusConnection &bus, QObject *parent)
    : QObject(parent), FPlayer(player), FBus(bus)
{
    FRoot = new TMprisRootAdaptor(this);
    FPlayerAdaptor = new TMprisPlayerAdaptor(this);
    if (!player)
        return;
    connect(player, &TPlayerFrame::TrackStatusBroadcast, this, &TMprisService::StatusBroadcast);
    connect(player, &TPlayerFrame::DisplayChanged, this, &TMprisService::ScheduleRefresh);
    connect(player, &TPlayerFrame::QueueChanged, this, &TMprisService::ScheduleRefresh);
    FSent = Current();
}

TMprisService::~TMprisService()
{
    if (FObjectRegistered)
        FBus.unregisterObject(QString::fromLatin1(ObjectPath));
    if (!FName.isEmpty())
        FBus.unregisterService(FName);
}

bool TMprisService::Register()
{
    if (!FBus.isConnected()) {
        FError = QStringLiteral("no session bus: ") + FBus.lastError().message();
        return false;
    }
    if (!FBus.registerObject(QString::fromLatin1(ObjectPath), this, QDBusConnection::ExportAdaptors)) {
        FError = QStringLiteral("the object could not be exported: ") + FBus.lastError().message();
        return false;
    }
    FObjectRegistered = true;
    // MPRIS's rule for a second copy: a name of its own with ".instance<pid>".
    const QString base = QString::fromLatin1(ServiceName);
    for (const QString &name : {base, base + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid())}) {
        if (FBus.registerService(name)) {
            FName = name;
            FError.clear();
            return true;
        }
        FError = QStringLiteral("the name %1 could not be taken: %2").arg(name, FBus.lastError().message());
    }
    return false;
}

TMprisSnapshot TMprisService::Current() const
{
    if (!FPlayer)
        return {};
    const QString trackId = QStringLiteral("/org/tunelark/track/%1").arg(FStartSerial);
    return TMprisSnapshot::Read(*FPlayer, trackId, ArtUrl());
}

QString TMprisService::ArtUrl() const
{
    const QString cover = FPlayer->Display().Cover;
    if (cover.isEmpty())
        return {};
    auto found = FArtUrls.constFind(cover);
    if (found != FArtUrls.constEnd())
        return *found;
    // A path of the program folder (the blank cover) is relative to it.
    const QString path = QFileInfo(cover).isRelative() ? Paths().ProgramFolder + cover : cover;
    const QString url = QFileInfo(path).isFile() ? QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString() : QString();
    if (FArtUrls.size() > 64)
        FArtUrls.clear();
    FArtUrls.insert(cover, url);
    return url;
}

qint64 TMprisService::PositionUs() const
{
    if (!FPlayer || !FPlayer->CurrentTrack() || !FPlayer->FFPlay())
        return 0;
    const int status = FPlayer->CurrentTrackStatus();
    if (status != tsPlay && status != tsPause)
        return 0;
    return qint64(std::llround(FPlayer->FFPlay()->Engine()->Position() * 1e6));
}

void TMprisService::StatusBroadcast(int status)
{
    // A start is a stop (of the entry before, or of nothing) followed by loading; a resume after a
    // broken stream goes to loading from play and stays the same track.
    if (status == tsLoading && FLastStatus == tsStop)
        ++FStartSerial;
    FLastStatus = status;
    ScheduleRefresh();
}

void TMprisService::ScheduleRefresh()
{
    // The display changes several times per step of the player: one reading once they are done.
    if (FRefreshPending)
        return;
    FRefreshPending = true;
    QTimer::singleShot(0, this, &TMprisService::Refresh);
}

void TMprisService::Refresh()
{
    FRefreshPending = false;
    if (!FPlayer)
        return;
    const TMprisSnapshot now = Current();
    const QVariantMap changed = now.ChangedFrom(FSent);
    // A jump of the position within the same track is a seek the widgets have to hear of.
    const int position = FPlayer->TrackPosition();
    if (FObjectRegistered && now.TrackId == FLastTrackId && now.CanSeek
        && (position < FLastPosition || position > FLastPosition + 3))
        emit FPlayerAdaptor->Seeked(PositionUs());
    FLastPosition = position;
    FLastTrackId = now.TrackId;
    FSent = now;
    if (changed.isEmpty() || !FObjectRegistered)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(ObjectPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << QString::fromLatin1(PlayerInterface) << changed << QStringList();
    FBus.send(signal);
}

void TMprisService::Play()
{
    if (!FPlayer)
        return;
    // A stopped player with a queue starts it from the top, as a play key is meant to.
    if (!FPlayer->CurrentTrack()) {
        if (FPlayer->Count() > 0)
            FPlayer->PlayEntry(0);
        return;
    }
    FPlayer->Play();
}

void TMprisService::PlayPause()
{
    if (!FPlayer)
        return;
    if (!FPlayer->CurrentTrack())
        Play();
    else
        FPlayer->PressPlayPause();
}

void TMprisService::Call(void (TPlayerFrame::*action)())
{
    if (FPlayer)
        (FPlayer.data()->*action)();
}

void TMprisService::SeekTo(qint64 positionUs)
{
    FPlayer->SetTrackPosition(int(std::llround(double(positionUs) / 1e6)));
    FLastPosition = FPlayer->TrackPosition();
    emit FPlayerAdaptor->Seeked(PositionUs());
}

void TMprisService::Seek(qint64 offsetUs)
{
    if (!FPlayer || !Current().CanSeek)
        return;
    const qint64 target = qMax<qint64>(0, PositionUs() + offsetUs);
    // Past the end is the next track.
    if (target > qint64(FPlayer->TrackLength()) * 1000000) {
        FPlayer->Next();
        return;
    }
    SeekTo(target);
}

void TMprisService::SetPosition(const QString &trackId, qint64 positionUs)
{
    if (!FPlayer)
        return;
    const TMprisSnapshot now = Current();
    // A position meant for another track, or outside this one, is ignored.
    if (!now.CanSeek || trackId != now.TrackId || positionUs < 0 || positionUs > now.LengthUs)
        return;
    SeekTo(positionUs);
}

void TMprisService::SetVolume(double volume)
{
    if (!FPlayer || std::isnan(volume))
        return;
    FPlayer->SetVolume(int(std::lround(qBound(0.0, volume, 1.0) * 100)));
}

void TMprisService::SetShuffle(bool on)
{
    if (FPlayer && FPlayer->Shuffle() != on)
        FPlayer->SetShuffle(on);
}

void TMprisService::OpenUri(const QString &uri)
{
    const QUrl url(uri);
    if (!FPlayer || !url.isLocalFile()) {
        WriteLog(QStringLiteral("MPRIS OpenUri refused: ") + uri);
        return;
    }
    FPlayer->SendFiles({FileNameOfUrl(url)});
}
