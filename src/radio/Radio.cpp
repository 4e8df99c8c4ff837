/*
 * Holds the radio view's tiles and keeps them in step with the store. LoadFromDB and the two Add
 * methods create tiles, Delete removes a row and its tile, and Play passes a tile to the player.
 * ValidateArtist checks a typed name against MusicBrainz in a background job. Each tile is owned
 * through FArtists or FStations, and Changed is emitted after every addition or removal.
 */
#include "radio/Radio.h"

#include "player/PlayerFrame.h"
#include "radio/RadioArtistItem.h"
#include "radio/RadioStationItem.h"
#include "services/MusicBrainz.h"
#include "storage/DB.h"
#include "support/BackgroundJob.h"
#include "support/Errors.h"

// The store is built from the database's path; db itself is only kept.
TRadio::TRadio(TDB *db, TPlayerFrame *player, TRadioConfig config, QObject *parent)
    : QObject(parent), FDB(db), FPlayer(player), FConfig(std::move(config)),
      FStore(std::make_unique<TRadioStore>(db->DatabasePath()))
{
}

TRadio::~TRadio()
{
    // The tiles go first: the player must not be left with any of them.
    for (TRadioTile *tile : FArtists)
        if (FPlayer)
            FPlayer->ForgetRadioTile(tile);
    for (TRadioTile *tile : FStations)
        if (FPlayer)
            FPlayer->ForgetRadioTile(tile);
    qDeleteAll(FArtists);
    qDeleteAll(FStations);
}

void TRadio::LoadFromDB()
{
    // Rows pass their stored id, so they are not stored again; a duplicate throws before any store
    // write and is skipped.
    for (const TRadioRow &row : FStore->Select()) {
        try {
            if (row.Type == rtArtist)
                RadioByArtistAdd(row.Name, row.Id);
            else if (row.Type == rtStream)
                RadioStreamAdd(row.Name, row.Stream, row.Id);
        } catch (const EError &) {
            // A row that repeats another (edited by hand) shows once.
        }
    }
}

bool TRadio::HasArtist(const QString &name) const
{
    for (const TRadioArtistItem *item : FArtists)
        if (item->RadioName().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool TRadio::HasStream(const QString &stream) const
{
    for (const TRadioStation2Item *item : FStations)
        if (item->RadioStream().compare(stream, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

TRadioArtistItem *TRadio::RadioByArtistAdd(const QString &name, int id)
{
    // Checked before the store is touched, so a refused name leaves no row behind.
    if (HasArtist(name))
        throw EError(QString::fromUtf8(ArtistExistsText));
    if (id == 0)
        id = FStore->Add(rtArtist, name, QString());
    auto *item = new TRadioArtistItem(name, id, FConfig);
    FArtists << item;
    emit Changed();
    return item;
}

TRadioStation2Item *TRadio::RadioStreamAdd(const QString &name, const QString &stream, int id)
{
    if (HasStream(stream))
        throw EError(QString::fromUtf8(StreamExistsText));
    if (id == 0)
        id = FStore->Add(rtStream, name, stream);
    auto *item = new TRadioStation2Item(FConfig);
    item->SetRadioID(id);
    item->SetName(name);
    item->SetStream(stream);
    FStations << item;
    emit Changed();
    return item;
}

void TRadio::Delete(TRadioTile *tile)
{
    auto *artist = qobject_cast<TRadioArtistItem *>(tile);
    auto *station = qobject_cast<TRadioStation2Item *>(tile);
    // A tile that is in neither list is ignored, so a second Delete of the same tile does nothing.
    if ((!artist || !FArtists.contains(artist)) && (!station || !FStations.contains(station)))
        return;
    // When artist is null or not in the list, the check above leaves station non-null and listed,
    // so its id is read here.
    FStore->Delete(artist ? artist->RadioID() : station->RadioID());
    if (FPlayer)
        FPlayer->ForgetRadioTile(tile);
    if (artist)
        FArtists.removeAll(artist);
    else
        FStations.removeAll(station);
    // Menus of the tile may still be on the stack.
    tile->deleteLater();
    emit Changed();
}

void TRadio::Play(TRadioTile *tile)
{
    if (!FPlayer || !tile)
        return;
    // Stations go to the player by their stream; any other tile, such as an artist radio, goes by
    // its name.
    if (auto *station = qobject_cast<TRadioStation2Item *>(tile))
        FPlayer->SendRadioStream(station, station->RadioName(), station->RadioStream());
    else
        FPlayer->SendRadioByArtist(tile, tile->RadioName());
}

QString TRadio::SearchArtist(const QString &query)
{
    TMBArtists artists;
    artists.Search(query);
    // Only an exact match counts: a first result scoring 99 gives an empty name, as does no result
    // at all.
    if (artists.Count() > 0 && artists.GetMBArtist(0).Score == 100)
        return artists.GetMBArtist(0).Name;
    return QString();
}

void TRadio::ValidateArtist(const QString &text, std::function<void(const QString &name, const QString &error)> done)
{
    if (HasArtist(text)) {
        // A duplicate is answered synchronously, inside this call, and no job is started.
        done(QString(), QString::fromUtf8(ArtistExistsText));
        return;
    }
    // A new validation replaces FValidation; its result reaches done through the job's Deliver,
    // with exceptions turned into their text.
    FValidation = std::make_unique<TBackgroundJob>([text, done = std::move(done)](TJobToken &token) {
        QString name, error;
        try {
            name = SearchArtist(QStringLiteral("artist:") + text);
            if (name.isEmpty())
                error = QString::fromUtf8(NoArtistText);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        token.Deliver([&] { done(name, error); });
    });
}

bool TRadio::Validating() const
{
    // False before any validation, and again once the latest job reports that it has finished.
    return FValidation && !FValidation->Finished();
}
