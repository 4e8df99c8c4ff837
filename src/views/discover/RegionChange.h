#pragma once

#include <QString>

class TDB;

// The user's region from a place name, through the geocoding service: the first result's address and
// coordinates become the region (stored and loaded process-wide). Anything else leaves the region as it
// was and stores nothing.
struct TRegionChangeResult {
    bool Changed = false;
    QString Message; // why not: the service's status, or the failure
};
TRegionChangeResult ChangeRegion(TDB &db, const QString &placeName);

// The question window's texts.
inline constexpr const char *RegionDialogTitle = "Изменить регион";
inline constexpr const char *RegionDialogPrompt = "Название региона\r(например Москва, Россия)";
