/*
 * Keeps one instance per data folder, using a lock file there and a local socket named from a hash
 * of the folder's absolute path. The first process claims the lock and later calls Listen. A later
 * process whose claim fails sends a "restore" request with its file arguments over the socket, and
 * the first process parses it and emits RestoreRequested.
 */
#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <memory>

namespace {
const QByteArray kRestore = "restore";
constexpr int kTimeoutMs = 2000;
} // namespace

TSingleInstance::TSingleInstance(const QString &dataFolder, QObject *parent)
    : QObject(parent), FDataFolder(dataFolder), FServerName(ServerNameFor(dataFolder)),
      FLock(QDir(dataFolder).filePath("Tunelark.lock"))
{
    // Only a dead owner makes the lock stale, never its age.
    FLock.setStaleLockTime(0);
}

TSingleInstance::~TSingleInstance()
{
    if (FServer)
        FServer->close();
}

QString TSingleInstance::ServerNameFor(const QString &dataFolder)
{
    const QByteArray key = QDir(dataFolder).absolutePath().toUtf8();
    // Takes the first 16 hex digits of the SHA-1 of the absolute path, so one folder reached
    // through different relative paths maps to the same name: "tunelark-" followed by 16 hex
    // characters.
    return "tunelark-" + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16));
}

bool TSingleInstance::Claim()
{
    // A zero timeout fails at once instead of waiting for the holder.
    return FLock.tryLock(0);
}

bool TSingleInstance::HeldByAnother() const
{
    return FLock.error() == QLockFile::LockFailedError;
}

QString TSingleInstance::ClaimError() const
{
    switch (FLock.error()) {
    case QLockFile::PermissionError:
        return QStringLiteral("Permission denied");
    case QLockFile::LockFailedError:
        return QStringLiteral("Another instance runs");
    default:
        return QStringLiteral("Unknown error");
    }
}

bool TSingleInstance::Listen()
{
    if (FServer)
        return true;
    FServer = new QLocalServer(this);
    // Only the user who created the socket may connect to it.
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left behind by a crashed owner would block listening; we hold the lock, so it is stale.
    QLocalServer::removeServer(FServerName);
    if (!FServer->listen(FServerName)) {
        delete FServer;
        FServer = nullptr;
        return false;
    }
    connect(FServer, &QLocalServer::newConnection, this, &TSingleInstance::ReadRequest);
    return true;
}

bool TSingleInstance::IsListening() const
{
    return FServer && FServer->isListening();
}

void TSingleInstance::ReadRequest()
{
    while (QLocalSocket *socket = FServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Each connection gets its own buffer, captured by the lambda, because a request may
        // arrive in several readyRead chunks.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            // One request: "restore", then one file argument per line, ended by an empty line.
            buffer->append(socket->readAll());
            if (!buffer->startsWith(kRestore + '\n'))
                return;
            // kRestore is 7 bytes. For "restore\n/a\n\n", the search from index 6 finds end = 10,
            // and body = mid(8, 3) = "/a\n". With no arguments, "restore\n\n" gives end = 7 and an
            // empty body.
            const qsizetype end = buffer->indexOf("\n\n", kRestore.size() - 1);
            if (end < 0)
                return;
            QStringList arguments;
            const QByteArray body = buffer->mid(kRestore.size() + 1, end - kRestore.size());
            for (const QByteArray &line : body.split('\n'))
                if (!line.isEmpty())
                    arguments << QString::fromUtf8(line);
            // The buffer starts empty again for a further request; any bytes after the blank line
            // are dropped with it.
            buffer->clear();
            socket->write("ok\n");
            socket->flush();
            emit RestoreRequested(arguments);
        });
    }
}

TSingleInstance::TNotifyResult TSingleInstance::NotifyRunning(const QStringList &arguments) const
{
    QLocalSocket socket;
    socket.connectToServer(FServerName);
    // No connection within two seconds is taken to mean the first instance is not listening yet.
    if (!socket.waitForConnected(kTimeoutMs))
        return TNotifyResult::Starting;
    QByteArray request = kRestore + '\n';
    for (const QString &argument : arguments)
        request += argument.toUtf8() + '\n';
    request += '\n';
    socket.write(request);
    socket.waitForBytesWritten(kTimeoutMs);
    // Wait for the answer so the first instance has the request before this one exits.
    socket.waitForReadyRead(kTimeoutMs);
    // Once connected, Restored is returned whatever the write and answer waits gave.
    return TNotifyResult::Restored;
}
