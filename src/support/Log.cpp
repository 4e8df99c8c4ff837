#include "support/Log.h"

#include "support/Clock.h"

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

// Under LogMutex.
struct TLogState {
    QString Path;
    qint64 Limit = DefaultLogLimit;
    QString LastMessage; // of the last entry written
    qint64 LastWrittenMs = 0;
    qint64 Repeats = 0;  // copies of LastMessage counted since
};

TLogState &State()
{
    static TLogState state;
    return state;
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

QByteArray Entry(const QString &message)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    return (locale.toString(now.date(), QLocale::ShortFormat) + ' ' + now.time().toString("HH:mm:ss") + ' ' + message).toUtf8()
        + '\n';
}

QByteArray RepeatsEntry(qint64 repeats)
{
    return Entry(QStringLiteral("The entry above was repeated %1 more times").arg(repeats));
}

// Under LogMutex. A file that would grow past the limit moves to "<file>.1" first.
void Append(const TLogState &state, const QByteArray &bytes)
{
    if (state.Path.isEmpty() || bytes.isEmpty())
        return;
    QFile file(state.Path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    if (file.size() > 0 && file.size() + bytes.size() > state.Limit) {
        file.close();
        const QString old = state.Path + QStringLiteral(".1");
        QFile::remove(old);
        if (!QFile::rename(state.Path, old))
            QFile::remove(state.Path); // a log that cannot move cannot grow either
        CreatePrivate(state.Path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
    }
    file.write(bytes);
}

} // namespace

void SetLogFile(const QString &path, qint64 sizeLimit)
{
    std::lock_guard lock(LogMutex());
    TLogState &state = State();
    if (state.Repeats > 0) // counted for the file it belonged to
        Append(state, RepeatsEntry(state.Repeats));
    state = TLogState();
    state.Path = path;
    state.Limit = sizeLimit;
    if (path.isEmpty()) // unbinding: there is no file to create
        return;
    CreatePrivate(path);
}

QString LogFile()
{
    std::lock_guard lock(LogMutex());
    return State().Path;
}

void WriteLog(const QString &text)
{
    try {
        const QString message = text.isEmpty() ? QString() : EscapeControls(TrimControls(text));
        const qint64 now = Clock().MonotonicMs();
        std::lock_guard lock(LogMutex());
        TLogState &state = State();
        if (state.Path.isEmpty())
            return;
        // A flood of one line (a client repeating a refused request, a loop failing the same way) costs a
        // count, not a line each.
        if (!message.isEmpty() && message == state.LastMessage && now >= state.LastWrittenMs
            && now - state.LastWrittenMs < LogRepeatWindowMs) {
            ++state.Repeats;
            return;
        }
        QByteArray bytes;
        if (state.Repeats > 0)
            bytes = RepeatsEntry(state.Repeats);
        bytes += message.isEmpty() && text.isEmpty() ? QByteArray("\n") : Entry(message);
        state.LastMessage = message;
        state.LastWrittenMs = now;
        state.Repeats = 0;
        Append(state, bytes);
    } catch (...) {
        // the log never raises
    }
}
