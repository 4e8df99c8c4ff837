/*
 * Builds a JSON-safe copy of a text in one pass, one UTF-16 unit at a time, so the result is plain
 * ASCII.
 */
#include "support/JsonEscape.h"

namespace {

void AppendUnicodeEscape(QString &out, char16_t unit)
{
    static const char hex[] = "0123456789ABCDEF";
    out += QLatin1String("\\u");
    out += QLatin1Char(hex[(unit >> 12) & 0xF]);
    out += QLatin1Char(hex[(unit >> 8) & 0xF]);
    out += QLatin1Char(hex[(unit >> 4) & 0xF]);
    out += QLatin1Char(hex[unit & 0xF]);
}

} // namespace

// Backslashes and control characters are escaped as well: left raw they make the reply unparseable.
QString JsonEscape(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8 + 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') {
            ++i;
        } else if (c == u'"' || c == u'\\') {
            out += u'\\';
            out += QChar(c);
        } else if (c < 0x20 || c >= 0x80) {
            AppendUnicodeEscape(out, c);
        } else {
            out += QChar(c);
        }
    }
    return out;
}
