#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// Keeps the screen saver away while it is wanted, through org.freedesktop.ScreenSaver on the session
// bus when the session offers it. Every call is asynchronous: a slow or missing service never holds
// the window.
class TScreenSaverInhibitor : public QObject {
    Q_OBJECT
public:
    static constexpr const char *Service = "org.freedesktop.ScreenSaver";
    static constexpr const char *Path = "/org/freedesktop/ScreenSaver";

    explicit TScreenSaverInhibitor(const QDBusConnection &bus, QObject *parent = nullptr);
    // Lets go of an inhibition still held.
    ~TScreenSaverInhibitor() override;

    // Asks for, or gives up, the inhibition. Asking again while it is held does nothing; asking while
    // the service was missing tries again.
    void SetWanted(bool wanted);
    bool Wanted() const { return FWanted; }
    // The session granted it and it is held now.
    bool Inhibited() const { return FCookie != 0; }

signals:
    void InhibitedChanged(bool inhibited);

private:
    void Inhibit();
    void Release();

    QDBusConnection FBus;
    bool FWanted = false;
    bool FPending = false;
    uint FCookie = 0;
    bool FMissingLogged = false;
};
