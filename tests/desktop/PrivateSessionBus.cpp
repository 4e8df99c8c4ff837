/*
 * Starts one dbus-daemon for the whole test program, reads the address it prints and keeps it in
 * FAddress. Connect and Environment both hand that address on: Connect opens named in-process
 * connections, and Environment points child tools at the bus. RunOnBus runs such a tool while the
 * event loop keeps turning. An empty FAddress marks a failed start, and Running() reports it.
 */
#include "PrivateSessionBus.h"

#include "playback/TestMedia.h"

#include <gtest/gtest.h>

TPrivateSessionBus &TPrivateSessionBus::Instance()
{
    // A function-local static is built on the first call and destroyed at program exit, so every
    // test shares one daemon.
    static TPrivateSessionBus bus;
    return bus;
}

TPrivateSessionBus::TPrivateSessionBus()
{
    FDaemon = std::make_unique<QProcess>();
    FDaemon->setProcessChannelMode(QProcess::SeparateChannels);
    // --nofork keeps the daemon as this program's child, so terminate() reaches it.
    // --print-address=1 sends the address to standard output. The socket lives in FFolder, which
    // as a member already exists when the body runs.
    FDaemon->start(QStringLiteral("dbus-daemon"),
                   {"--session", "--nofork", "--nopidfile", "--print-address=1",
                    "--address=unix:dir=" + FFolder.path()});
    if (!FDaemon->waitForStarted(10000)) {
        ADD_FAILURE() << "dbus-daemon could not be started";
        return;
    }
    QByteArray line;
    // The address may arrive in several pieces, so reading goes on until a newline is seen. It
    // gives up once 10 s pass with nothing new.
    while (!line.contains('\n') && FDaemon->waitForReadyRead(10000))
        line += FDaemon->readAllStandardOutput();
    // trimmed() drops the line feed. The address stays empty when the daemon printed nothing,
    // which Running() then reports.
    FAddress = QString::fromUtf8(line).trimmed();
    if (FAddress.isEmpty())
        ADD_FAILURE() << "dbus-daemon told no address: " << FDaemon->readAllStandardError().toStdString();
}

TPrivateSessionBus::~TPrivateSessionBus()
{
    // Only a still-running daemon is terminated, with up to 5 s for it to end.
    if (FDaemon && FDaemon->state() != QProcess::NotRunning) {
        FDaemon->terminate();
        FDaemon->waitForFinished(5000);
    }
}

QDBusConnection TPrivateSessionBus::Connect(const QString &name) const
{
    return QDBusConnection::connectToBus(FAddress, name);
}

QProcessEnvironment TPrivateSessionBus::Environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Overriding DBUS_SESSION_BUS_ADDRESS makes child tools such as playerctl use the private bus
    // instead of the desktop's.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), FAddress);
    return env;
}

QString RunOnBus(const QString &program, const QStringList &arguments, int *exitCode)
{
    QProcess process;
    process.setProcessEnvironment(TPrivateSessionBus::Instance().Environment());
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        ADD_FAILURE() << program.toStdString() << " could not be started";
        return {};
    }
    // This polls through WaitUntil instead of blocking in waitForFinished. That way services
    // living in this process can still answer the tool's calls while it runs.
    if (!WaitUntil([&] { return process.state() == QProcess::NotRunning; }, 30000)) {
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString() << " did not end";
        process.kill();
        process.waitForFinished(5000);
    }
    // The exit code is read even after a kill following a time-out.
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}
