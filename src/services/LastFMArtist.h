#pragma once

#include "services/LastFMBase.h"

// artist.* methods. GetInfo and GetSimilar keep their reply in Info and Similar and return the
// service's error number (0 = success).
class TLastFMArtist : public TCustomLastFM {
public:
    using TCustomLastFM::TCustomLastFM;

    // Empty arguments are left out of the request.
    int GetInfo(const QString &artist, const QString &mbid = QString(), const QString &lang = QString(),
                const QString &autocorrect = QString());
    int GetSimilar(const QString &artist, const QString &mbid = QString(), const QString &autocorrect = QString(),
                   const QString &limit = QString());
    TJsonObject Search(const QString &artist, int page, int limit);
    // The picture of the last GetInfo in the first of these sizes that has one.
    QString ImageURL(std::initializer_list<TLastFMImageSize> sizes) const
    {
        return LastFMImageURL(Info, QStringLiteral("artist"), sizes);
    }

    TJsonObject Info;
    TJsonObject Similar;
};
