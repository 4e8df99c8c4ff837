#pragma once

#include <QString>

#include <QtGlobal>

// The log's size before it moves to "<file>.1" (replacing an older one) and starts afresh.
inline constexpr qint64 DefaultLogLimit = 10 * 1024 * 1024;
// An entry equal to the last one written, within this time of it on Clock(), is only counted; the count
// is written before the next entry that is written.
inline constexpr qint64 LogRepeatWindowMs = 1000;

// Appends one entry ("<local date> <local time> <trimmed text>") to the log file.
// Callable from any thread; entries are serialised, never interleaved and never lost (repeats are
// counted). Never raises: a log that cannot be written loses the entry silently.
void WriteLog(const QString &text);

// Binds the log to a file (created empty when missing). Before binding, entries go nowhere.
void SetLogFile(const QString &path, qint64 sizeLimit = DefaultLogLimit);
QString LogFile();
