#pragma once

#include "services/LastFM.h"

#include <QByteArray>
#include <QString>
#include <functional>

// An artist's picture and biography from the web, each from the first service that has one:
//   picture:   Last.fm (when its key is configured), the image of the artist's Wikidata item (found
//              through the MusicBrainz artist's url relations) as a Commons thumbnail, Deezer's artist
//              of exactly that name;
//   biography: Last.fm (when configured), the summary of the Wikidata item's Wikipedia article, Russian
//              when the item links one, else English.
// Placeholders (by address, or by content in the library's table) count as no picture. The answers are
// kept in the library (storage/ArtistInfoCache.h), so each is asked once per artist; "nothing found" is
// kept too. A service without its key, or one that refuses or garbles its answer for this artist, passes
// on to the next; when services could not be reached and none gave an answer, the failure is raised
// (EHttpError, or an EHttpStatusError of an unreachable service) and nothing is kept, so a later call
// asks again. Blocking; runs on workers.

// The Last.fm client to ask (none given: the keys store's).
using TLastFMFactory = std::function<TLastFM()>;

struct TArtistPicture {
    QByteArray Bytes;  // the picture as served (a JPEG, PNG or GIF), empty when none was found
    QString Extension; // ".jpg", ".png", ".gif" by content
    QString Url;
    QString Source;    // "Last.fm", "Wikimedia Commons", "Deezer"
    bool IsNull() const { return Bytes.isEmpty(); }
};
// Last.fm's picture is taken in the first of lastFMSizes it has, and only when its address ends in
// ".jpg", ".png" or ".gif" (the other services' pictures are known by their bytes).
TArtistPicture LookupArtistPicture(const QString &name, const QString &mbid, const std::function<bool()> &stopped = {},
                                   const TLastFMFactory &lastfm = {},
                                   std::initializer_list<TLastFMImageSize> lastFMSizes = {lfisMega, lfisExtralarge, lfisLarge});

struct TArtistBio {
    QString Text;   // "" when no service has one
    QString Source; // "Last.fm" (its text is HTML) or "Википедия" (plain text)
    QString Url;    // the page it comes from
    QString Lang;   // "ru", "en"
};
TArtistBio LookupArtistBio(const QString &name, const QString &mbid, const TLastFMFactory &lastfm = {});

// Whether a stored biography of this source is HTML (Last.fm's, also those stored before sources were
// kept) or plain text.
bool BioIsHtml(const QString &source);
// The line shown under a biography: "Источник: Википедия" and so on; "" for an empty source.
QString BioSourceLine(const QString &source, const QString &lang);
