#pragma once

#include <QImage>
#include <QString>

// The artist of a stream title "Artist - Song": the text before the first " - "; empty without one.
QString StreamTitleArtist(const QString &title);

// The artist's picture from Last.fm: the "extralarge" image of artist.getinfo, else the "large" one,
// decoded by the address's extension (.jpg, .png, .gif). A null image on every failure. Blocking.
// key empty: the key built into the program.
QImage FetchArtistPicture(const QString &artist, const QString &lastFMKey = {}, const QString &lastFMSecret = {});

// The middle of the picture in 4:3: equal parts cut from both ends of the longer side, the odd pixel
// at the end.
QImage CropTo4x3(const QImage &picture);
