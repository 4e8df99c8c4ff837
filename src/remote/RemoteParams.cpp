/*
 * Splits a request's query into decoded items and looks values up in them by key prefix,
 * lower-casing the item but not the key. The constructor does all the decoding once. Value, Has
 * and Int then scan the items in the order sent, so when a key is sent twice the first item wins.
 */
#include "remote/RemoteParams.h"

#include <QByteArray>
#include <QUrl>

TRemoteParams::TRemoteParams(const QString &rawQuery)
{
    if (rawQuery.isEmpty())
        return;
    // Split before decoding: an encoded "&" belongs to its value.
    for (const QString &raw : rawQuery.split(u'&')) {
        // The "+" becomes a blank before percent-decoding, so an encoded "%2B" still comes out as
        // a plus sign. The decoded bytes are then read as UTF-8.
        QByteArray bytes = raw.toLatin1();
        bytes.replace('+', ' ');
        FItems << QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
    }
}

QString TRemoteParams::Value(const QString &keyLower) const
{
    for (const QString &item : FItems) {
        // Example: with the key "trackindex", the item "TrackIndex=5" matches and gives "5". Only
        // the item is lower-cased, so the caller must pass the key already in lower case.
        if (item.toLower().startsWith(keyLower)) {
            const qsizetype eq = item.indexOf(u'=');
            if (eq >= 0)
                return item.mid(eq + 1);
        }
    }
    return {};
}

bool TRemoteParams::Has(const QString &keyLower) const
{
    for (const QString &item : FItems)
        if (item.toLower().startsWith(keyLower) && item.contains(u'='))
            return true;
    return false;
}

int TRemoteParams::Int(const QString &keyLower) const
{
    return ToInt(Value(keyLower));
}

int TRemoteParams::ToInt(const QString &text)
{
    bool ok = false;
    // Empty text, non-digits and values outside int all fail the conversion and give -1. A
    // negative number that was sent, such as "-3", comes back as itself.
    const int value = text.toInt(&ok, 10);
    return ok ? value : -1;
}
