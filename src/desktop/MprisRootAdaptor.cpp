/*
 * Answers the root MPRIS interface from the service's OnRaise and OnQuit callbacks. Each
 * capability is reported true only while its callback is set, and Raise or Quit do nothing
 * otherwise.
 */
#include "desktop/MprisRootAdaptor.h"

#include "desktop/MprisService.h"

TMprisRootAdaptor::TMprisRootAdaptor(TMprisService *service) : QDBusAbstractAdaptor(service), FService(service) {}

bool TMprisRootAdaptor::CanQuit() const
{
    // An empty std::function converts to false.
    return bool(FService->OnQuit);
}

bool TMprisRootAdaptor::CanRaise() const
{
    return bool(FService->OnRaise);
}

QStringList TMprisRootAdaptor::SupportedMimeTypes() const
{
    return {QStringLiteral("audio/mpeg"), QStringLiteral("audio/flac"), QStringLiteral("audio/ogg"),
            QStringLiteral("audio/x-wav"), QStringLiteral("audio/mp4"), QStringLiteral("video/mp4"),
            QStringLiteral("video/x-matroska")};
}

void TMprisRootAdaptor::Raise()
{
    if (FService->OnRaise)
        FService->OnRaise();
}

void TMprisRootAdaptor::Quit()
{
    if (FService->OnQuit)
        FService->OnQuit();
}
