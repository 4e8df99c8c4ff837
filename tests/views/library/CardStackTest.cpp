// The open artist cards: one card per artist, the history of the cards below the top one, back, home,
// and the "Исполнитель" label with its hold.
#include "views/ViewsTestSupport.h"

#include "views/library/ArtistCards.h"
#include "views/library/ArtistCardsView.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include "views/common/IconButton.h"
#include <QtTest/QTest>

namespace {

class CardStackTest : public TViewsFixture {
protected:
    CardStackTest() : Cards(DB.get(), Player(), &Host) {}
    QStringList Stack() const
    {
        QStringList names;
        for (const TArtistCardFrame *card : Cards.Cards())
            names << card->FArtistName;
        return names;
    }
    void Open(const QString &name) { Cards.ArtistOpen(TArtistRef{0, QStringLiteral("mbid-") + name, name, false}); }

    TArtistCards Cards;
};

TEST_F(CardStackTest, OpeningBackAndHome)
{
    int created = 0, freed = 0;
    QObject::connect(&Cards, &TArtistCards::CardCreated, [&] { ++created; });
    QObject::connect(&Cards, &TArtistCards::CardFreed, [&] { ++freed; });
    Open("A");
    EXPECT_EQ(Cards.BackName(), QString());
    Open("B");
    Open("C");
    EXPECT_EQ(Stack(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(Cards.History(), (QStringList{"B", "A"}));
    EXPECT_EQ(Cards.Caption(), "C");
    EXPECT_EQ(Cards.BackName(), "B");
    EXPECT_EQ(Cards.SubscribeMode(), 1);

    // A card further down comes to the top; no second card; its old history entry goes.
    Open("A");
    EXPECT_EQ(created, 3);
    EXPECT_EQ(Stack(), (QStringList{"B", "C", "A"}));
    EXPECT_EQ(Cards.History(), (QStringList{"C", "B"}));

    // The artist already on top, every card below it in the history: one card back.
    Open("A");
    EXPECT_EQ(Stack(), (QStringList{"B", "C"}));
    EXPECT_EQ(Cards.History(), QStringList{"B"});
    EXPECT_EQ(freed, 1);

    Open("D");
    Open("E");
    EXPECT_EQ(Cards.History(), (QStringList{"D", "C", "B"}));
    // History entry 1: the card two below the top comes forward; the ones above it are freed.
    Cards.ChooseHistory(1);
    EXPECT_EQ(Stack(), (QStringList{"B", "C"}));
    EXPECT_EQ(Cards.History(), QStringList{"B"});
    Cards.Back();
    EXPECT_EQ(Stack(), QStringList{"B"});
    EXPECT_EQ(Cards.BackName(), QString());
    Cards.Home();
    EXPECT_TRUE(Stack().isEmpty());
    EXPECT_EQ(Cards.SubscribeMode(), 0);
    EXPECT_EQ(created, freed);
}

TEST_F(CardStackTest, LibraryArtistIsFoundByItsMBID)
{
    const int id = AddArtist(QStringLiteral("Кино"), QStringLiteral("mbid-kino"));
    Cards.ArtistOpen(TArtistRef{0, QStringLiteral("mbid-kino"), QStringLiteral("Кино"), false});
    ASSERT_TRUE(Cards.Top());
    EXPECT_EQ(Cards.Top()->ArtistID, id);
    EXPECT_EQ(Cards.SubscribeMode(), 2);
    EXPECT_EQ(Cards.Caption(), QStringLiteral("КИНО"));
    // By id too, whatever MBID the tile has.
    Cards.ArtistOpen(TArtistRef{id, QString(), QStringLiteral("Кино"), false});
    EXPECT_EQ(Cards.Cards().size(), 1);
}

TEST_F(CardStackTest, UnsubscribingAnArtistWithoutMBIDLeavesItsCard)
{
    Open("A");
    const int id = AddArtist(QStringLiteral("Без MBID"), QString());
    Cards.ArtistOpen(TArtistRef{id, QString(), QStringLiteral("Без MBID"), false});
    Cards.Unsubscribe();
    EXPECT_EQ(Stack(), QStringList{"A"});
    EXPECT_EQ(Count("Artist"), 0);
    Cards.Home();
    Cards.ArtistOpen(TArtistRef{AddArtist(QStringLiteral("Один"), QString()), QString(), QStringLiteral("Один"), false});
    Cards.Unsubscribe();
    EXPECT_TRUE(Stack().isEmpty()) << "nothing below it: home";
}

TEST_F(CardStackTest, ExecutorLabelClickGoesBackHoldShowsTheHistory)
{
    TCardNavigation navigation(&Cards);
    navigation.show();
    Open("A");
    Open("B");
    Open("C");
    EXPECT_TRUE(navigation.BackLabel()->isVisible());
    EXPECT_TRUE(navigation.BackLabel()->text().endsWith(QStringLiteral("Исполнитель B")));
    EXPECT_EQ(navigation.Caption()->text(), "C");
    EXPECT_TRUE(navigation.SubscribeButton()->isVisible());

    // A short click: back one card.
    QTest::mouseClick(navigation.BackLabel(), Qt::LeftButton);
    EXPECT_EQ(Stack(), (QStringList{"A", "B"}));

    // Held for 500 ms: the history opens under the label; the entry chosen comes forward.
    Open("C");
    QStringList shown;
    QTimer::singleShot(TCardNavigation::HoldMs + 300, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *action : menu->actions())
                shown << action->text();
            menu->actions().last()->trigger();
            menu->close();
        }
    });
    QTest::mousePress(navigation.BackLabel(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !shown.isEmpty(); }, 10000));
    QTest::mouseRelease(navigation.BackLabel(), Qt::LeftButton);
    EXPECT_EQ(shown, (QStringList{"B", "A"}));
    EXPECT_EQ(Stack(), QStringList{"A"}) << "the release after a hold does not go back again";
    EXPECT_FALSE(navigation.BackLabel()->isVisible());
}

} // namespace
