/*
 * Answers the MPRIS Player interface by delegating to the service. Each property read takes a
 * fresh snapshot of the player, and each command calls a service method that does nothing once the
 * player is gone.
 */
#include "desktop/MprisPlayerAdaptor.h"

#include "desktop/MprisService.h"
#include "player/PlayerFrame.h"

// Making the service this adaptor's QDBusAbstractAdaptor parent attaches the adaptor to it, so
// exporting the service object with ExportAdaptors publishes this interface.
TMprisPlayerAdaptor::TMprisPlayerAdaptor(TMprisService *service) : QDBusAbstractAdaptor(service), FService(service) {}

QString TMprisPlayerAdaptor::PlaybackStatus() const
{
    return FService->Current().PlaybackStatus;
}

bool TMprisPlayerAdaptor::Shuffle() const
{
    return FService->Current().Shuffle;
}

void TMprisPlayerAdaptor::SetShuffle(bool on)
{
    FService->SetShuffle(on);
}

QVariantMap TMprisPlayerAdaptor::Metadata() const
{
    return FService->Current().Metadata();
}

double TMprisPlayerAdaptor::Volume() const
{
    return FService->Current().Volume;
}

void TMprisPlayerAdaptor::SetVolume(double volume)
{
    FService->SetVolume(volume);
}

// Read live from the engine in microseconds rather than from the snapshot, because position
// changes without any property signal.
qlonglong TMprisPlayerAdaptor::Position() const
{
    return FService->PositionUs();
}

bool TMprisPlayerAdaptor::CanGoNext() const
{
    return FService->Current().CanGoNext;
}

bool TMprisPlayerAdaptor::CanGoPrevious() const
{
    return FService->Current().CanGoPrevious;
}

bool TMprisPlayerAdaptor::CanPlay() const
{
    return FService->Current().CanPlay;
}

bool TMprisPlayerAdaptor::CanPause() const
{
    return FService->Current().CanPause;
}

bool TMprisPlayerAdaptor::CanSeek() const
{
    return FService->Current().CanSeek;
}

// Next, Previous, Pause and Stop map straight to the player's own methods through Call.
void TMprisPlayerAdaptor::Next()
{
    FService->Call(&TPlayerFrame::Next);
}

void TMprisPlayerAdaptor::Previous()
{
    FService->Call(&TPlayerFrame::Previous);
}

void TMprisPlayerAdaptor::Pause()
{
    FService->Call(&TPlayerFrame::Pause);
}

void TMprisPlayerAdaptor::PlayPause()
{
    // Goes through the service, which starts the first queue entry when nothing is current instead
    // of toggling.
    FService->PlayPause();
}

void TMprisPlayerAdaptor::Stop()
{
    FService->Call(&TPlayerFrame::Stop);
}

void TMprisPlayerAdaptor::Play()
{
    FService->Play();
}

void TMprisPlayerAdaptor::Seek(qlonglong Offset)
{
    FService->Seek(Offset);
}

// The object path is passed on as text; the service ignores the call unless it equals the current
// track id and the position lies within the track.
void TMprisPlayerAdaptor::SetPosition(const QDBusObjectPath &TrackId, qlonglong Position)
{
    FService->SetPosition(TrackId.path(), Position);
}

void TMprisPlayerAdaptor::OpenUri(const QString &Uri)
{
    FService->OpenUri(Uri);
}
