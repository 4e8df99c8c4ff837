/*
 * Fetches an artist's upcoming concerts from the "bandsintown" endpoint, by name or by MusicBrainz
 * id, and turns the XML reply into TBandsInTownEvent records. Both lookups build a path and query
 * and hand it to Fetch, which empties the list, downloads, and fills one event per child of the
 * reply's root element. Every id, date and coordinate is read strictly, so one bad field raises.
 */
#include "services/BandsInTown.h"

#include "services/MusicBrainz.h"
#include "services/ServiceHttp.h"
#include "support/Endpoints.h"
#include "support/UrlUtils.h"
#include "support/XmlReader.h"

#include <QTimeZone>

namespace {

// Checks the shape first: length 19 with '-' at indices 4 and 7 and 'T' at 10. Then both halves
// must parse, so a text with a space in place of the 'T', or with an hour of 25, raises
// EConvertError.
QDateTime StrictDateTime(const QString &text)
{
    // Exactly yyyy-MM-ddThh:mm:ss; QDateTime::fromString alone would also take other forms.
    QDateTime value;
    if (text.size() == 19 && text.at(4) == u'-' && text.at(7) == u'-' && text.at(10) == u'T') {
        const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
        const QTime time = QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss"));
        if (date.isValid() && time.isValid())
            value = QDateTime(date, time, QTimeZone::utc());
    }
    if (!value.isValid())
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    return value;
}

} // namespace

void TBandsInTownEvents::LookupByArtistName(const QString &artistName)
{
    // The service wants a slash in the name escaped before the name is encoded: AC/DC goes out as AC%252FDC.
    QString name = artistName;
    name.replace(u'/', QLatin1String("%2F"));
    Fetch(QStringLiteral("/artists/") + UrlEncode(name) + QStringLiteral("/events.xml?api_version=2.0&app_id=")
          + UrlEncode(FAppID));
}

void TBandsInTownEvents::LookupByMBID(const QString &musicBrainzID)
{
    Fetch(QStringLiteral("/artists/mbid_") + UrlEncode(MBIDText(musicBrainzID))
          + QStringLiteral("/events?format=xml&api_version=2.0&app_id=") + UrlEncode(FAppID));
}

void TBandsInTownEvents::Fetch(const QString &pathAndQuery)
{
    // Cleared before the request, so a failed download leaves no events from an earlier lookup.
    FEvents.clear();
    // 10 s to connect, then 10 s for the answer.
    const THttpResponse response = ServiceGet(Endpoint(QStringLiteral("bandsintown")) + pathAndQuery, 10000, 20000);
    const QList<TXmlNode> roots = ParseXml(response.Body).Children();
    if (roots.isEmpty())
        return;
    // Only the root's direct children are taken as events. Each gets its slot up front, so a raise
    // inside the loop leaves the later slots default-built.
    const QList<TXmlNode> children = roots.first().Children();
    FEvents.resize(children.size());
    for (qsizetype i = 0; i < children.size(); ++i) {
        const TXmlNode &node = children.at(i);
        TBandsInTownEvent &event = FEvents[i];
        event.ID = StrictInt(node.ChildText(QStringLiteral("id")));
        event.Title = node.ChildText(QStringLiteral("title"));
        event.DateTime = StrictDateTime(node.ChildText(QStringLiteral("datetime")));
        event.FormattedDateTime = node.ChildText(QStringLiteral("formatted_datetime"));
        event.FormattedLocation = node.ChildText(QStringLiteral("formatted_location"));
        event.TicketURL = node.ChildText(QStringLiteral("ticket_url"));
        const TXmlNode venue = node.Child(QStringLiteral("venue"));
        event.Venue.name = venue.ChildText(QStringLiteral("name"));
        event.Venue.city = venue.ChildText(QStringLiteral("city"));
        event.Venue.region = venue.ChildText(QStringLiteral("region"));
        event.Venue.country = venue.ChildText(QStringLiteral("country"));
        event.Venue.latitude = StrictDouble(venue.ChildText(QStringLiteral("latitude")));
        event.Venue.longitude = StrictDouble(venue.ChildText(QStringLiteral("longitude")));
    }
}
