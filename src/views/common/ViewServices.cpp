#include "views/common/ViewServices.h"

#include "support/Errors.h"
#include "support/Log.h"

#include <thread>

TLastFM ViewLastFM()
{
    return TLastFM();
}

TYouTube3 ViewYouTube()
{
    return TYouTube3();
}

TAmazonImage ViewAmazon()
{
    return TAmazonImage();
}

QString FailureText(const std::exception &e)
{
    if (const auto *error = dynamic_cast<const EError *>(&e))
        return error->Message();
    return QString::fromUtf8(e.what());
}

void RemoveArtistFromLastFM(const QString &artist, const QString &sessionKey)
{
    // Nothing waits for the answer: the worker ends on its own.
    std::thread([artist, sessionKey] {
        try {
            const int code = ViewLastFM().Lib.RemoveArtist(artist, sessionKey);
            if (code != 0)
                WriteLog(QStringLiteral("LastFM RemoveArtist error: last.fm error ") + QString::number(code));
        } catch (const std::exception &e) {
            WriteLog(QStringLiteral("LastFM RemoveArtist error: ") + FailureText(e));
        }
    }).detach();
}
