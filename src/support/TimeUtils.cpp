/*
 * Reads the current time and turns date-times into Unix seconds or the stored text forms, reading
 * wall-clock fields as UTC.
 */
#include "support/TimeUtils.h"

#include "support/Clock.h"

#include <QTimeZone>
#include <cmath>

QDateTime NowUTC()
{
    return Clock().Now().toUTC();
}

qint64 DateTimeToUnix(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return 0;
    const qint64 ms = QDateTime(dateTime.date(), dateTime.time(), QTimeZone::utc()).toMSecsSinceEpoch();
    // Rounds half up: 1500 ms gives floor(2.0) = 2, while 1499 ms gives floor(1.999) = 1.
    return static_cast<qint64>(std::floor(ms / 1000.0 + 0.5));
}

QString DateText(const QDate &date)
{
    return date.isValid() ? date.toString(u"yyyy-MM-dd") : QString();
}

QString DateTimeText(const QDateTime &dateTime)
{
    return dateTime.isValid() ? dateTime.toString(u"yyyy-MM-dd'T'HH:mm:ss") : QString();
}
