#include "remote/RemoteControlModel.h"

#include "remote/QRLookup.h"
#include "remote/RemotePassword.h"
#include "remote/RemotePlayer.h"
#include "remote/RemoteRoutes.h"
#include "remote/RemoteServer.h"
#include "storage/DB.h"
#include "support/Log.h"
#include "support/Paths.h"

#include <QHostInfo>
#include <QNetworkInterface>

TRemoteControlModel::TRemoteControlModel(TDB *db, TPlayerFrame *player, const QString &staticRoot, QObject *parent)
    : QObject(parent), FDB(db), FPlayer(std::make_unique<TRemotePlayer>(player))
{
    const QString root = staticRoot.isEmpty() ? Paths().ProgramFolder + QStringLiteral("RemoteControl") : staticRoot;
    FRoutes = std::make_unique<TRemoteRoutes>(
        db, FPlayer.get(), TStaticFiles(root, {Paths().ArtistImageFolder, Paths().AlbumImageFolder}));
    FServer = std::make_unique<TRemoteServer>(FRoutes.get(), FPlayer.get());
    try {
        FDB->Connection(TDbRole::RemoteCtrl).Open();
    } catch (const std::exception &e) {
        // Every library request reopens it and reports its own failure.
        WriteLog(QStringLiteral("Remote control database error: ") + QString::fromUtf8(e.what()));
    }
    FPort = qBound(MinPort, FDB->GetSetting(SettingsKeys::RemoteControlServerPort), MaxPort);
    const QString stored = FDB->GetSetting(SettingsKeys::RemoteControlServerPassword);
    if (stored.isEmpty()) {
        FHint = QString::fromUtf8(HintNoPassword);
    } else {
        FRoutes->SetPasswordHash(RemotePasswordSecondStage(stored));
        FHint = QString::fromUtf8(HintPasswordSet);
    }
    if (FDB->GetSetting(SettingsKeys::RemoteControlServerActive))
        SetActive(true);
}

TRemoteControlModel::~TRemoteControlModel()
{
    FServer->Stop();
}

bool TRemoteControlModel::Running() const
{
    return FServer->Running();
}

bool TRemoteControlModel::HasPassword() const
{
    return !FRoutes->PasswordHash().isEmpty();
}

QStringList TRemoteControlModel::InfoLines() const
{
    return {QStringLiteral("Наберите в браузере своего мобильного устройства адрес: "), FAddress,
            QStringLiteral("или отсканируйте QR код. "),
            QStringLiteral("Устройство должно находиться в той же WI-FI сети что и этот "), QStringLiteral("компьютер.")};
}

QString TRemoteControlModel::HostName()
{
    return QHostInfo::localHostName().toLower();
}

QStringList TRemoteControlModel::ReachableAddresses() const
{
    QStringList addresses{FAddress};
    QStringList loopback;
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        const QString url = QStringLiteral("http://%1:%2").arg(address.toString()).arg(FPort);
        (address.isLoopback() ? loopback : addresses) << url;
    }
    return addresses + loopback;
}

void TRemoteControlModel::SetActive(bool on, bool store)
{
    FErrorVisible = false;
    if (on)
        SwitchOn();
    else
        SwitchOff();
    // The state asked for is kept, also after a failed start.
    FActive = on;
    try {
        if (store)
            FDB->SetSetting(QString::fromLatin1(SettingsKeys::RemoteControlServerActive.Key), on);
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("Remote control settings error: ") + QString::fromUtf8(e.what()));
    }
    emit Changed();
}

void TRemoteControlModel::SwitchOn()
{
    if (FServer->Running())
        return;
    try {
        FServer->Start(FPort);
    } catch (const std::exception &e) {
        FPanelVisible = false;
        FErrorVisible = true;
        FErrorText = QString::fromUtf8(StartErrorPrefix) + QString::fromUtf8(e.what());
        WriteLog(FErrorText);
        return;
    }
    FAddress = QStringLiteral("http://%1:%2").arg(HostName()).arg(FPort);
    FQRImage = QImage();
    ++FQRGeneration;
    if (FShowing)
        RequestQR();
    FPanelVisible = true;
    FErrorVisible = false;
}

void TRemoteControlModel::SwitchOff()
{
    if (!FServer->Running())
        return;
    FServer->Stop();
    FPanelVisible = false;
}

void TRemoteControlModel::EditPort(int port)
{
    const int bounded = qBound(MinPort, port, MaxPort);
    if (bounded == FPort)
        return;
    FPort = bounded;
    FPortChanged = true;
}

void TRemoteControlModel::CommitPort()
{
    if (!FPortChanged)
        return;
    FPortChanged = false;
    if (FServer->Running()) {
        SwitchOff();
        SwitchOn();
    }
    try {
        FDB->SetSetting(QString::fromLatin1(SettingsKeys::RemoteControlServerPort.Key), FPort);
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("Remote control settings error: ") + QString::fromUtf8(e.what()));
    }
    emit Changed();
}

void TRemoteControlModel::EnterPassword(const QString &text)
{
    QString stored;
    if (text.isEmpty()) {
        FRoutes->SetPasswordHash(QString());
        FHint = QString::fromUtf8(HintNoPassword);
    } else {
        stored = RemotePasswordFirstStage(text);
        FRoutes->SetPasswordHash(RemotePasswordSecondStage(stored));
        FHint = QString::fromUtf8(HintPasswordSet);
    }
    try {
        FDB->SetSetting(QString::fromLatin1(SettingsKeys::RemoteControlServerPassword.Key), stored);
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("Remote control settings error: ") + QString::fromUtf8(e.what()));
    }
    emit Changed();
}

void TRemoteControlModel::SetWindowShowing(bool showing)
{
    FShowing = showing;
    if (showing && FServer->Running() && FQRImage.isNull())
        RequestQR();
}

void TRemoteControlModel::RequestQR()
{
    const quint64 generation = ++FQRGeneration;
    TQRLookup::Start(FAddress, QRSize, this, [this, generation](const QImage &image) {
        // Only the last request started counts.
        if (generation != FQRGeneration)
            return;
        FQRImage = image;
        emit Changed();
    });
}
