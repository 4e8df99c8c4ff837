#pragma once

#include <QString>
#include <QStringList>

// The remote control's replies are written member by member, not by a serializer: clients compare
// them as text. A member is "\"key\": value"; members are joined by "," without a blank.

// A text member; the value passes through JsonEscape.
QString JsonText(const QString &key, const QString &value);
QString JsonInt(const QString &key, qint64 value);
QString JsonBool(const QString &key, bool value);
// A member whose value is already JSON (an object or an array).
QString JsonMember(const QString &key, const QString &json);
// "{" + members + "}", or "{ " + members + "}" for the replies that open with a blank.
QString JsonObject(const QStringList &members, bool blankAfterBrace = false);
QString JsonArray(const QStringList &elements);

// s div 3600, (s div 60) mod 60 and s mod 60, two digits each: "hh:nn:ss" with hours, else "nn:ss".
// Negative values count as 0.
QString RemoteTimeText(qint64 seconds, bool withHours);
// Rounds half to even (2.5 -> 2, 3.5 -> 4).
qint64 RoundHalfEven(double value);
