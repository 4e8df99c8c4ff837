/*
 * Check sends the backend's update request and turns its JSON reply into TUpdateInfo. PackagePath
 * and PartialPath derive where a package lands and the name it has while it arrives. Download
 * streams the body through ServiceSend's head and data callbacks into the partial file. It then
 * checks, in order, the write error, the status, the stop request and the length, and renames the
 * file onto the package path. A guard object removes the partial file on every exit until that
 * rename succeeds.
 */
#include "system/UpdateService.h"

#include "services/ServiceErrors.h"
#include "services/ServiceHttp.h"
#include "support/Endpoints.h"
#include "support/StrictJson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

TUpdateInfo TUpdateService::Check(int installedBuild)
{
    const QString url = Endpoint(QStringLiteral("backend")) + QStringLiteral("/api/apps.php?id=4&ver=%1&lang=ru").arg(installedBuild);
    // Transport failures and error statuses from ServiceGet propagate unchanged; only parse
    // failures are rewritten below.
    const QByteArray body = ServiceGet(url).Body;
    TUpdateInfo info;
    try {
        // Any EError from parsing or from a missing or mistyped member becomes the single
        // BadReplyText message.
        const TJsonObject reply = ParseJsonObject(body);
        info.Version = int(reply.Int(QStringLiteral("version")));
        info.Distrib = reply.Str(QStringLiteral("distrib"));
        // The changes are read only when they are shown: a reply about the same build may lack them.
        if (info.Version > installedBuild)
            info.Change = reply.Str(QStringLiteral("change"));
    } catch (const EError &) {
        throw EError(QString::fromUtf8(BadReplyText));
    }
    return info;
}

QString TUpdateService::PackagePath(const QString &downloadFolder, const QString &distrib, int version)
{
    // For example, a distrib address ending in "/files/app-5.deb" gives "app-5.deb". An address
    // ending in "/get" has no suffix, so for version 5 it gives "Tunelark-5.pkg".
    QString name = QUrl(distrib).fileName();
    const QString suffix = QFileInfo(name).suffix();
    if (suffix.isEmpty() || name.startsWith(u'.') || name.contains(u'/') || name.contains(u'\\'))
        name = QStringLiteral("Tunelark-%1.pkg").arg(version);
    QString folder = downloadFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + name;
}

QString TUpdateService::PartialPath(const QString &packagePath)
{
    const QFileInfo info(packagePath);
    // completeBaseName drops only the last suffix: "/dl/app-5.tar.gz" becomes
    // "/dl/app-5.tar.download".
    return info.path() + u'/' + info.completeBaseName() + QStringLiteral(".download");
}

void TUpdateService::Download(const QString &url, const QString &packagePath, const TProgress &progress,
                              const std::function<bool()> &stopped)
{
    const QString partial = PartialPath(packagePath);
    // A failure to create the folder is not checked here; it surfaces as the open failure below.
    QDir().mkpath(QFileInfo(packagePath).path());
    QFile file(partial);
    // Truncate discards a leftover partial file from an earlier run; downloads never resume.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EError(QStringLiteral("Не удалось создать файл ") + partial + QStringLiteral(": ") + file.errorString());
    // Declared after file, so it is destroyed first and its reference is still valid. Every throw
    // below therefore closes and deletes the partial file.
    struct TRemovePartial {
        QFile &File;
        bool Keep = false;
        ~TRemovePartial()
        {
            if (!Keep) {
                File.close();
                File.remove();
            }
        }
    } cleanup{file};

    qint64 expected = -1;
    qint64 received = 0;
    int status = 0;
    QString writeError;
    THttpRequest request;
    request.Url = url;
    request.TimeoutMs = 0; // a package may take long; a stalled one does not
    request.StallTimeoutMs = ReadTimeOutMs;
    request.OnHead = [&](const THttpResponse &head) {
        status = head.Status;
        bool ok = false;
        const qint64 length = head.Header("Content-Length").trimmed().toLongLong(&ok);
        // A missing, unparsable or negative Content-Length leaves expected at -1, which turns off
        // the length check after the transfer.
        expected = ok && length >= 0 ? length : -1;
        if (status >= 200 && status < 300 && progress)
            progress(expected, 0);
    };
    request.OnData = [&](const QByteArray &chunk) {
        // An error page is no package: its body is not written.
        if (status < 200 || status >= 300)
            return false;
        if (stopped && stopped())
            return false;
        // A short write records the disk's message, so after the transfer the disk error is
        // reported ahead of the status or length checks.
        if (file.write(chunk) != chunk.size()) {
            writeError = file.errorString();
            return false;
        }
        received += chunk.size();
        if (progress)
            progress(expected, received);
        return true;
    };
    const THttpResponse response = ServiceSend(request);
    if (!writeError.isEmpty())
        throw EError(QStringLiteral("Не удалось записать ") + partial + QStringLiteral(": ") + writeError);
    CheckStatus(response);
    if (stopped && stopped())
        throw EError(QStringLiteral("Загрузка прервана"));
    // For example, expected 1000 with 800 received raises "получено 800 из 1000 байт".
    if (expected >= 0 && received != expected)
        throw EError(QStringLiteral("Загрузка прервана: получено %1 из %2 байт").arg(received).arg(expected));
    // Closing flushes the buffer, and a flush failure shows only in error(), so the error is
    // checked after the close.
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw EError(QStringLiteral("Не удалось записать ") + partial + QStringLiteral(": ") + file.errorString());
    // QFile::rename does not overwrite an existing file, so an older package at that path is
    // removed first.
    QFile::remove(packagePath);
    if (!QFile::rename(partial, packagePath))
        throw EError(QStringLiteral("Не удалось переименовать ") + partial + QStringLiteral(" в ") + packagePath);
    // Only now is the partial file kept; it has already become the package, so the guard does
    // nothing.
    cleanup.Keep = true;
}
