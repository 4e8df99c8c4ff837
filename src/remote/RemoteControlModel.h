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
    // The address the QR code carries: the first of Addresses().
    QString Address() const { return FAddress; }
    // "http://<address>:<port>" for each IPv4 address of the computer's interfaces that are up, the
    // local network's first; the loopback address when there is no other.
    QStringList Addresses() const { return FAddresses; }
    // The lines of the address text: its five lines, with one line per address in place of the second.
    QStringList InfoLines() const;
    bool PanelVisible() const { return FPanelVisible; }
    bool ErrorVisible() const { return FErrorVisible; }
    QString ErrorText() const { return FErrorText; }
    QImage QRImage() const { return FQRImage; }
    bool FieldsEnabled() const { return FActive; }
    // The port stays at hand while the server is switched on, also after a failed start, so that
    // another port can be tried.
    bool PortVisible() const { return FActive; }

    // The check box: switches the server and stores the state (a run without a screen switches it on
    // for itself only, without storing).
    void SetActive(bool on, bool store = true);
    // Every edit of the port field; the value is kept within 1..65534.
    void EditPort(int port);
    bool PortChanged() const { return FPortChanged; }
    // The field was left or Enter pressed: a changed port restarts the server (or tries again after a
    // failed start) and is stored.
    void CommitPort();
    // A run without a screen: a port for this run only, not stored (restarts a running server).
    void SetRunPort(int port);
    // A run without a screen and without a stored password: a random password for this run only, which
    // the caller prints (the same on every call). Empty when a stored password applies. Made at creation
    // when TUNELARK_HEADLESS is set.
    QString MakeRunPassword();
    // Enter in the password field: a text sets the password, an empty one clears it.
    void EnterPassword(const QString &text);
    void SetWindowShowing(bool showing);

    // Addresses() and the loopback address, for a run without a screen to print.
    QStringList ReachableAddresses() const;
    // The computer's IPv4 addresses, local network first, loopback last.
    static QStringList InterfaceAddresses();

signals:
    void Changed();

private:
    void SwitchOn();
    void SwitchOff();
    void RequestQR();
    void StoreRehashedPassword(const QString &stored);

    TDB *FDB;
    std::unique_ptr<TRemotePlayer> FPlayer;
    std::unique_ptr<TRemoteRoutes> FRoutes;
    std::unique_ptr<TRemoteServer> FServer;
    bool FActive = false;
    int FPort = 34568;
    bool FPortChanged = false;
    QString FHint;
    QString FAddress;
    QStringList FAddresses;
    QString FRunPassword;
    bool FPanelVisible = false;
    bool FErrorVisible = false;
    QString FErrorText;
    QImage FQRImage;
    bool FShowing = false;
    quint64 FQRGeneration = 0;
};
