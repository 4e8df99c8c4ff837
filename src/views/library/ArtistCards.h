#pragma once

#include "views/library/ArtistCardFrame.h"

#include <QList>
#include <QObject>
#include <QStringList>

class TDB;
class TPlayerFrame;

// The open artist cards of the main window, bottom to top, and the history of the cards below the top
// one (newest first) behind the "Исполнитель" label. Opening an artist brings its open card forward
// instead of making a second one.
class TArtistCards : public QObject {
    Q_OBJECT
public:
    TArtistCards(TDB *db, TPlayerFrame *player, ICardHost *host, QObject *parent = nullptr);
    ~TArtistCards() override;

    const QList<TArtistCardFrame *> &Cards() const { return FCards; }
    TArtistCardFrame *Top() const { return FCards.isEmpty() ? nullptr : FCards.last(); }
    // One entry per card below the top one, newest first: the cards' names.
    QStringList History() const;
    // The navigation bar: the top card's name in capitals; the back label's name (empty: hidden);
    // 0 no subscribe icon, 1 "Подписаться", 2 "Отписаться".
    QString Caption() const;
    QString BackName() const;
    int SubscribeMode() const;
    // Whether the card in front is this artist's: the same non-zero id, or else the same MBID.
    bool ShowsArtist(int artistID, const QString &artistMBID) const;

    void ArtistOpen(const TArtistRef &artist);
    // "Исполнитель": the first history entry.
    void Back();
    // History entry k: the card k + 2 from the top becomes the top one; those above it are freed.
    void ChooseHistory(int k);
    // Every card freed.
    void Home();
    bool Subscribe();
    // After the user confirmed.
    void Unsubscribe();

signals:
    // The stack, the history or the top card's state changed.
    void Changed();
    void CardCreated(TArtistCardFrame *card);
    void CardFreed(TArtistCardFrame *card);

private:
    void FreeCard(TArtistCardFrame *card);
    void AfterChange();

    TDB *FDB;
    TPlayerFrame *FPlayer;
    ICardHost *FHost;
    QList<TArtistCardFrame *> FCards;
    QList<TArtistCardFrame *> FHistory; // newest first
};
