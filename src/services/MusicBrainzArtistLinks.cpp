/*
 * Reads a MusicBrainz artist's url relations from the JSON lookup and keeps one Wikidata item id
 * and one Commons image file name, taken from relations not marked as ended. Lookup checks that
 * the id has the UUID shape before sending anything, lower-cases it and sends it through the
 * spaced gate. Parse works on any reply body. The two address helpers accept only exact address
 * shapes and answer empty for everything else.
 */
#include "services/MusicBrainzArtistLinks.h"

#include "services/MusicBrainzGate.h"
#include "support/StrictJson.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

bool IsMBID(const QString &text)
{
    // Five hex groups of 8-4-4-4-12, anchored at both ends; either case passes, because Lookup
    // lower-cases the id afterwards.
    static const QRegularExpression uuid(QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    return uuid.match(text).hasMatch();
}

} // namespace

QString WikidataIdOfUrl(const QString &url)
{
    static const QRegularExpression item(QStringLiteral("^https?://(www\\.)?wikidata\\.org/wiki/(Q[0-9]{1,12})/?$"));
    const QRegularExpressionMatch m = item.match(url.trimmed());
    return m.hasMatch() ? m.captured(2) : QString();
}

QString CommonsFileOfUrl(const QString &url)
{
    static const QRegularExpression file(QStringLiteral("^https?://commons\\.wikimedia\\.org/wiki/File:([^?#]+)$"));
    const QRegularExpressionMatch m = file.match(url.trimmed());
    if (!m.hasMatch())
        return QString();
    // Decoding runs before the replacement, so an underscore that comes out of "%5F" also becomes
    // a space.
    return QUrl::fromPercentEncoding(m.captured(1).toUtf8()).replace(u'_', u' ');
}

TMBArtistLinks TMBArtistLinks::Parse(const QByteArray &json)
{
    TMBArtistLinks links;
    const TJsonObject artist = ParseJsonObject(json);
    // A reply with no relations gives empty links, not an error.
    if (artist.IsNull(QStringLiteral("relations")))
        return links;
    const TJsonArray relations = artist.Arr(QStringLiteral("relations"));
    for (qsizetype i = 0; i < relations.Count(); ++i) {
        const TJsonObject relation = relations.Obj(i);
        if (relation.IsNull(QStringLiteral("type")) || relation.IsNull(QStringLiteral("url")))
            continue;
        // An absent or null "ended" counts as still running.
        if (!relation.IsNull(QStringLiteral("ended")) && relation.Bool(QStringLiteral("ended")))
            continue;
        const TJsonObject url = relation.Obj(QStringLiteral("url"));
        const QString resource = url.IsNull(QStringLiteral("resource")) ? QString() : url.Str(QStringLiteral("resource"));
        const QString type = relation.Str(QStringLiteral("type"));
        // The first usable address wins; an address the helper rejects leaves the field empty, so
        // a later relation of the same type can still fill it.
        if (type == u"wikidata" && links.WikidataId.isEmpty())
            links.WikidataId = WikidataIdOfUrl(resource);
        else if (type == u"image" && links.CommonsFile.isEmpty())
            links.CommonsFile = CommonsFileOfUrl(resource);
    }
    return links;
}

TMBArtistLinks TMBArtistLinks::Lookup(const QString &artistMBID)
{
    // Nothing is sent for such an id, and the gate is not queued.
    if (!IsMBID(artistMBID))
        return {};
    return Parse(MusicBrainzSpacedGet(QStringLiteral("/ws/2/artist/") + artistMBID.toLower() + QStringLiteral("?inc=url-rels&fmt=json")));
}
