#pragma once

#include <QString>
#include <QStringList>

// The query of a remote-control request: its "&"-separated items, each percent-decoded ("+" read as a
// blank), in the order sent.
class TRemoteParams {
public:
    TRemoteParams() = default;
    explicit TRemoteParams(const QString &rawQuery);

    const QStringList &Items() const { return FItems; }
    bool IsEmpty() const { return FItems.isEmpty(); }
    // The text after the first "=" of the first item whose beginning, lower-cased, is the key (given in
    // lower case) and which has a "="; empty when there is none.
    QString Value(const QString &keyLower) const;
    bool Has(const QString &keyLower) const;
    // The value as a decimal integer; -1 when missing or malformed.
    int Int(const QString &keyLower) const;

    static int ToInt(const QString &text);

private:
    QStringList FItems;
};
