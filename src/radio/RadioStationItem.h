#pragma once

#include "player/RadioTile.h"
#include "radio/RadioConfig.h"

#include <QImage>
#include <QString>
#include <memory>

class TLookupRadioPlayNow;
class TLookupRadioPlayNowStreamTitle;

// A station tile's state: its name, stream and radio id, what the station plays now with the artist's
// picture, and the player's status while it plays. The tile widget shows it.
class TRadioStation2Item : public TRadioTile {
    Q_OBJECT
public:
    static constexpr const char *NoTitleText = "Сейчас: -";

    explicit TRadioStation2Item(const TRadioConfig &config, QObject *parent = nullptr);
    ~TRadioStation2Item() override;

    QString RadioName() const override { return FName; }
    QString RadioStream() const override { return FStream; }
    void SetName(const QString &name);
    // Stores the stream and starts the tile's now-playing lookup.
    void SetStream(const QString &stream);
    int RadioID() const { return FRadioID; }
    void SetRadioID(int id) { FRadioID = id; }

    TTrackStatus Status() const { return FStatus; }
    void SetStatus(TTrackStatus status) override;
    void StreamTitleChanged(const QString &title) override;

    // "Сейчас: " and the title.
    QString NowPlaying() const { return FNowPlaying; }
    // The artist's picture in 4:3; null while there is none (the blank radio picture shows).
    QImage Picture() const { return FPicture; }
    // From the lookups.
    void ApplyNowPlaying(const QString &title, const QImage &picture);
    const TLookupRadioPlayNow *Lookup() const { return FLookup.get(); }

signals:
    void Changed();

private:
    TRadioConfig FConfig;
    QString FName = QStringLiteral("Radio name");
    QString FStream;
    int FRadioID = 0;
    TTrackStatus FStatus = tsStop;
    QString FNowPlaying = QString::fromUtf8(NoTitleText);
    QImage FPicture;
    std::unique_ptr<TLookupRadioPlayNow> FLookup;
    std::unique_ptr<TLookupRadioPlayNowStreamTitle> FTitleLookup;
};
