#pragma once

#include <QImage>
#include <QString>

// Proportion a tile shows its picture in.
enum TImageProportion { ip1x1, ip4x3 };

// The picture cut to the proportion, centred: for 1:1 the longer side is cut to the shorter; for 4:3 the
// width is cut to 4/3 of the height or the height to 3/4 of the width. An odd excess leaves the extra
// pixel at the right or the bottom.
QImage CutToProportion(const QImage &picture, TImageProportion proportion);

// A decoded picture and its kind as stored ("jpg", "png" or "gif").
struct TPicture {
    QImage Image;
    QString Format;
    QByteArray Data; // the bytes as served, when they are kept for saving
    bool IsNull() const { return Image.isNull(); }
};

// Decodes bytes as the given kind ("jpg", "png", "gif"); a null picture for anything else. keepData
// keeps the bytes in the picture.
TPicture DecodePicture(const QByteArray &data, const QString &format, bool keepData = false);
// The kind by an address's extension (".jpg"/".jpeg", ".png", ".gif"); empty for anything else.
QString PictureFormatOfUrl(const QString &url);
// The first of <base>.jpg, .png, .gif that exists and decodes, scaled down to fit maxSide when given.
TPicture LoadPictureFile(const QString &base, int maxSide = 0);
// Writes the picture as <base>.<format> (its bytes as served, else encoded anew) through a temporary file renamed into place, so that a write
// that fails half-way never replaces a good file. False on failure.
bool SavePictureFile(const QString &base, const TPicture &picture);

// Built-in pictures, drawn once per size.
QImage ArtistBlankPicture(int side);
QImage AlbumBlankPicture(int side);
// The mark of an artist or album waiting in the download queue.
QImage DownloadMarkPicture();
