/*
 * Wraps chart.getTopArtists and chart.getTopTracks as Lookup calls with a page-and-limit tail, so
 * an error reply raises ELastFMException.
 */
#include "services/LastFMChart.h"

namespace {

QString PageAndLimit(int page, int limit)
{
    return QStringLiteral("&page=") + QString::number(page) + QStringLiteral("&limit=") + QString::number(limit);
}

} // namespace

TJsonObject TLastFMChart::GetTopArtists(int page, int limit)
{
    return Lookup(QStringLiteral("chart.getTopArtists"), PageAndLimit(page, limit));
}

TJsonObject TLastFMChart::GetTopTracks(int page, int limit)
{
    return Lookup(QStringLiteral("chart.getTopTracks"), PageAndLimit(page, limit));
}
