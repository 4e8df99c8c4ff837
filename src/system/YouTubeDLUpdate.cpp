/*
 * Run finds the youtube-dl executable and asks it for its version. It then decides from the file's
 * real location and write permissions whether the copy belongs to the system. Only a user-owned,
 * writable copy gets "-U", after which the version is read again. Describe turns the result into
 * the line shown to the user. Every run goes through one TConsoleRunner with the class's time
 * limits.
 */
#include "system/YouTubeDLUpdate.h"

#include "playback/ConsoleRunner.h"
#include "player/YouTubeDL.h"

#include <QFileInfo>
#include <QStandardPaths>

QStringList TYouTubeDLUpdate::DefaultSystemPrefixes()
{
    // /usr/local is the administrator's own, but a user who may write there may update it too.
    return {QStringLiteral("/usr/bin/"), QStringLiteral("/usr/sbin/"), QStringLiteral("/usr/lib/"),
            QStringLiteral("/usr/libexec/"), QStringLiteral("/usr/share/"), QStringLiteral("/bin/"),
            QStringLiteral("/sbin/"), QStringLiteral("/lib/"), QStringLiteral("/snap/")};
}

TYouTubeDLUpdateResult TYouTubeDLUpdate::Run(const QString &tool, const QStringList &systemPrefixes)
{
    TYouTubeDLUpdateResult result;
    QString path = tool.isEmpty() ? TYouTubeDL::ToolPath() : tool;
    // A bare name is searched in PATH. If it is not found, it stays bare and the "--version" run
    // below fails to start.
    if (!path.contains(u'/')) {
        const QString found = QStandardPaths::findExecutable(path);
        if (!found.isEmpty())
            path = found;
    }
    result.Tool = path;

    TConsoleRunner runner;
    const TToolResult version = runner.Run(path, {QStringLiteral("--version")}, VersionTimeOutMs);
    if (!version.Started) {
        // Version stays empty here, so Describe reports the tool as unavailable along with this
        // text.
        result.Output = QString::fromUtf8(TConsoleRunner::CouldNotExecute) + u' ' + path;
        return result;
    }
    if (version.ExitCode != 0) {
        // A timed-out run is reported as "30 s", that is VersionTimeOutMs / 1000.
        result.Output = version.TimedOut ? QStringLiteral("youtube-dl did not answer within %1 s").arg(VersionTimeOutMs / 1000)
                                         : version.Output.trimmed();
        return result;
    }
    // Only the last non-blank output line is kept, so warnings printed before the version line are
    // skipped.
    result.Version = version.Output.trimmed().section(u'\n', -1).trimmed();

    // A link in the user's folder may lead to the distribution's copy: the real file decides.
    const QFileInfo file(path);
    // canonicalFilePath is empty for a file that does not exist, so the absolute path is used
    // instead.
    const QString real = file.canonicalFilePath().isEmpty() ? file.absoluteFilePath() : file.canonicalFilePath();
    for (const QString &prefix : systemPrefixes)
        if (real.startsWith(prefix) || file.absoluteFilePath().startsWith(prefix))
            result.SystemPackage = true;
    // Both the file and its folder must be writable; if either is not, the copy is left to the
    // system too.
    if (!result.SystemPackage && !(QFileInfo(real).isWritable() && QFileInfo(QFileInfo(real).path()).isWritable()))
        result.SystemPackage = true;
    if (result.SystemPackage)
        return result;

    const TToolResult update = runner.Run(path, {QStringLiteral("-U")}, UpdateTimeOutMs);
    // Ran only records that "-U" started; its output is kept whatever its exit code.
    result.Ran = update.Started;
    result.Output = update.TimedOut ? QStringLiteral("youtube-dl did not answer within %1 s").arg(UpdateTimeOutMs / 1000)
                                    : update.Output.trimmed();
    const TToolResult after = runner.Run(path, {QStringLiteral("--version")}, VersionTimeOutMs);
    // If the second version query fails, the version read before the update stays.
    if (after.Started && after.ExitCode == 0)
        result.Version = after.Output.trimmed().section(u'\n', -1).trimmed();
    return result;
}

QString TYouTubeDLUpdate::Describe(const TYouTubeDLUpdateResult &result)
{
    if (result.Version.isEmpty())
        return QStringLiteral("youtube-dl недоступен: ") + result.Output;
    if (result.SystemPackage)
        return QStringLiteral("youtube-dl ") + result.Version
               + QStringLiteral(": установлен системой и обновляется вместе с ней");
    return QStringLiteral("youtube-dl ") + result.Version;
}
