#pragma once

#include <QString>

// What a MusicBrainz artist links to that the open picture and biography services need: its Wikidata
// item ("wikidata" relation) and its own Commons image ("image" relation), from the JSON artist lookup
// with url relations (through the MusicBrainz gate). Relations that have ended are left out.
struct TMBArtistLinks {
    QString WikidataId;  // "Q11649", "" when none
    QString CommonsFile; // "Nirvana around 1992.jpg" (no "File:"), "" when none

    // Raises EHttpError / EHttpStatusError (404: an artist MusicBrainz does not know) or EError for a
    // reply that cannot be read. An identifier that is not a MusicBrainz id gives no links, unasked.
    static TMBArtistLinks Lookup(const QString &artistMBID);
    // The links of a reply's body.
    static TMBArtistLinks Parse(const QByteArray &json);
};

// "Q123" from a Wikidata item address ("https://www.wikidata.org/wiki/Q123"); "" for anything else.
QString WikidataIdOfUrl(const QString &url);
// The file name of a Commons file page ("https://commons.wikimedia.org/wiki/File:A_b.jpg" gives
// "A b.jpg"); "" for anything else.
QString CommonsFileOfUrl(const QString &url);
