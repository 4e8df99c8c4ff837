/*
 * Builds what a concert tile shows: the date texts, the static map address and the link to the
 * place on the map site. LoadMap stores the point, builds the picture request from the endpoint,
 * the path and the optional key, and runs it on the web pool. The decoded map comes back on the
 * item's thread, is stored and is announced with Changed.
 */
#include "views/common/ConcertItem.h"

#include "support/Endpoints.h"
#include "support/HttpClient.h"
#include "support/ServiceKeys.h"
#include "support/UrlUtils.h"

#include <QLocale>

TEventDateTexts EventDateTexts(const QDateTime &dateTime)
{
    // The month and weekday are always written in Russian, whatever the system locale.
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    TEventDateTexts texts;
    // The standalone form is the month as named on its own, not the form inflected after a day
    // number.
    texts.Month = russian.standaloneMonthName(dateTime.date().month(), QLocale::LongFormat).toUpper();
    texts.Day = QString::number(dateTime.date().day());
    texts.Time = dateTime.toString(QStringLiteral("hh:mm"));
    // The tool tip joins the weekday name, the short date and the time.
    texts.Hint = russian.toString(dateTime.date(), QStringLiteral("dddd ")) + russian.toString(dateTime.date(), QLocale::ShortFormat)
                 + u' ' + dateTime.toString(QStringLiteral("hh:mm"));
    return texts;
}

QString CoordinateText(double value)
{
    // The C locale keeps "." as the separator. The shortest form gives 55.75, not 55.750000.
    return QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest);
}

QString StaticMapPath(double lat, double lng, int width, int height)
{
    // The same point serves as both the map's centre and its marker.
    const QString point = CoordinateText(lat) + u',' + CoordinateText(lng);
    return QStringLiteral("/maps/api/staticmap?center=") + point + QStringLiteral("&zoom=14")
           + QStringLiteral("&size=%1x%2").arg(width).arg(height) + QStringLiteral("&markers=color:blue%7Clabel:%7C") + point
           + QStringLiteral("&sensor=false");
}

QString GoogleMapsKeyParam()
{
    const QString key = ServiceKey(QStringLiteral("google-maps-key"));
    // With no stored key the parameter is empty and the request goes without one.
    return key.isEmpty() ? QString() : QStringLiteral("&key=") + UrlEncode(key);
}

QString PlaceMapURL(double lat, double lng)
{
    return Endpoint(QStringLiteral("google-maps-web"))
           + QStringLiteral("/maps/place/%1,%2").arg(CoordinateText(lat), CoordinateText(lng));
}

TConcertItem::TConcertItem(QObject *parent) : QObject(parent)
{
}

TConcertItem::~TConcertItem()
{
    if (FLookupMap)
        FLookupMap->Stop();
}

void TConcertItem::SetEventDateTime(const QDateTime &dateTime)
{
    EventDateTime = dateTime;
    DateTexts = EventDateTexts(dateTime);
    emit Changed();
}

void TConcertItem::SetTicketURL(const QString &url)
{
    TicketURL = url;
    emit Changed();
}

// Longitude comes first here, the reverse of the helpers' order.
void TConcertItem::LoadMap(double lng, double lat)
{
    Lat = lat;
    Lng = lng;
    MapURL = PlaceMapURL(lat, lng);
    const QString url = Endpoint(QStringLiteral("google-maps")) + StaticMapPath(lat, lng, MapWidth, MapHeight) + GoogleMapsKeyParam();
    // Assigning a new job destroys the old one, which stops it, so only the last map asked for is
    // delivered.
    FLookupMap = std::make_unique<TPictureJob>(
        TPictureJob::pWeb, this,
        [url](const std::function<bool()> &) {
            THttpRequest request;
            request.Url = url;
            request.TimeoutMs = 20000;
            const THttpResponse response = THttpClient::Send(request);
            TPicture picture;
            // A non-2xx reply leaves the picture null. The body is always decoded as PNG.
            if (response.Status >= 200 && response.Status < 300)
                picture = DecodePicture(response.Body, QStringLiteral("png"));
            return picture;
        },
        [this](const TPicture &picture) {
            // A failed load stores a null image and so clears any earlier map.
            FMap = picture.Image;
            emit Changed();
        });
}
