#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class TDB;
class TPlayerFrame;
class TRemotePlayer;
class TRemoteRoutes;
class TRemoteServer;

// The remote control's settings and state behind its window: the server switch, the port, the
// password, the address text and the QR picture. Lives on the user-interface thread.
class TRemoteControlModel : public QObject {
    Q_OBJECT
public:
    static constexpr int QRSize = 120;
    static constexpr int MinPort = 1;
    static constexpr int MaxPort = 65534;
    static constexpr const char *HintNoPassword = "Нет пароля";
    static constexpr const char *HintPasswordSet = "Пароль установлен";
    static constexpr const char *StartErrorPrefix = "Ошибка при запуске сервера: ";

    // staticRoot: the web folder; empty: "RemoteControl" in the program folder.
    TRemoteControlModel(TDB *db, TPlayerFrame *player, const QString &staticRoot = {}, QObject *parent = nullptr);
    ~TRemoteControlModel() override;

    TRemotePlayer *Player() const { return FPlayer.get(); }
    TRemoteRoutes *Routes() const { return FRoutes.get(); }

    bool Active() const { return FActive; }
    bool Running() const;
    int Port() const { return FPort; }
    QString PasswordHint() const { return FHint; }
    QString PasswordLabel() const { return QStringLiteral("Пароль доступа | ") + FHint; }
    bool HasPassword() const;
    QString Address() const { return FAddress; }
    // The five lines of the address text.
    QStringList InfoLines() const;
    bool PanelVisible() const { return FPanelVisible; }
    bool ErrorVisible() const { return FErrorVisible; }
    QString ErrorText() const { return FErrorText; }
    QImage QRImage() const { return FQRImage; }
    bool FieldsEnabled() const { return FActive; }

    // The check box: switches the server and stores the state (a run without a screen switches it on
    // for itself only, without storing).
    void SetActive(bool on, bool store = true);
    // Every edit of the port field; the value is kept within 1..65534.
    void EditPort(int port);
    bool PortChanged() const { return FPortChanged; }
    // The field was left or Enter pressed: a changed port restarts the server and is stored.
    void CommitPort();
    // Enter in the password field: a text sets the password, an empty one clears it.
    void EnterPassword(const QString &text);
    void SetWindowShowing(bool showing);

    // The computer's network name in lower case, as the address shows it.
    static QString HostName();
    // The address line and the same address by each IPv4 address of the computer (loopback last), for a
    // run without a screen to print.
    QStringList ReachableAddresses() const;

signals:
    void Changed();

private:
    void SwitchOn();
    void SwitchOff();
    void RequestQR();

    TDB *FDB;
    std::unique_ptr<TRemotePlayer> FPlayer;
    std::unique_ptr<TRemoteRoutes> FRoutes;
    std::unique_ptr<TRemoteServer> FServer;
    bool FActive = false;
    int FPort = 34568;
    bool FPortChanged = false;
    QString FHint;
    QString FAddress;
    bool FPanelVisible = false;
    bool FErrorVisible = false;
    QString FErrorText;
    QImage FQRImage;
    bool FShowing = false;
    quint64 FQRGeneration = 0;
};
