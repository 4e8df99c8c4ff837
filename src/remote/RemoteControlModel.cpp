/*
 * Holds the remote control's state between the window and the server. It builds the player
 * adapter, the routes and the server, loads the port, password and active flag from the settings,
 * and exposes the state the window reads after each Changed signal. Port edits stay pending until
 * CommitPort restarts the server, and passwords go to the routes in their RemotePasswordStored
 * form. A QR code is fetched only while the window is showing, and a generation counter discards
 * answers for an older address.
 */
#include "remote/RemoteControlModel.h"

#include "remote/QRLookup.h"
#include "remote/RemotePassword.h"
#include "remote/RemotePlayer.h"
#include "remote/RemoteRoutes.h"
#include "remote/RemoteServer.h"
#include "storage/DB.h"
#include "support/Log.h"
#include "support/Paths.h"

#include <QNetworkInterface>
#include <QRandomGenerator>
#include <algorithm>

TRemoteControlModel::TRemoteControlModel(TDB *db, TPlayerFrame *player, const QString &staticRoot, QObject *parent)
    : QObject(parent), FDB(db), FPlayer(std::make_unique<TRemotePlayer>(player))
{
    const QString root = staticRoot.isEmpty() ? Paths().ProgramFolder + QStringLiteral("RemoteControl") : staticRoot;
    // The routes take FPlayer.get() and the server takes both, so FPlayer, set in the initialiser
    // list, must exist first.
    FRoutes = std::make_unique<TRemoteRoutes>(
        db, FPlayer.get(), TStaticFiles(root, {Paths().ArtistImageFolder, Paths().AlbumImageFolder}));
    FServer = std::make_unique<TRemoteServer>(FRoutes.get(), FPlayer.get());
    try {
        FDB->Connection(TDbRole::RemoteCtrl).Open();
    } catch (const std::exception &e) {
        // Every library request reopens it and reports its own failure.
        WriteLog(QStringLiteral("Remote control database error: ") + QString::fromUtf8(e.what()));
    }
    // A stored port outside the allowed range is clamped rather than refused.
    FPort = qBound(MinPort, FDB->GetSetting(SettingsKeys::RemoteControlServerPort), MaxPort);
    const QString stored = FDB->GetSetting(SettingsKeys::RemoteControlServerPassword);
    if (stored.isEmpty()) {
        FHint = QString::fromUtf8(HintNoPassword);
    } else {
        FRoutes->SetPassword(stored);
        FHint = QString::fromUtf8(HintPasswordSet);
    }
    // A password of the older form is replaced at its next right sign-in, on a worker; the settings are
    // written here.
    FRoutes->OnPasswordRehashed = [this](const QString &rehashed) {
        // The callback runs on the worker, and the queued call moves the settings write to the
        // model's thread.
        QMetaObject::invokeMethod(this, [this, rehashed] { StoreRehashedPassword(rehashed); }, Qt::QueuedConnection);
    };
    // A run without a screen has its password before anything can listen.
    if (qEnvironmentVariableIsSet("TUNELARK_HEADLESS"))
        MakeRunPassword();
    if (FDB->GetSetting(SettingsKeys::RemoteControlServerActive))
        SetActive(true);
}

TRemoteControlModel::~TRemoteControlModel()
{
    // Stops the server while the routes and the player it uses still exist, since the unique_ptr
    // members are destroyed only after this body.
    FServer->Stop();
}

bool TRemoteControlModel::Running() const
{
    return FServer->Running();
}

bool TRemoteControlModel::HasPassword() const
{
    return FRoutes->HasPassword();
}

QStringList TRemoteControlModel::InfoLines() const
{
    // With no interface address yet, the single FAddress stands in the list; it is empty before
    // the first start.
    return QStringList{QStringLiteral("Наберите в браузере своего мобильного устройства адрес: ")}
        + (FAddresses.isEmpty() ? QStringList{FAddress} : FAddresses)
        + QStringList{QStringLiteral("или отсканируйте QR код. "),
                      QStringLiteral("Устройство должно находиться в той же WI-FI сети что и этот "), QStringLiteral("компьютер.")};
}

QStringList TRemoteControlModel::InterfaceAddresses()
{
    // A phone cannot resolve the computer's name, so the address text gives numbers: those of the local
    // network first, then other interfaces, those of containers and virtual machines last.
    const auto rank = [](const QNetworkInterface &interface, const QHostAddress &address) {
        static const char *virtualPrefixes[] = {"docker", "veth", "br-", "virbr", "lxc", "vmnet", "vboxnet"};
        for (const char *prefix : virtualPrefixes)
            if (interface.name().startsWith(QLatin1String(prefix)))
                return 2;
        const quint32 v4 = address.toIPv4Address();
        const bool lan = (v4 >> 24) == 10 || (v4 >> 20) == 0xAC1 || (v4 >> 16) == 0xC0A8;
        return lan ? 0 : 1;
    };
    QList<std::pair<int, QString>> found;
    QStringList loopback;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if (!interface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (address.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            if (address.isLoopback())
                loopback << address.toString();
            else
                found.append({rank(interface, address), address.toString()});
        }
    }
    // The sort is stable, so addresses of the same rank keep the order of their interfaces.
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList addresses;
    for (const auto &[r, address] : found)
        addresses << address;
    // There is always at least one loopback entry, so the list is never empty.
    if (loopback.isEmpty())
        loopback << QStringLiteral("127.0.0.1");
    return addresses + loopback;
}

QStringList TRemoteControlModel::ReachableAddresses() const
{
    QStringList addresses = FAddresses;
    const QString loopback = QStringLiteral("http://127.0.0.1:%1").arg(FPort);
    if (!addresses.contains(loopback))
        addresses << loopback;
    return addresses;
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
        // A failed start hides the address panel and shows the error.
        FPanelVisible = false;
        FErrorVisible = true;
        FErrorText = QString::fromUtf8(StartErrorPrefix) + QString::fromUtf8(e.what());
        WriteLog(FErrorText);
        return;
    }
    FAddresses.clear();
    // Loopback comes last, and only when there is nothing else.
    for (const QString &number : InterfaceAddresses())
        if (!QHostAddress(number).isLoopback() || FAddresses.isEmpty())
            FAddresses << QStringLiteral("http://%1:%2").arg(number).arg(FPort);
    FAddress = FAddresses.value(0);
    FQRImage = QImage();
    // Bumping the generation drops any QR answer still on its way for the previous address.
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
    // Only records the port; CommitPort restarts the server, not each keystroke.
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
    // Restarts when the switch is on, even after a failed start, so a busy port can be replaced by
    // typing another.
    if (FActive) {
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

void TRemoteControlModel::SetRunPort(int port)
{
    // The run's port is not written to the settings, and clearing FPortChanged lets the window
    // show it.
    FPort = qBound(MinPort, port, MaxPort);
    FPortChanged = false;
    if (FServer->Running()) {
        SwitchOff();
        SwitchOn();
    }
    emit Changed();
}

QString TRemoteControlModel::MakeRunPassword()
{
    // A stored password wins, and a second call returns the first run password, so the password
    // printed and the one in force agree.
    if (!FRunPassword.isEmpty() || HasPassword())
        return FRunPassword;
    // Letters and digits that cannot be mistaken for one another when typed on a phone.
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyz23456789";
    QString password;
    // 32 symbols (sizeof minus the terminator) and 12 draws give 32^12 = 2^60 possible passwords.
    // Only the stored form reaches the routes, and it is not written to the settings.
    for (int i = 0; i < 12; ++i)
        password += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]);
    FRoutes->SetPassword(RemotePasswordStored(password));
    FRunPassword = password;
    return password;
}

void TRemoteControlModel::EnterPassword(const QString &text)
{
    QString stored;
    try {
        // The same password again keeps its stored form, and with it the signed-in browsers.
        const QString current = FRoutes->Password();
        // Empty text gives an empty stored value, which removes the password.
        if (!text.isEmpty())
            stored = RemotePasswordMatches(current, text) && !RemotePasswordOutdated(current) ? current : RemotePasswordStored(text);
    } catch (const std::exception &e) {
        // The password in force stays.
        WriteLog(QStringLiteral("Remote control password error: ") + QString::fromUtf8(e.what()));
        return;
    }
    FRoutes->SetPassword(stored);
    FHint = QString::fromUtf8(stored.isEmpty() ? HintNoPassword : HintPasswordSet);
    try {
        FDB->SetSetting(QString::fromLatin1(SettingsKeys::RemoteControlServerPassword.Key), stored);
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("Remote control settings error: ") + QString::fromUtf8(e.what()));
    }
    emit Changed();
}

void TRemoteControlModel::StoreRehashedPassword(const QString &stored)
{
    // Unless another password was set meanwhile.
    if (FRoutes->Password() != stored)
        return;
    // The routes already use the rehashed form, so only the settings are written here.
    try {
        FDB->SetSetting(QString::fromLatin1(SettingsKeys::RemoteControlServerPassword.Key), stored);
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("Remote control settings error: ") + QString::fromUtf8(e.what()));
    }
}

void TRemoteControlModel::SetWindowShowing(bool showing)
{
    FShowing = showing;
    // A QR code is fetched when the window opens on a running server that has none yet.
    if (showing && FServer->Running() && FQRImage.isNull())
        RequestQR();
}

void TRemoteControlModel::RequestQR()
{
    // Each request takes a new generation, which the callback checks on the model's thread; the
    // model is the receiver, so the answer is dropped if the model is gone.
    const quint64 generation = ++FQRGeneration;
    TQRLookup::Start(FAddress, QRSize, this, [this, generation](const QImage &image) {
        // Only the last request started counts.
        if (generation != FQRGeneration)
            return;
        FQRImage = image;
        emit Changed();
    });
}
