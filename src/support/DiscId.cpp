/*
 * Computes a disc identifier by laying the track lengths, truncated to whole seconds, end to end
 * from second 2 and packing a digit-sum checksum, the total length and the track count into 32
 * bits.
 */
#include "support/DiscId.h"

namespace {

quint32 DigitSum(qint64 n)
{
    quint32 sum = 0;
    for (; n > 0; n /= 10)
        sum += static_cast<quint32>(n % 10);
    return sum;
}

} // namespace

QString DiscId(const QList<qint64> &lengthsMs)
{
    const qint64 first = 2;
    qint64 start = first;
    quint32 checksum = 0;
    for (const qint64 ms : lengthsMs) {
        checksum += DigitSum(start);
        start += ms / 1000;
    }
    const quint32 total = static_cast<quint32>(start - first);
    const quint32 n = static_cast<quint32>(lengthsMs.size());
    // For example, lengths of 60000 and 90500 ms give starts 2 and 62, checksum 2+8=10, total 150
    // and n=2, which pack to "0a009602".
    const quint32 id = ((checksum % 255) << 24) | (total << 8) | n;
    return QStringLiteral("%1").arg(id, 8, 16, QLatin1Char('0'));
}
