#pragma once

#include "player/Sources.h"

#include <QList>
#include <QString>
#include <QStringList>

class TDB;

// What the add-source dialog turns a choice into. Failures raise EError with the text to show.
class TAddSource {
public:
    // The files the folder browser lists.
    static QStringList FileFilters();

    // A typed address: a YouTube page (named after the video's title), a SoundCloud page (resolved to
    // its track; "Нет потока" without a stream) or an existing file. Anything else: "Source type incorrect".
    static TSourceItem FromUrl(const QString &text, const QString &youTubeKey = {}, const QString &soundCloudId = {});
    // An existing file; "Файл не найден" otherwise.
    static TSourceItem FromFile(const QString &path);
    // Sources of the artist's tracks that have no recording MBID, with the line each shows.
    static QList<TSourceItem> Suitable(TDB &db, int artistID);
    static QString LineText(const TSourceItem &source);
};
