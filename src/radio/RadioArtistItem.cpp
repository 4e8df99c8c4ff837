/*
 * Builds an artist radio tile and starts one background job that fetches the artist's picture,
 * crops it to 4:3 and hands it back through the job token, after which Changed() tells the view to
 * redraw.
 */
#include "radio/RadioArtistItem.h"

#include "radio/ArtistPicture.h"
#include "support/BackgroundJob.h"

#include <QPointer>

TRadioArtistItem::TRadioArtistItem(const QString &name, int radioID, const TRadioConfig &config, QObject *parent)
    : TRadioTile(parent), FName(name), FRadioID(radioID)
{
    // The guard lets the delivered step skip the update when the tile was destroyed before the
    // picture arrived.
    QPointer<TRadioArtistItem> self(this);
    FPictureJob = std::make_unique<TBackgroundJob>([self, name, config](TJobToken &token) {
        const QImage picture = FetchArtistPicture(name, config.LastFMKey, config.LastFMSecret);
        if (picture.isNull())
            return;
        const QImage cropped = CropTo4x3(picture);
        token.Deliver([&] {
            if (!self)
                return;
            self->FPicture = cropped;
            emit self->Changed();
        });
    });
}

TRadioArtistItem::~TRadioArtistItem() = default;

void TRadioArtistItem::SetStatus(TTrackStatus status)
{
    FStatus = status;
    emit Changed();
}
