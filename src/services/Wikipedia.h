#pragma once

#include <QByteArray>
#include <QString>

// The summary of a Wikipedia article (REST "page/summary") on the "wikipedia-ru" or "wikipedia-en"
// endpoint: the lead section as plain text.
struct TWikipediaSummary {
    QString Text;  // "" when the article does not exist (404) or is a disambiguation page
    QString Title;
    QString Url;   // the article's page
    QString Lang;  // "ru", "en"

    // Raises EHttpError / EHttpStatusError (not 404) or EError for a reply that cannot be read.
    static TWikipediaSummary Lookup(const QString &lang, const QString &title);
    static TWikipediaSummary Parse(const QByteArray &json, const QString &lang, const QString &title);
};
