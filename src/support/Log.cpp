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

// A text from outside (a tag, a reply) must not be able to start a line of its own or hide what
// follows: control characters are written as escapes.
QString EscapeControls(const QString &text)
{
    QString out;
    bool escaped = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool control = c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029;
        if (!control) {
            if (escaped)
                out += QChar(c);
            continue;
        }
        if (!escaped) {
            out = text.left(i);
            escaped = true;
        }
        switch (c) {
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        default:
            out += c < 0x100 ? QStringLiteral("\\x%1").arg(int(c), 2, 16, QLatin1Char('0'))
                             : QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
        }
    }
    return escaped ? out : text;
}

// The log holds account names and what the user listens to: the owner's only.
void CreatePrivate(const QString &path)
{
    QFile file(path);
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

void SetLogFile(const QString &path)
{
    std::lock_guard lock(LogMutex());
    LogPath() = path;
    if (path.isEmpty()) // unbinding: there is no file to create
        return;
    CreatePrivate(path);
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
                     + EscapeControls(TrimControls(text)))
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
