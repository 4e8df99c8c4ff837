#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// The current time in UTC (read from Clock(), so tests can fix it).
QDateTime NowUTC();

// Unix seconds of a date-time whose wall-clock fields are read as UTC, whatever its Qt::TimeSpec;
// rounded to the nearest second. 0 for an invalid date-time.
qint64 DateTimeToUnix(const QDateTime &dateTime);

// Stored date forms: "yyyy-MM-dd" and "yyyy-MM-ddTHH:mm:ss" (hours 00-23). Empty when invalid.
QString DateText(const QDate &date);
QString DateTimeText(const QDateTime &dateTime);
