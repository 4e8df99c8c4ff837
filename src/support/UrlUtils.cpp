/*
 * Takes addresses apart by plain text search rather than by parsing them as URLs. The helpers
 * percent-encode a value, look up one query parameter, and pick out the host and the last path
 * segment. Each works on the raw string, so a malformed address gives empty or partial text rather
 * than an error.
 */
#include "support/UrlUtils.h"

namespace {

bool IsUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_';
}

} // namespace

QString UrlEncode(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            out += ch;
        } else {
            out += '%';
            // Each byte that is not unreserved becomes three characters, high nibble first: a
            // space (0x20) gives "%20".
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return QString::fromLatin1(out);
}

QString GetUrlParam(const QString &url, const QString &nameLower)
{
    const qsizetype question = url.indexOf(u'?');
    if (question < 0 || nameLower.isEmpty())
        return QString();
    // A fragment is not part of the query: "?v=id#t=10" gives "id".
    qsizetype end = url.indexOf(u'#', question + 1);
    if (end < 0)
        end = url.size();
    const QStringView query = QStringView(url).mid(question + 1, end - question - 1);
    qsizetype pos = 0;
    // The loop runs while pos <= size so that the last item is read. "a=1&" ends with an empty
    // item, after which pos passes the size.
    while (pos <= query.size()) {
        qsizetype amp = query.indexOf(u'&', pos);
        if (amp < 0)
            amp = query.size();
        const QStringView item = query.mid(pos, amp - pos);
        const qsizetype eq = item.indexOf(u'=');
        // The whole name must match: looking up "v" must not pick "vq=hd".
        if (eq >= 0 && item.left(eq).compare(nameLower, Qt::CaseInsensitive) == 0)
            return item.mid(eq + 1).toString();
        pos = amp + 1;
    }
    return QString();
}

QString GetUrlHost(const QString &url)
{
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    // Without "://" the host starts at 0: "host/x" gives "host".
    const qsizetype begin = scheme < 0 ? 0 : scheme + 3;
    qsizetype end = url.indexOf(u'/', begin);
    if (end < 0)
        end = url.size();
    return url.mid(begin, end - begin);
}

QString GetUrlFileName(const QString &url)
{
    // With no "/", lastIndexOf gives -1, so the whole text is taken.
    const QString name = url.mid(url.lastIndexOf(u'/') + 1);
    return name.contains(u'.') ? name : QString();
}
