#pragma once

#include <QString>

// Appends one entry ("<local date> <local time> <trimmed text>") to the log file.
// Callable from any thread; entries are serialised, never interleaved and never dropped.
// Never raises: a log that cannot be written loses the entry silently.
void WriteLog(const QString &text);

// Binds the log to a file (created empty when missing). Before binding, entries go nowhere.
void SetLogFile(const QString &path);
QString LogFile();
