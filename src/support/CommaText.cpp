/*
 * Converts between a string list and one comma-separated line, with double-quote quoting.
 * FromCommaText reads back exactly what ToCommaText writes.
 */
#include "support/CommaText.h"

namespace {

bool NeedsQuotes(const QString &item)
{
    // An empty item is quoted too, or a list of one empty item would read back as no items.
    if (item.isEmpty())
        return true;
    for (const QChar c : item) {
        // Code points up to 32 cover the blank and the control characters.
        if (c.unicode() <= 32 || c == u',' || c == u'"')
            return true;
    }
    return false;
}

} // namespace

QString ToCommaText(const QStringList &items)
{
    QString out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += u',';
        const QString &item = items.at(i);
        // For example, {"a b", "", "x\"y"} becomes "a b","","x""y", each item in quotes.
        if (NeedsQuotes(item)) {
            out += u'"';
            for (const QChar c : item) {
                if (c == u'"')
                    out += u'"';
                out += c;
            }
            out += u'"';
        } else {
            out += item;
        }
    }
    return out;
}

QStringList FromCommaText(const QString &text)
{
    QStringList items;
    if (text.isEmpty())
        return items;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'"') {
            // Only inside quotes does a doubled quote stand for one quote; any other quote toggles
            // quoting.
            if (quoted && i + 1 < text.size() && text.at(i + 1) == u'"') {
                current += u'"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == u',' && !quoted) {
            items << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // The last item is always appended, so "a," reads as {"a", ""} and "\"\"" reads as {""}.
    items << current;
    return items;
}
