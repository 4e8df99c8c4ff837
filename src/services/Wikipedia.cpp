/*
 * Fetches and reads Wikipedia REST page summaries. Lookup builds the request on the
 * "wikipedia-<lang>" endpoint, hands the body to Parse, and turns a 404 into an empty summary.
 * Parse fills the fields from the reply's JSON.
 */
#include "services/Wikipedia.h"

#include "services/OpenServiceGet.h"
#include "services/ServiceErrors.h"
#include "support/Endpoints.h"
#include "support/StrictJson.h"
#include "support/UrlUtils.h"

namespace {

// Page names are written with underscores for spaces and then URL-encoded, so "The Fabs" becomes
// "The_Fabs".
QString PagePath(const QString &title)
{
    QString name = title.trimmed();
    name.replace(u' ', u'_');
    return UrlEncode(name);
}

// The endpoint name is "wikipedia-" plus the language code, so "ru" uses "wikipedia-ru".
QString Base(const QString &lang)
{
    return Endpoint(QStringLiteral("wikipedia-") + lang);
}

} // namespace

TWikipediaSummary TWikipediaSummary::Parse(const QByteArray &json, const QString &lang, const QString &title)
{
    const TJsonObject page = ParseJsonObject(json);
    TWikipediaSummary summary;
    summary.Lang = lang;
    // The reply's own title is preferred over the one asked for. The built Url below uses it, so
    // it matches the page that answered.
    summary.Title = page.IsNull(QStringLiteral("title")) ? title : page.Str(QStringLiteral("title"));
    summary.Url = Base(lang) + QStringLiteral("/wiki/") + PagePath(summary.Title);
    // The Url built from the title is only a fallback. It is replaced when the reply carries
    // content_urls.desktop.page.
    if (!page.IsNull(QStringLiteral("content_urls"))) {
        const TJsonObject urls = page.Obj(QStringLiteral("content_urls"));
        if (!urls.IsNull(QStringLiteral("desktop")) && !urls.Obj(QStringLiteral("desktop")).IsNull(QStringLiteral("page")))
            summary.Url = urls.Obj(QStringLiteral("desktop")).Str(QStringLiteral("page"));
    }
    // A disambiguation page lists other articles; it says nothing about the artist.
    if (!page.IsNull(QStringLiteral("type")) && page.Str(QStringLiteral("type")) == u"disambiguation")
        return summary;
    // A missing extract gives an empty Text, which reads the same as "no article".
    summary.Text = page.IsNull(QStringLiteral("extract")) ? QString() : page.Str(QStringLiteral("extract")).trimmed();
    return summary;
}

TWikipediaSummary TWikipediaSummary::Lookup(const QString &lang, const QString &title)
{
    // A blank title sends no request and returns a summary with every field empty, not even Lang.
    if (title.trimmed().isEmpty())
        return {};
    try {
        const THttpResponse reply = OpenServiceGet(QStringLiteral("wikipedia-") + lang,
                                                   Base(lang) + QStringLiteral("/api/rest_v1/page/summary/") + PagePath(title));
        return Parse(reply.Body, lang, title);
    } catch (const EHttpStatusError &e) {
        // Only 404 means "no such article". Every other status propagates to the caller.
        if (e.Status() != 404)
            throw;
        // The 404 summary keeps the language and the asked title but has no Url and no Text.
        TWikipediaSummary none;
        none.Lang = lang;
        none.Title = title;
        return none;
    }
}
