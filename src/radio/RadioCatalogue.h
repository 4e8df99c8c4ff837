#pragma once

#include <QList>
#include <QPair>
#include <QString>

struct TRadioGenre {
    QString Name;
    int Id = 0;
};

struct TCatalogueStation {
    QString Name;
    QString Stream;
};

// A station the user submits.
struct TNewStation {
    QString Stream;
    QString Name;
    int Genre = 0;
    QString Web;          // sent only when not empty
    int Bitrate = -1;     // sent only when known (not -1)
    QString Description;  // sent only when not empty
};

// The station catalogue of the product's backend. Blocking, on the caller's thread; failures raise
// EError (transport, status, a reply that is not what it should be).
class TRadioCatalogue {
public:
    static constexpr const char *AcceptHeader = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";

    // salt empty: the salt built into the program (none: submitting raises ENotConfigured).
    explicit TRadioCatalogue(QString salt = {});

    QList<TRadioGenre> Genres();
    QList<TCatalogueStation> Stations(int genreId);
    // Submits a station: the backend's "result" ("OK" on success). An "Error" reply raises its text.
    QString AddStation(const TNewStation &station);

    // The query of a submission, keys in their order, signed.
    QString AddStationQuery(const TNewStation &station) const;
    // The signature of unencoded key/value pairs: MD5 of (MD5 of the pairs written as key and value,
    // sorted without regard to case and joined, followed by the salt), both in lower-case hexadecimal.
    static QString Signature(const QList<QPair<QString, QString>> &pairs, const QString &salt);

private:
    QString FSalt;
};
