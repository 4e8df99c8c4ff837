#pragma once

#include "player/PlayerFrame.h"
#include "radio/RadioConfig.h"
#include "radio/RadioStore.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class TBackgroundJob;
class TDB;
class TRadioArtistItem;
class TRadioStation2Item;
class TRadioTile;

// The radio view's logic: the saved artist radios and stations on the view's own connection, their
// tiles' state, playing and deleting them. Refusals raise EError with the text to show.
class TRadio : public QObject {
    Q_OBJECT
public:
    static constexpr const char *ArtistExistsText = "Радио станция уже добавлена";
    static constexpr const char *StreamExistsText = "Радио станция с таким потоком уже добавлена";
    static constexpr const char *NoArtistText = "Не найден артист с таким именем";

    TRadio(TDB *db, TPlayerFrame *player, TRadioConfig config = {}, QObject *parent = nullptr);
    ~TRadio() override;

    TPlayerFrame *Player() const { return FPlayer; }
    const TRadioConfig &Config() const { return FConfig; }

    // Once at start: every saved row becomes a tile, with its id.
    void LoadFromDB();
    // With id 0 the radio is stored first. Refused when an artist radio of that name exists (letter
    // case aside).
    TRadioArtistItem *RadioByArtistAdd(const QString &name, int id);
    // With id 0 the station is stored first. Refused when a station of that stream exists (letter
    // case aside).
    TRadioStation2Item *RadioStreamAdd(const QString &name, const QString &stream, int id);
    // Deletes the row and the tile; a playing tile is forgotten by the player, which plays on.
    void Delete(TRadioTile *tile);
    // A click on a tile.
    void Play(TRadioTile *tile);

    const QList<TRadioArtistItem *> &ArtistItems() const { return FArtists; }
    const QList<TRadioStation2Item *> &StreamItems() const { return FStations; }
    bool HasArtist(const QString &name) const;
    bool HasStream(const QString &stream) const;
    // "Нет радио" shows while both blocks are empty.
    bool Empty() const { return FArtists.isEmpty() && FStations.isEmpty(); }

    // The artist a typed name stands for, found on a worker: the first MusicBrainz result of "artist:"
    // + text when its score is 100. Refused at once when an artist radio of that name exists, else
    // NoArtistText. done gets the name or the error text on the user-interface thread.
    void ValidateArtist(const QString &text, std::function<void(const QString &name, const QString &error)> done);
    bool Validating() const;
    // The MusicBrainz search of a name: the name of the first result with score 100; empty otherwise.
    static QString SearchArtist(const QString &query);

signals:
    // Tiles came or went.
    void Changed();

private:
    TDB *FDB;
    QPointer<TPlayerFrame> FPlayer;
    TRadioConfig FConfig;
    std::unique_ptr<TRadioStore> FStore;
    QList<TRadioArtistItem *> FArtists;
    QList<TRadioStation2Item *> FStations;
    std::unique_ptr<TBackgroundJob> FValidation;
};
