#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// A session bus of the test program's own: a real dbus-daemon started on first use and stopped with
// the program, so that no test reaches the desktop the tests run in.
class TPrivateSessionBus {
public:
    static TPrivateSessionBus &Instance();
    ~TPrivateSessionBus();

    bool Running() const { return !FAddress.isEmpty(); }
    QString Address() const { return FAddress; }
    // A connection of its own under the given name (each name is one peer on the bus).
    QDBusConnection Connect(const QString &name) const;
    // The environment for programs that talk to this bus.
    QProcessEnvironment Environment() const;

private:
    TPrivateSessionBus();
    QTemporaryDir FFolder;
    std::unique_ptr<QProcess> FDaemon;
    QString FAddress;
};

// Runs a program on the private bus while the event loop keeps turning (the program may be calling
// back into this process); its standard output, trimmed. Fails the test when it does not end in time.
QString RunOnBus(const QString &program, const QStringList &arguments, int *exitCode = nullptr);
