/*
 * Keeps the open artist cards as a stack, where the last card is the top one, plus a history of
 * cards below the top one, newest first. ArtistOpen reuses a card that matches the MBID or id and
 * moves it to the top, or creates and loads a new card. Back, ChooseHistory and Home pop cards off
 * the top through FreeCard, which emits CardFreed before deleting a card so views can drop their
 * widgets. Each public change ends with Changed.
 */
#include "views/library/ArtistCards.h"

#include "storage/DB.h"
#include "support/Log.h"

TArtistCards::TArtistCards(TDB *db, TPlayerFrame *player, ICardHost *host, QObject *parent)
    : QObject(parent), FDB(db), FPlayer(player), FHost(host)
{
}

TArtistCards::~TArtistCards()
{
    // Both lists are emptied before any card is deleted, so during deletion this object holds no
    // pointers to cards being destroyed. CardFreed is not emitted here.
    const QList<TArtistCardFrame *> cards = FCards;
    FCards.clear();
    FHistory.clear();
    qDeleteAll(cards);
}

QStringList TArtistCards::History() const
{
    QStringList names;
    for (const TArtistCardFrame *card : FHistory)
        names << card->FArtistName;
    return names;
}

QString TArtistCards::Caption() const
{
    return Top() ? Top()->FArtistName.toUpper() : QString();
}

QString TArtistCards::BackName() const
{
    return FHistory.isEmpty() ? QString() : FHistory.first()->FArtistName;
}

int TArtistCards::SubscribeMode() const
{
    if (!Top())
        return 0;
    // A card with ArtistID 0 gives mode 1, and any other card gives mode 2.
    return Top()->ArtistID == 0 ? 1 : 2;
}

bool TArtistCards::ShowsArtist(int artistID, const QString &artistMBID) const
{
    const TArtistCardFrame *top = Top();
    if (!top)
        return false;
    // Ids are compared only when both are non-zero. Otherwise the MBIDs decide, and an empty MBID
    // never matches.
    if (artistID != 0 && top->ArtistID != 0)
        return artistID == top->ArtistID;
    return !artistMBID.isEmpty() && artistMBID == top->FMBIDArtist;
}

void TArtistCards::ArtistOpen(const TArtistRef &artist)
{
    int id = artist.Id;
    // If the lookup fails, the error is logged and id stays 0, so the match below rests on the
    // MBID alone.
    if (id == 0 && !artist.MBID.isEmpty()) {
        try {
            id = FDB->GetArtistID(artist.MBID);
        } catch (const std::exception &e) {
            WriteLog(QStringLiteral("GetArtistID error: ") + QString::fromUtf8(e.what()));
        }
    }
    TArtistCardFrame *found = nullptr;
    for (TArtistCardFrame *card : FCards)
        if ((!artist.MBID.isEmpty() && card->FMBIDArtist == artist.MBID) || (id != 0 && card->ArtistID == id)) {
            found = card;
            break;
        }
    if (!found) {
        auto *card = new TArtistCardFrame(FDB, FPlayer, FHost);
        card->FMBIDArtist = artist.MBID;
        card->FArtistName = artist.Name;
        card->Download = artist.Download;
        card->ArtistID = id;
        FCards << card;
        // CardCreated goes out before LoadArtist, so the view's widget already exists when loading
        // starts.
        emit CardCreated(card);
        card->LoadArtist();
    } else if (found == Top()) {
        // Reopening the top card while the history already covers every card below it acts as
        // Back. For cards [A, B] with history [A], opening B makes A the top card.
        if (!FHistory.isEmpty() && FHistory.size() == FCards.size() - 1) {
            Back();
            return;
        }
    } else {
        FHistory.removeAll(found);
        FCards.removeAll(found);
        FCards << found;
    }
    // When the history is one entry short, the card just below the top is added as its newest
    // entry. For cards [A, B, C] with history [B, A], reopening A gives cards [B, C, A], history
    // [B] after the removal, and then history [C, B].
    if (FHistory.size() < FCards.size() - 1)
        FHistory.prepend(FCards.at(FCards.size() - 2));
    emit Changed();
}

void TArtistCards::Back()
{
    ChooseHistory(0);
}

// Removes history entries 0 through k and pops cards until the chosen card is on top. With history
// [C, B, A] and k = 1, B becomes the top card and the history becomes [A].
void TArtistCards::ChooseHistory(int k)
{
    if (k < 0 || k >= FHistory.size())
        return;
    TArtistCardFrame *chosen = FHistory.at(k);
    FHistory.erase(FHistory.begin(), FHistory.begin() + k + 1);
    while (!FCards.isEmpty() && FCards.last() != chosen)
        FreeCard(FCards.takeLast());
    emit Changed();
}

void TArtistCards::Home()
{
    FHistory.clear();
    while (!FCards.isEmpty())
        FreeCard(FCards.takeLast());
    emit Changed();
}

// Removes the card from the history first, so the history never keeps a deleted pointer. The
// signal goes out while the pointer is still valid, so receivers can use it as a key.
void TArtistCards::FreeCard(TArtistCardFrame *card)
{
    FHistory.removeAll(card);
    emit CardFreed(card);
    delete card;
}

bool TArtistCards::Subscribe()
{
    TArtistCardFrame *card = Top();
    const bool done = card && card->Subscribe();
    // Changed is emitted even with no card or a failed subscribe, so the bar refreshes either way.
    emit Changed();
    return done;
}

void TArtistCards::Unsubscribe()
{
    TArtistCardFrame *card = Top();
    if (!card)
        return;
    card->Unsubscribe();
    // A card without an MBID cannot show the artist once it is gone from the library.
    if (card->FMBIDArtist.isEmpty()) {
        // Steps back when there is history; otherwise closes all cards.
        if (!FHistory.isEmpty())
            Back();
        else
            Home();
        return;
    }
    emit Changed();
}
