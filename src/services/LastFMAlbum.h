#pragma once

#include "services/LastFMBase.h"

#include <QImage>

// album.getinfo and the album's cover. The last reply is kept in Document.
class TLastFMAlbum : public TCustomLastFM {
public:
    using TCustomLastFM::TCustomLastFM;

    // True when the reply describes an album (an error reply gives false).
    bool GetInfo(const QString &mbid);
    bool GetInfo(const QString &artist, const QString &album, bool autoCorrect);

    // The address of the last image of that size in Document; empty when there is none.
    QString ImageURL(TLastFMImageSize size) const;
    // Downloads and decodes the image of that size: false when there is no address or the body is
    // empty. The format ("png", "jpg", "gif") follows the address's extension; any other extension
    // raises EError "<extension> - not support".
    bool ImagePicture(TLastFMImageSize size, QImage &picture, QString &format);

    TJsonObject Document;
};
