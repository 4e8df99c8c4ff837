/*
 * Puts a backslash before each backslash and double quote, so 12" Mix becomes 12\" Mix;
 * MusicBrainzQuoted then adds the enclosing quotes.
 */
#include "services/MusicBrainzQuery.h"

QString MusicBrainzEscape(const QString &value)
{
    QString result;
    result.reserve(value.size() + 4);
    for (const QChar c : value) {
        if (c == u'\\' || c == u'"')
            result += u'\\';
        result += c;
    }
    return result;
}

QString MusicBrainzQuoted(const QString &value)
{
    return u'"' + MusicBrainzEscape(value) + u'"';
}
