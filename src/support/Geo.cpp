/*
 * Computes great-circle distances and keeps one process-wide region behind a mutex. InMyRegion
 * copies the centre and radius under the lock and measures outside it, so a concurrent
 * SetMyLocation never yields a half-updated mix.
 */
#include "support/Geo.h"

#include <cmath>
#include <limits>
#include <mutex>

namespace {

constexpr double EarthRadiusM = 6372795.0;

std::mutex gLocationMutex;
TMyLocation gLocation;

} // namespace

qint64 GeoDistance(double lat1, double lng1, double lat2, double lng2)
{
    const double rad = M_PI / 180.0;
    const double phi1 = lat1 * rad;
    const double phi2 = lat2 * rad;
    const double delta = (lng2 - lng1) * rad;
    const double cos1 = std::cos(phi1), sin1 = std::sin(phi1);
    const double cos2 = std::cos(phi2), sin2 = std::sin(phi2);
    const double cosD = std::cos(delta), sinD = std::sin(delta);
    // The atan2 form stays accurate for near and for antipodal points alike.
    const double a = cos1 * sin2 - sin1 * cos2 * cosD;
    const double b = cos2 * sinD;
    const double y = std::sqrt(a * a + b * b);
    const double x = sin1 * sin2 + cos1 * cos2 * cosD;
    const double metres = std::atan2(y, x) * EarthRadiusM;
    // Unreadable coordinates must not count as "here": llround of NaN gives a huge negative number.
    if (!std::isfinite(metres))
        return std::numeric_limits<qint64>::max();
    return std::llround(metres);
}

TMyLocation MyLocation()
{
    std::lock_guard lock(gLocationMutex);
    return gLocation;
}

void SetMyLocation(const TMyLocation &location)
{
    std::lock_guard lock(gLocationMutex);
    gLocation = location;
}

bool InMyRegion(double lat, double lng)
{
    double centreLat, centreLng;
    int radius;
    {
        std::lock_guard lock(gLocationMutex);
        centreLat = gLocation.Lat;
        centreLng = gLocation.Lng;
        radius = gLocation.Radius;
    }
    // A point exactly Radius km away still counts, while the largest qint64, divided by 1000,
    // stays far above any radius.
    return GeoDistance(lat, lng, centreLat, centreLng) / 1000.0 <= radius;
}
