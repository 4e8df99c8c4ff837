#include "support/Log.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <mutex>

namespace {

std::mutex &LogMutex()
{
    static std::mutex mutex;
    return mutex;
}

QString &LogPath()
{
    static QString path;
    return path;
}

QString TrimControls(const QString &text)
{
    // Characters of code 32 or less are trimmed at both ends, as blanks are.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

void SetLogFile(const QString &path)
{
    std::lock_guard lock(LogMutex());
    LogPath() = path;
    if (path.isEmpty()) // unbinding: there is no file to create
        return;
    QFile file(path);
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.close();
}

QString LogFile()
{
    std::lock_guard lock(LogMutex());
    return LogPath();
}

void WriteLog(const QString &text)
{
    try {
        QByteArray entry;
        if (!text.isEmpty()) {
            const QDateTime now = QDateTime::currentDateTime();
            const QLocale locale = QLocale::system();
            entry = (locale.toString(now.date(), QLocale::ShortFormat) + ' ' + now.time().toString("HH:mm:ss") + ' '
                     + TrimControls(text))
                        .toUtf8();
        }
        entry += '\n';
        std::lock_guard lock(LogMutex());
        if (LogPath().isEmpty())
            return;
        QFile file(LogPath());
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(entry);
    } catch (...) {
        // the log never raises
    }
}
