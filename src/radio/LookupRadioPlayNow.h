#pragma once

#include "player/PlayerTypes.h"
#include "radio/RadioConfig.h"
#include "support/StrictJson.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class TBackgroundJob;
class TRadioStation2Item;

// What a station plays now, for its tile: every interval, while the station is not the one playing,
// the ffinfo tool reads the station's title; a new title brings the artist's picture along. Runs on a
// worker for the tile's lifetime; stopping kills a running tool and wakes the wait, and nothing
// reaches the tile afterwards.
class TLookupRadioPlayNow {
public:
    // Stations asked at the same time, whatever the number of tiles.
    static constexpr int MaxRunning = 4;

    TLookupRadioPlayNow(TRadioStation2Item *owner, const QString &stream, const TRadioConfig &config);
    ~TLookupRadioPlayNow();
    void Stop();
    // The tile's status as the worker reads it.
    void SetStatus(TTrackStatus status);
    // Lookups so far (tests).
    int Lookups() const;

    // The title of a metadata reply: "StreamTitle" trimmed; "-" when missing or empty.
    static QString TitleOf(const TJsonObject &reply);

private:
    struct TShared;
    std::shared_ptr<TShared> FShared;
    std::unique_ptr<TBackgroundJob> FJob;
};

// The artist picture and the tile's texts for a title the player has read from the playing station.
class TLookupRadioPlayNowStreamTitle {
public:
    TLookupRadioPlayNowStreamTitle(TRadioStation2Item *owner, const QString &title, const TRadioConfig &config);
    ~TLookupRadioPlayNowStreamTitle();

private:
    std::unique_ptr<TBackgroundJob> FJob;
};
