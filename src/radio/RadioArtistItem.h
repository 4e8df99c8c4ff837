#pragma once

#include "player/RadioTile.h"
#include "radio/RadioConfig.h"

#include <QImage>
#include <QString>
#include <memory>

class TBackgroundJob;

// An artist radio's tile state: the artist's name and picture, the radio id and the player's status
// while the radio plays.
class TRadioArtistItem : public TRadioTile {
    Q_OBJECT
public:
    TRadioArtistItem(const QString &name, int radioID, const TRadioConfig &config, QObject *parent = nullptr);
    ~TRadioArtistItem() override;

    QString RadioName() const override { return FName; }
    int RadioID() const { return FRadioID; }
    TTrackStatus Status() const { return FStatus; }
    void SetStatus(TTrackStatus status) override;
    // The artist's picture in 4:3, fetched once; null until it has come (or when there is none).
    QImage Picture() const { return FPicture; }

signals:
    void Changed();

private:
    QString FName;
    int FRadioID;
    TTrackStatus FStatus = tsStop;
    QImage FPicture;
    std::unique_ptr<TBackgroundJob> FPictureJob;
};
