/*
 * Holds a station tile's state. Setting a stream replaces the now-playing lookup, and the name,
 * stream, status and now-playing setters emit Changed() so the tile widget repaints.
 */
#include "radio/RadioStationItem.h"

#include "radio/ArtistPicture.h"
#include "radio/LookupRadioPlayNow.h"

TRadioStation2Item::TRadioStation2Item(const TRadioConfig &config, QObject *parent) : TRadioTile(parent), FConfig(config)
{
}

TRadioStation2Item::~TRadioStation2Item() = default;

void TRadioStation2Item::SetName(const QString &name)
{
    FName = name;
    emit Changed();
}

void TRadioStation2Item::SetStream(const QString &stream)
{
    FStream = stream;
    // The new lookup replaces the old one and is given the current status, because it may be
    // created while the station is already playing.
    FLookup = std::make_unique<TLookupRadioPlayNow>(this, stream, FConfig);
    FLookup->SetStatus(FStatus);
    emit Changed();
}

void TRadioStation2Item::SetStatus(TTrackStatus status)
{
    FStatus = status;
    if (FLookup)
        FLookup->SetStatus(status);
    emit Changed();
}

void TRadioStation2Item::StreamTitleChanged(const QString &title)
{
    FTitleLookup = std::make_unique<TLookupRadioPlayNowStreamTitle>(this, title, FConfig);
}

void TRadioStation2Item::ApplyNowPlaying(const QString &title, const QImage &picture)
{
    // A null picture clears the old one, so the blank radio picture shows again.
    FPicture = picture.isNull() ? QImage() : CropTo4x3(picture);
    FNowPlaying = QStringLiteral("Сейчас: ") + title;
    emit Changed();
}
