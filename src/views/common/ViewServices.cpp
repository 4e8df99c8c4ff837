/*
 * Builds fresh web clients for the views, and turns an exception into user text: an EError gives
 * its own message, anything else gives what().
 */
#include "views/common/ViewServices.h"

#include "support/Errors.h"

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
