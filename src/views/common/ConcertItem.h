#pragma once

#include "views/common/PictureJob.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>
#include <memory>

// The date block of a concert: month, day and time, with the weekday and date as its tool tip.
struct TEventDateTexts {
    QString Month; // the full month name, upper case
    QString Day;
    QString Time;  // "hh:mm"
    QString Hint;  // weekday, short date, time
};
TEventDateTexts EventDateTexts(const QDateTime &dateTime);

// The static map of a place: the map service's picture of width x height around the point, with a marker.
QString StaticMapPath(double lat, double lng, int width, int height);
// "&key=" and the Google Maps key of the keys store, or "" when there is none.
QString GoogleMapsKeyParam();
// The map site's address of the place.
QString PlaceMapURL(double lat, double lng);
// Coordinates in their shortest decimal form with "." whatever the locale.
QString CoordinateText(double value);

// A concert (300 x 220): its map, place and name, date block and ticket link.
class TConcertItem : public QObject {
    Q_OBJECT
public:
    static constexpr int MapWidth = 298;
    static constexpr int MapHeight = 157;

    explicit TConcertItem(QObject *parent = nullptr);
    ~TConcertItem() override;

    QString Location;
    QString Title;
    QDateTime EventDateTime;
    TEventDateTexts DateTexts;
    QString TicketURL;
    QString MapURL;
    double Lat = 0;
    double Lng = 0;

    void SetEventDateTime(const QDateTime &dateTime);
    void SetTicketURL(const QString &url);
    bool TicketShown() const { return !TicketURL.isEmpty(); }
    // Asks the map service for the picture on a worker (TLookupMap); a failure leaves the map empty.
    void LoadMap(double lng, double lat);
    const QImage &Map() const { return FMap; }

signals:
    void Changed();

private:
    QImage FMap;
    std::unique_ptr<TPictureJob> FLookupMap;
};
