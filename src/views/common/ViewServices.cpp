#include "views/common/ViewServices.h"

#include "support/Errors.h"

#include <mutex>

namespace {

std::mutex gMutex;
TViewServiceKeys &Keys()
{
    static TViewServiceKeys keys = TViewServiceKeys::BuildDefaults();
    return keys;
}

} // namespace

TViewServiceKeys TViewServiceKeys::BuildDefaults()
{
    // Empty Last.fm and YouTube keys stand for the ones fixed at build time.
    TViewServiceKeys keys;
    keys.Amazon = TAmazonCredentials::BuildDefaults();
    return keys;
}

void SetViewServiceKeys(const TViewServiceKeys &keys)
{
    std::lock_guard lock(gMutex);
    Keys() = keys;
}

TViewServiceKeys ViewServiceKeys()
{
    std::lock_guard lock(gMutex);
    return Keys();
}

TLastFM ViewLastFM()
{
    const TViewServiceKeys keys = ViewServiceKeys();
    if (keys.LastFMApiKey.isEmpty())
        return TLastFM();
    return TLastFM(keys.LastFMApiKey, keys.LastFMSecret);
}

TYouTube3 ViewYouTube()
{
    return TYouTube3(ViewServiceKeys().YouTubeKey);
}

TAmazonImage ViewAmazon()
{
    return TAmazonImage(ViewServiceKeys().Amazon);
}

QString FailureText(const std::exception &e)
{
    if (const auto *error = dynamic_cast<const EError *>(&e))
        return error->Message();
    return QString::fromUtf8(e.what());
}
