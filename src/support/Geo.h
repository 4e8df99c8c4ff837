#pragma once

#include <QString>
#include <QtGlobal>

// Great-circle distance in metres between two points given in degrees (sphere of radius 6,372,795 m);
// the largest qint64 when a coordinate is not a finite number.
qint64 GeoDistance(double lat1, double lng1, double lat2, double lng2);

// The user's region: concerts within Radius kilometres of it count as near.
struct TMyLocation {
    QString Name = QStringLiteral("Москва, Россия");
    double Lat = 55.755826;
    double Lng = 37.6173;
    int Radius = 100;
};

// The process-wide region; safe to read and set from any thread.
TMyLocation MyLocation();
void SetMyLocation(const TMyLocation &location);

// True when the point lies at most the region's radius (in kilometres) from the region's centre.
bool InMyRegion(double lat, double lng);
