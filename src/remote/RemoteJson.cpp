/*
 * Builds the remote control's JSON replies as plain text, one member at a time, and formats the
 * times and rounded numbers they carry. JsonText, JsonInt, JsonBool and JsonMember each make one
 * "\"key\": value" member, and JsonObject and JsonArray join such pieces with bare commas, so
 * callers nest them to shape a reply. Keys and ready-made JSON are written as given; only JsonText
 * escapes its value.
 */
#include "remote/RemoteJson.h"

#include "support/JsonEscape.h"

#include <cmath>

QString JsonText(const QString &key, const QString &value)
{
    return u'"' + key + QStringLiteral("\": \"") + JsonEscape(value) + u'"';
}

QString JsonInt(const QString &key, qint64 value)
{
    return u'"' + key + QStringLiteral("\": ") + QString::number(value);
}

QString JsonBool(const QString &key, bool value)
{
    return u'"' + key + QStringLiteral("\": ") + (value ? QStringLiteral("true") : QStringLiteral("false"));
}

QString JsonMember(const QString &key, const QString &json)
{
    return u'"' + key + QStringLiteral("\": ") + json;
}

QString JsonObject(const QStringList &members, bool blankAfterBrace)
{
    return (blankAfterBrace ? QStringLiteral("{ ") : QStringLiteral("{")) + members.join(u',') + u'}';
}

QString JsonArray(const QStringList &elements)
{
    return u'[' + elements.join(u',') + u']';
}

QString RemoteTimeText(qint64 seconds, bool withHours)
{
    if (seconds < 0)
        seconds = 0;
    // The width 2 is a minimum, not a limit. Example: 3725 seconds gives "01:02:05" with hours and
    // "02:05" without. Minutes and seconds wrap at 60, but the hours field grows past two digits
    // beyond 99 hours.
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0')); };
    const QString minutesSeconds = two((seconds / 60) % 60) + u':' + two(seconds % 60);
    return withHours ? two(seconds / 3600) + u':' + minutesSeconds : minutesSeconds;
}

qint64 RoundHalfEven(double value)
{
    // Example: 2.5 has floor 2, which is even, so it stays 2. -2.5 has floor -3 and diff 0.5; -3
    // is odd (its remainder is -1), so the result moves up to -2.
    const double floor = std::floor(value);
    const double diff = value - floor;
    qint64 result = qint64(floor);
    if (diff > 0.5 || (diff == 0.5 && (result % 2 != 0)))
        ++result;
    return result;
}
