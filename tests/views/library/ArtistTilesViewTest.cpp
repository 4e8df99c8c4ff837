// "Мои артисты": tiles where the layout puts them, clicks, and pictures only near the visible part.
#include "views/ViewsTestSupport.h"

#include "views/library/ArtistList.h"
#include "views/library/ArtistTilesView.h"
#include "views/common/PictureJob.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest/QTest>

namespace {

class ArtistTilesViewTest : public TViewsFixture {
protected:
    // Fills ids 1..count in one transaction; names are zero-padded to four digits, as in "Artist
    // 0007", so they sort the same as their ids.
    void AddArtists(int count, bool pictures)
    {
        Exec("BEGIN");
        for (int i = 1; i <= count; ++i)
            Exec(QStringLiteral("INSERT INTO Artist (id, name, mbid) VALUES (%1, 'Artist %2', 'm%1')").arg(i).arg(i, 4, 10, QChar(u'0')));
        Exec("COMMIT");
        // Picture files are written only after the commit, one for each inserted id.
        if (pictures)
            for (int i = 1; i <= count; ++i)
                WriteArtistPicture(i);
    }
};

TEST_F(ArtistTilesViewTest, ClickOpensTheTileUnderTheMouse)
{
    AddArtists(30, false);
    TArtistList list;
    TArtistTilesView view(&list);
    list.Fill(*DB);
    // The horizontal scroll bar's height is added so that the viewport itself is exactly 600
    // pixels tall, which gives 4 rows of 144-pixel tiles.
    view.resize(500, 600 + view.horizontalScrollBar()->sizeHint().height());
    view.show();
    ASSERT_TRUE(WaitFor([&] { return view.viewport()->height() == 600; }, 5000)) << view.viewport()->height();
    EXPECT_EQ(view.Grid().Rows, 4);
    EXPECT_EQ(view.Grid().Size, 144);
    QSignalSpy clicked(&view, &TArtistTilesView::ArtistClicked);
    // The point lies 10 pixels inside the tile of the second column and second row.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(156 + 10, 10 + 146 + 10));
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked.first().first().toInt(), 5);
    // Column pitch is 146 for a 144-pixel tile, so x 155 falls between tiles and must not emit a
    // second click.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(155, 20)); // the gap between columns
    EXPECT_EQ(clicked.size(), 1);
    // Scrolled sideways, with the wheel too.
    const int before = view.horizontalScrollBar()->value();
    // A vertical wheel step of -240 scrolls the view sideways by 240 pixels.
    QWheelEvent wheel(QPointF(100, 100), view.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
    EXPECT_EQ(view.horizontalScrollBar()->value(), before + 240);
    // Tiles are numbered column by column from 0: column 1, row 0 is index 4.
    EXPECT_EQ(view.IndexAt(QPoint(0, 20)), 4) << "content x 240 lies in the second column";
}

TEST_F(ArtistTilesViewTest, OnlyTilesNearTheVisiblePartHoldAPicture)
{
    AddArtists(400, true);
    TArtistList list;
    TArtistTilesView view(&list);
    list.Fill(*DB);
    view.resize(500, 600 + view.horizontalScrollBar()->sizeHint().height());
    view.show();
    ASSERT_TRUE(WaitFor([&] { return view.viewport()->height() == 600; }, 5000));
    ASSERT_TRUE(TPictureJob::WaitIdle(20000));
    // Visible 0..500 and 1,000 pixels beyond: columns up to x = 1500, i.e. 11 columns of 4.
    EXPECT_EQ(view.PicturesHeld(), 11 * 4);
    EXPECT_TRUE(view.HasPicture(1));
    EXPECT_FALSE(view.HasPicture(11 * 4 + 1));

    view.horizontalScrollBar()->setValue(40 * 146);
    ASSERT_TRUE(TPictureJob::WaitIdle(20000));
    EXPECT_FALSE(view.HasPicture(1)) << "dropped far behind";
    EXPECT_TRUE(view.HasPicture(40 * 4 + 1));
    // Reach of 2,500 pixels at pitch 146 gives 17 columns, 68 tiles, plus 8 for partly covered
    // columns.
    EXPECT_LE(view.PicturesHeld(), (500 + 2000) / 146 * 4 + 8);
    // Each picture is held as 144 by 144 pixels at 4 bytes each.
    EXPECT_EQ(view.PictureBytes(), qint64(view.PicturesHeld()) * 144 * 144 * 4) << "kept at the tile's size";

    // A new picture file of a tile in reach is read again.
    const int id = 40 * 4 + 1;
    // Drops the held picture at once, so it is missing until the reread job finishes.
    view.ReloadPicture(id);
    EXPECT_FALSE(view.HasPicture(id));
    ASSERT_TRUE(TPictureJob::WaitIdle(20000));
    EXPECT_TRUE(view.HasPicture(id));
}

} // namespace
