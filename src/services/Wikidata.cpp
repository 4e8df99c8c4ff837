/*
 * Fetches one Wikidata item's entity data and reduces it to its id, its main image file name and
 * its Russian and English Wikipedia titles. Lookup checks the id before any request. Parse copes
 * with a redirected item and with claims or sitelinks that are missing or are not objects.
 */
#include "services/Wikidata.h"

#include "services/OpenServiceGet.h"
#include "support/Endpoints.h"
#include "support/Errors.h"
#include "support/StrictJson.h"

#include <QRegularExpression>

namespace {

// The first image statement of the best rank: preferred, else normal; deprecated ones never.
QString ImageOf(const TJsonObject &claims)
{
    if (claims.IsNull(QStringLiteral("P18")))
        return QString();
    const TJsonArray statements = claims.Arr(QStringLiteral("P18"));
    QString normal;
    for (qsizetype i = 0; i < statements.Count(); ++i) {
        const TJsonObject statement = statements.Obj(i);
        // A statement without a rank is read as normal.
        const QString rank = statement.IsNull(QStringLiteral("rank")) ? QStringLiteral("normal") : statement.Str(QStringLiteral("rank"));
        const TJsonObject snak = statement.Obj(QStringLiteral("mainsnak"));
        // "novalue" and "somevalue" snaks carry no file.
        if (snak.IsNull(QStringLiteral("datavalue")))
            continue;
        const TJsonObject value = snak.Obj(QStringLiteral("datavalue"));
        if (value.IsNull(QStringLiteral("value")) || !value.Raw().value(QStringLiteral("value")).isString())
            continue;
        const QString file = value.Str(QStringLiteral("value")).trimmed();
        if (file.isEmpty())
            continue;
        // The first preferred statement wins at once; otherwise the first normal one is kept, and
        // deprecated ones fall through both tests.
        if (rank == u"preferred")
            return file;
        if (rank == u"normal" && normal.isEmpty())
            normal = file;
    }
    return normal;
}

QString TitleOf(const TJsonObject &sitelinks, const QString &site)
{
    if (sitelinks.IsNull(site))
        return QString();
    const TJsonObject link = sitelinks.Obj(site);
    return link.IsNull(QStringLiteral("title")) ? QString() : link.Str(QStringLiteral("title")).trimmed();
}

bool IsItemId(const QString &id)
{
    // "Q" followed by 1 to 12 digits: "Q42" passes, while "q42", "Q" and "P18" do not.
    static const QRegularExpression item(QStringLiteral("^Q[0-9]{1,12}$"));
    return item.match(id).hasMatch();
}

} // namespace

TWikidataItem TWikidataItem::Parse(const QByteArray &json, const QString &id)
{
    const TJsonObject entities = ParseJsonObject(json).Obj(QStringLiteral("entities"));
    QString key = id;
    if (entities.IsNull(key)) {
        // A redirected item answers under its new id alone.
        const QStringList keys = entities.Keys();
        // Without the asked key, a single other entity is taken as the redirect target; none or
        // several is an error.
        if (keys.size() != 1)
            throw EError(QStringLiteral("Wikidata reply without the item ") + id);
        key = keys.first();
    }
    const TJsonObject entity = entities.Obj(key);
    TWikidataItem item;
    // The returned key becomes the id only when it is a valid item id; otherwise the asked id is
    // kept.
    item.Id = IsItemId(key) ? key : id;
    // Claims and sitelinks are read only when present as objects, so an item without them parses
    // to empty fields.
    if (!entity.IsNull(QStringLiteral("claims")) && entity.Raw().value(QStringLiteral("claims")).isObject())
        item.Image = ImageOf(entity.Obj(QStringLiteral("claims")));
    if (!entity.IsNull(QStringLiteral("sitelinks")) && entity.Raw().value(QStringLiteral("sitelinks")).isObject()) {
        const TJsonObject sitelinks = entity.Obj(QStringLiteral("sitelinks"));
        item.RuWiki = TitleOf(sitelinks, QStringLiteral("ruwiki"));
        item.EnWiki = TitleOf(sitelinks, QStringLiteral("enwiki"));
    }
    return item;
}

TWikidataItem TWikidataItem::Lookup(const QString &id)
{
    // An invalid id returns an empty item without any request; transport and status failures from
    // OpenServiceGet propagate.
    if (!IsItemId(id))
        return {};
    const THttpResponse reply = OpenServiceGet(QStringLiteral("wikidata"), Endpoint(QStringLiteral("wikidata"))
                                                                              + QStringLiteral("/wiki/Special:EntityData/") + id
                                                                              + QStringLiteral(".json"));
    return Parse(reply.Body, id);
}
