/*
 * Percent-escapes a whole address byte by byte over its UTF-8 form. It keeps letters, digits,
 * delimiters and existing "%XX" escapes, and encodes every other byte as '%' plus two upper-case
 * hex digits.
 */
#include "support/AddressEscape.h"

namespace {

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool Kept(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("-._~:/?#[]@!$&'()*+,;=").contains(c);
}

} // namespace

QString EscapeWholeAddress(const QString &address)
{
    const QByteArray bytes = address.toUtf8();
    QByteArray result;
    result.reserve(bytes.size() * 3 / 2);
    static const char Hex[] = "0123456789ABCDEF";
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // For example, "a b%41%zz" becomes "a%20b%41%25zz": the valid escape stays, while a '%'
        // without two hex digits after it is itself escaped.
        if (Kept(c) || (c == '%' && i + 2 < bytes.size() && IsHex(bytes[i + 1]) && IsHex(bytes[i + 2]))) {
            result += c;
        } else {
            // A non-ASCII byte is negative as char, so Kept rejects it; "é" becomes "%C3%A9".
            const auto b = static_cast<unsigned char>(c);
            result += '%';
            result += Hex[b >> 4];
            result += Hex[b & 15];
        }
    }
    // Every byte of result is ASCII by now, so reading it as Latin-1 is exact.
    return QString::fromLatin1(result);
}
