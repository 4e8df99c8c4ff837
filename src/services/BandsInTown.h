#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

struct TBandsInTownEventVenue {
    QString name;
    QString city;
    QString region;
    QString country;
    double latitude = 0;
    double longitude = 0;
};

struct TBandsInTownEvent {
    int ID = 0;
    QString Title;
    // The venue's wall-clock time as the service gives it; held as Qt::UTC so that no
    // daylight-saving gap of this machine alters the fields.
    QDateTime DateTime;
    QString FormattedDateTime;
    QString FormattedLocation;
    QString TicketURL;
    TBandsInTownEventVenue Venue;
};

// An artist's upcoming concerts. Each lookup replaces the list; a failure (transport, status, a reply
// that is not XML, an id, date or coordinate that cannot be read) raises and leaves the list partly filled.
class TBandsInTownEvents {
public:
    explicit TBandsInTownEvents(QString appID) : FAppID(std::move(appID)) {}

    int Count() const { return static_cast<int>(FEvents.size()); }
    const TBandsInTownEvent &GetEvent(int index) const { return FEvents.at(index); }

    void LookupByArtistName(const QString &artistName);
    void LookupByMBID(const QString &musicBrainzID);

private:
    void Fetch(const QString &pathAndQuery);

    QString FAppID;
    QList<TBandsInTownEvent> FEvents;
};

// Created with the application id sent to the service (callers pass "Tunelark").
class TBandsInTown {
public:
    explicit TBandsInTown(const QString &appID) : AppID(appID), Events(appID) {}

    const QString AppID;
    TBandsInTownEvents Events;
};
