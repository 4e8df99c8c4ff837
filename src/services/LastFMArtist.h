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

    TJsonObject Info;
    TJsonObject Similar;
};
