/*
 * Maps file names between disk bytes and QString without loss. DecodeFileName keeps valid UTF-8 as
 * text and turns each stray byte into one private-use character, and EncodeFileName undoes that.
 * The stat and file-URL helpers pass every name through these two instead of plain UTF-8.
 */
#include "support/FileNames.h"

#include <sys/stat.h>

namespace {

// Only bytes 0x80..0xFF reach this mapping; for example, byte 0xE9 becomes U+F7E9.
constexpr char16_t RawByteBase = 0xF700; // byte b (0x80..0xFF) <-> U+F700 + b, i.e. U+F780..U+F7FF

// Length of the valid UTF-8 sequence at i, or 0.
int ValidSequence(const QByteArray &bytes, qsizetype i)
{
    const auto byte = [&](qsizetype k) { return static_cast<unsigned char>(bytes.at(k)); };
    const unsigned char lead = byte(i);
    int length = 0;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Two-byte leads start at 0xC2, so only three- and four-byte forms can be overlong; surrogates
    // and values above U+10FFFF fail as well.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString DecodeFileName(const QByteArray &bytes)
{
    QString name;
    name.reserve(bytes.size());
    qsizetype i = 0;
    qsizetype validFrom = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        if (b < 0x80) {
            ++i;
            continue;
        }
        if (const int length = ValidSequence(bytes, i)) {
            i += length;
            continue;
        }
        // Flushes the valid run before the bad byte, then adds the byte as one character: bytes 41
        // E9 42 give "A", U+F7E9, "B".
        name += QString::fromUtf8(bytes.constData() + validFrom, i - validFrom);
        name += QChar(char16_t(RawByteBase + b));
        ++i;
        validFrom = i;
    }
    if (validFrom == 0)
        return QString::fromUtf8(bytes);
    name += QString::fromUtf8(bytes.constData() + validFrom, bytes.size() - validFrom);
    return name;
}

QByteArray EncodeFileName(const QString &name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype validFrom = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        if (c >= RawByteBase + 0x80 && c <= RawByteBase + 0xFF) {
            // These characters are single UTF-16 units, so cutting the text around them never
            // splits a surrogate pair.
            bytes += QStringView(name).mid(validFrom, i - validFrom).toUtf8();
            bytes += static_cast<char>(c - RawByteBase);
            validFrom = i + 1;
        }
    }
    if (validFrom == 0)
        return name.toUtf8();
    bytes += QStringView(name).mid(validFrom).toUtf8();
    return bytes;
}

bool IsFileOnDisk(const QString &name)
{
    struct stat info {};
    return !name.isEmpty() && ::stat(EncodeFileName(name).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

QUrl LocalFileUrl(const QString &name)
{
    if (!name.startsWith(u'/'))
        return QUrl::fromLocalFile(name);
    // Every byte except unreserved ones and "/" is percent-encoded, so the raw bytes reach the
    // address unchanged.
    return QUrl::fromEncoded("file://" + EncodeFileName(name).toPercentEncoding("/"), QUrl::StrictMode);
}

QString FileNameOfUrl(const QUrl &url)
{
    if (!url.isLocalFile() || !url.host().isEmpty())
        return url.toLocalFile();
    // Percent-decoding the fully encoded path gives back the bytes, which DecodeFileName turns
    // into the stored name.
    return DecodeFileName(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}
