#pragma once

#include <QByteArray>
#include <QString>

// What a Wikidata item says that the program uses: its image (P18, a Commons file) and the titles of
// its Russian and English Wikipedia articles. Read from Special:EntityData/<id>.json of the "wikidata"
// endpoint; a redirected item answers under its new id, which is taken.
struct TWikidataItem {
    QString Id;
    QString Image;  // "" when the item has no image
    QString RuWiki; // "" when it links no Russian article
    QString EnWiki;

    // Raises EHttpError / EHttpStatusError (404: no such item) or EError for a reply that cannot be read.
    // An id that is not "Q" and digits is not asked: it gives an empty item.
    static TWikidataItem Lookup(const QString &id);
    // The item of a reply's body for the id asked.
    static TWikidataItem Parse(const QByteArray &json, const QString &id);
};
