#pragma once

#include <QByteArray>
#include <QString>

// Deezer's open artist search ("/search/artist?q=" on the "deezer" endpoint): the picture of the artist
// whose name is exactly the one asked (compared case-folded), unless it is Deezer's placeholder.
struct TDeezerArtist {
    QString Name;
    QString PictureUrl; // "" when no artist has exactly this name, or its picture is the placeholder

    // Raises EHttpError / EHttpStatusError (Deezer's quota error counts as 429) or EError for another
    // error reply or a reply that cannot be read.
    static TDeezerArtist Search(const QString &name);
    static TDeezerArtist Parse(const QByteArray &json, const QString &name);
};
