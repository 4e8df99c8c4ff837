/*
 * Turns a place name into the user's stored region through the geocoding service. Only a reply
 * with status OK and at least one result is used: the first result's address and coordinates go
 * into three settings, and the location is reloaded. Any other status, an empty result list or any
 * thrown std::exception returns Changed false with a message.
 */
#include "views/discover/RegionChange.h"

#include "services/ServiceHttp.h"
#include "storage/DB.h"
#include "support/Endpoints.h"
#include "support/StrictJson.h"
#include "support/UrlUtils.h"
#include "views/common/ConcertItem.h"
#include "views/common/ViewServices.h"

TRegionChangeResult ChangeRegion(TDB &db, const QString &placeName)
{
    TRegionChangeResult result;
    // A blank name returns at once with Changed false and an empty message.
    if (placeName.trimmed().isEmpty())
        return result;
    try {
        const THttpResponse reply = ServiceGet(Endpoint(QStringLiteral("google-maps"))
                                               + QStringLiteral("/maps/api/geocode/json?language=ru&address=") + UrlEncode(placeName)
                                               + GoogleMapsKeyParam());
        const TJsonObject document = ParseJsonObject(reply.Body);
        // A missing or null status counts as empty and gets the not-found message. Any other
        // status is returned as the message word for word.
        const QString status = document.IsNull(QStringLiteral("status")) ? QString() : document.Str(QStringLiteral("status"));
        if (status != u"OK") {
            result.Message = status.isEmpty() ? QStringLiteral("Регион не найден") : status;
            return result;
        }
        const TJsonArray results = document.Arr(QStringLiteral("results"));
        if (results.Count() == 0) {
            // "OK" without a result: nothing to take.
            result.Message = QStringLiteral("ZERO_RESULTS");
            return result;
        }
        const TJsonObject first = results.Obj(0);
        const TJsonObject location = first.Obj(QStringLiteral("geometry")).Obj(QStringLiteral("location"));
        const QString name = first.Str(QStringLiteral("formatted_address"));
        // Coordinates are stored as text made by CoordinateText, not as numbers.
        const QString lat = CoordinateText(location.Num(QStringLiteral("lat")));
        const QString lng = CoordinateText(location.Num(QStringLiteral("lng")));
        // Read everything first: a reply missing a part changes nothing.
        db.SetSetting(QString::fromLatin1(SettingsKeys::MyLocationName.Key), name);
        db.SetSetting(QString::fromLatin1(SettingsKeys::MyLocationLat.Key), lat);
        db.SetSetting(QString::fromLatin1(SettingsKeys::MyLocationLng.Key), lng);
        // Reloads the location so the rest of the process sees the new region.
        db.LoadMyLocation();
        result.Changed = true;
    } catch (const std::exception &e) {
        // Network and parsing failures surface here as text, and Changed stays false.
        result.Message = FailureText(e);
    }
    return result;
}
