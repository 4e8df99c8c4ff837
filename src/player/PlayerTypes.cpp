/*
 * Formats play times for display and turns a position into a whole percent of a track's length.
 */
#include "player/PlayerTypes.h"

#include <cmath>

QString FormatSeconds(int seconds, bool withHours)
{
    seconds = qMax(0, seconds);
    const int h = seconds / 3600;
    const int m = withHours ? (seconds % 3600) / 60 : seconds / 60 % 60;
    const int s = seconds % 60;
    if (withHours)
        return QStringLiteral("%1:%2:%3").arg(h, 2, 10, QChar(u'0')).arg(m, 2, 10, QChar(u'0')).arg(s, 2, 10, QChar(u'0'));
    return QStringLiteral("%1:%2").arg(m, 2, 10, QChar(u'0')).arg(s, 2, 10, QChar(u'0'));
}

int ProgressPercent(int position, int length)
{
    if (length <= 0)
        return 0;
    // Rounded, not truncated: 2 of 3 gives 67; a position past the length is not clamped, so 5 of
    // 4 gives 125.
    return int(std::lround(100.0 * position / length));
}
