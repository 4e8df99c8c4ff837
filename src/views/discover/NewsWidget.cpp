/*
 * Draws the news tab as a sideways-scrolling strip. The album tiles come first, in columns of
 * three; the concert tiles follow, in columns of two. Every tile size comes from the viewport
 * height. TNewsTile paints one item: its picture, a dark shade, the artist's name as a link and a
 * text line, plus a date badge for concerts. TNewsWidget deletes and recreates its tiles whenever
 * TNewsTab emits AlbumsChanged or ConcertsChanged. Relayout recomputes all geometry after every
 * rebuild and resize, then hands the block positions to the section tab strip.
 */
#include "views/discover/NewsWidget.h"

#include "views/common/Pictures.h"
#include "views/common/SectionTabStrip.h"
#include "views/common/TileLayout.h"
#include "views/common/TileWidgets.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

const QColor Accent(0xe9, 0x1e, 0x63);

// A square tile of the news: a picture, a shade, the artist's name (a link to the artist) and a line.
class TNewsTile : public QWidget {
public:
    // The picture arrives through a function, so each paint reads the item's current image. Only
    // concert tiles pass a date.
    TNewsTile(QObject *item, std::function<QImage()> picture, QString artist, QString line, QString hint,
              std::function<void()> openArtist, QWidget *parent, const TEventDateTexts *date = nullptr)
        : QWidget(parent), FPicture(std::move(picture)), FArtist(std::move(artist)), FLine(std::move(line)),
          FOpenArtist(std::move(openArtist))
    {
        // Without a date, FDate.Day stays empty; painting treats that as an album tile.
        if (date)
            FDate = *date;
        setToolTip(hint);
        setMouseTracking(true);
        // Once the item is destroyed the picture function is dropped, and painting falls back to
        // the blank picture.
        QObject::connect(item, &QObject::destroyed, this, [this] { FPicture = {}; });
        // Only the two item types known here repaint the tile on Changed, for example when their
        // picture arrives.
        if (auto *album = qobject_cast<TAlbumItem *>(item))
            QObject::connect(album, &TAlbumItem::Changed, this, qOverload<>(&QWidget::update));
        if (auto *concert = qobject_cast<TNewConcertItem *>(item))
            QObject::connect(concert, &TNewConcertItem::Changed, this, qOverload<>(&QWidget::update));
    }

protected:
    // Painting, hover and click all use this one rectangle: 18 pixels tall, 44 pixels above the
    // bottom, inset 8 on each side. That keeps them in agreement at any tile size.
    QRect NameRect() const { return QRect(8, height() - 44, width() - 16, 18); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // An empty picture function gives a null image, which takes the blank branch below.
        const QImage picture = FPicture ? FPicture() : QImage();
        if (picture.isNull())
            p.drawImage(rect(), FDate.Day.isEmpty() ? AlbumBlankPicture(width()) : ArtistBlankPicture(width()));
        else
            DrawPictureFilled(p, rect(), picture);
        // The bottom 70 pixels darken from transparent to alpha 210, so the white text stays
        // readable over any picture.
        QLinearGradient shade(0, height() - 70, 0, height());
        shade.setColorAt(0, QColor(0, 0, 0, 0));
        shade.setColorAt(1, QColor(0, 0, 0, 210));
        p.fillRect(QRect(0, height() - 70, width(), 70), shade);
        QFont name = font();
        name.setPixelSize(13);
        name.setBold(true);
        name.setUnderline(FHoverName);
        p.setFont(name);
        p.setPen(Qt::white);
        // Long names are cut with an ellipsis to the rectangle's width.
        p.drawText(NameRect(), Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(name).elidedText(FArtist, Qt::ElideRight, NameRect().width()));
        QFont line = font();
        line.setPixelSize(12);
        p.setFont(line);
        p.setPen(QColor(230, 230, 230));
        p.drawText(QRect(8, height() - 24, width() - 16, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(line).elidedText(FLine, Qt::ElideRight, width() - 16));
        // The concert badge is 58 pixels square at the top left. The month sits at offset 2, the
        // day at 14 and the time at 42; with its 12-pixel height the time ends at 54, inside the
        // square.
        if (!FDate.Day.isEmpty()) {
            const QRect block(8, 8, 58, 58);
            p.fillRect(block, Accent);
            QFont small = font();
            small.setPixelSize(9);
            small.setBold(true);
            QFont big = font();
            big.setPixelSize(20);
            big.setBold(true);
            p.setFont(small);
            p.setPen(Qt::white);
            p.drawText(QRect(block.x(), block.y() + 2, block.width(), 12), Qt::AlignCenter,
                       QFontMetrics(small).elidedText(FDate.Month, Qt::ElideRight, block.width() - 2));
            p.setFont(big);
            p.drawText(QRect(block.x(), block.y() + 14, block.width(), 26), Qt::AlignCenter, FDate.Day);
            p.setFont(small);
            p.drawText(QRect(block.x(), block.y() + 42, block.width(), 12), Qt::AlignCenter, FDate.Time);
        }
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Only a change in hover state sets the cursor and repaints, which toggles the underline.
        const bool over = NameRect().contains(event->position().toPoint());
        if (over != FHoverName) {
            FHoverName = over;
            setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
            update();
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The artist opens only on a left-button release inside the name rectangle.
        if (event->button() == Qt::LeftButton && NameRect().contains(event->position().toPoint()) && FOpenArtist)
            FOpenArtist();
    }

private:
    std::function<QImage()> FPicture;
    QString FArtist;
    QString FLine;
    std::function<void()> FOpenArtist;
    TEventDateTexts FDate;
    bool FHoverName = false;
};

// A clickable label in the same colour as Accent, used for "Больше", "Меньше" and the region name.
QLabel *Link(const QString &text, std::function<void()> onClick, QWidget *parent)
{
    auto *label = new TClickLabel(std::move(onClick), parent);
    label->setText(text);
    label->setStyleSheet(QStringLiteral("color: #e91e63; font-weight: bold"));
    return label;
}

} // namespace

TNewsWidget::TNewsWidget(TNewsTab *news, QWidget *parent) : QWidget(parent), FNews(news)
{
    setObjectName(QStringLiteral("NewsTab"));
    // BuildStripView supplies the tab strip, the scroll area and the scrolled content that
    // everything below is placed in.
    const TStripParts parts = BuildStripView(this);
    FStrip = parts.Strip;
    FScroll = parts.Scroll;
    FContent = parts.Content;
    // Both blocks are children of the content, so they scroll together.
    FAlbumBlock = new QWidget(FContent);
    FConcertBlock = new QWidget(FContent);
    FMore = Link(QStringLiteral("Больше"), [this] {
        if (FNews)
            FNews->More();
    }, FAlbumBlock);
    FLess = Link(QStringLiteral("Меньше"), [this] {
        if (FNews)
            FNews->Less();
    }, FAlbumBlock);
    // The region text is filled in by Relayout; a click only emits ChangeRegion.
    FRegion = Link(QString(), [this] { emit ChangeRegion(); }, FConcertBlock);
    FRegion->setObjectName(QStringLiteral("lMyLocationName"));
    FRegion->setToolTip(QStringLiteral("Изменить регион"));
    FNoConcerts = new QLabel(QStringLiteral("Нет концертов в этом регионе"), FConcertBlock);
    FNoConcerts->setObjectName(QStringLiteral("Label2"));
    FNoConcerts->setWordWrap(true);
    FNoConcerts->setStyleSheet(QStringLiteral("color: gray"));
    // This label belongs to the widget itself, not to the scrolled content, so it covers the whole
    // tab and does not scroll.
    FNoNews = new QLabel(QStringLiteral("Нет новостей"), this);
    FNoNews->setObjectName(QStringLiteral("Label1"));
    FNoNews->setAlignment(Qt::AlignCenter);
    FNoNews->setStyleSheet(QStringLiteral("color: gray; font-size: 16px"));
    connect(FStrip, &TSectionTabStrip::TitleClicked, this, [this](int index) {
        // Title 0 jumps to the albums while they are shown. Any other title jumps to the concerts,
        // and so does title 0 when the albums are hidden, because then the strip lists only
        // "КОНЦЕРТЫ".
        QWidget *block = index == 0 && !FAlbumBlock->isHidden() ? FAlbumBlock : FConcertBlock;
        FScroll->horizontalScrollBar()->setValue(block->x());
    });
    // Every scroll moves the strip's titles along with the blocks.
    connect(FScroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TNewsWidget::UpdateStrip);
    // Without a tab nothing is connected, and the rebuilds below leave both blocks empty.
    if (news) {
        connect(news, &TNewsTab::AlbumsChanged, this, &TNewsWidget::RebuildAlbums);
        connect(news, &TNewsTab::ConcertsChanged, this, &TNewsWidget::RebuildConcerts);
    }
    RebuildAlbums();
    RebuildConcerts();
}

void TNewsWidget::RebuildAlbums()
{
    // The old tiles are deleted first, so a missing tab leaves no stale tiles behind.
    qDeleteAll(FAlbumTiles);
    FAlbumTiles.clear();
    if (!FNews)
        return;
    for (TAlbumItem *album : FNews->NewAlbumsItems()) {
        // The QPointer makes the picture function return an empty image once the tab has deleted
        // the item.
        QPointer<TAlbumItem> item = album;
        // The click lambda copies what it needs, so it never reads the item, which may already be
        // gone.
        const int id = album->ArtistID;
        const QString mbid = album->ArtistMBID;
        const QString name = album->FArtist;
        auto *tile = new TNewsTile(
            album, [item] { return item ? item->Picture().Image : QImage(); }, album->FArtist, album->FTitle,
            album->FTitle + u'\n' + album->FDate,
            [this, id, mbid, name] {
                if (FNews)
                    FNews->OpenArtist(id, mbid, name);
            },
            FAlbumBlock);
        tile->show();
        FAlbumTiles << tile;
    }
    Relayout();
}

void TNewsWidget::RebuildConcerts()
{
    qDeleteAll(FConcertTiles);
    FConcertTiles.clear();
    if (!FNews)
        return;
    for (TNewConcertItem *concert : FNews->NewConcertsItems()) {
        // The same guard as for albums: the picture comes back empty once the concert item is
        // deleted.
        QPointer<TNewConcertItem> item = concert;
        const int id = concert->ArtistID;
        const QString mbid = concert->ArtistMBID;
        const QString name = concert->ArtistName;
        auto *tile = new TNewsTile(
            concert, [item] { return item ? item->Picture() : QImage(); }, concert->ArtistName, concert->Title,
            concert->DateTexts.Hint,
            [this, id, mbid, name] {
                if (FNews)
                    FNews->OpenArtist(id, mbid, name);
            },
            FConcertBlock, &concert->DateTexts);
        tile->show();
        FConcertTiles << tile;
    }
    Relayout();
}

void TNewsWidget::Relayout()
{
    if (!FNews)
        return;
    // Heights under 200 are treated as 200, so the tiles keep a usable size in a small viewport.
    const int h = std::max(200, FScroll->viewport()->height());
    // The side is the height minus 5 pixels per row and 40 pixels of margin, divided by the rows,
    // passed through RoundEven, and at least 20. For h 400 and three rows, (400 - 15 - 40) / 3 =
    // 115 goes into RoundEven.
    auto square = [h](int rows) { return std::max(20, RoundEven((h - 5.0 * rows - 40) / rows)); };
    int left = 0;
    FAlbumBlock->setVisible(FNews->AlbumsShown());
    if (FNews->AlbumsShown()) {
        const int side = square(3);
        int right = 15;
        for (int i = 0; i < FAlbumTiles.size(); ++i) {
            // Tiles fill columns first: i / 3 is the column and i % 3 the row. Tile 4 therefore
            // lands in column 1, row 1.
            const QRect tile(15 + (i / 3) * (side + 5), 25 + (i % 3) * (side + 5), side, side);
            FAlbumTiles[i]->setGeometry(tile);
            right = std::max(right, tile.right() + 1);
        }
        // The block reaches 85 pixels past the last column, which leaves room for the links.
        const int width = right + 25 + 60;
        FMore->adjustSize();
        FLess->adjustSize();
        FMore->setVisible(FNews->MoreVisible());
        FLess->setVisible(FNews->LessVisible());
        // "Больше" is aligned 25 pixels from the block's right edge, and "Меньше" sits 15 pixels
        // to its left, both 28 pixels above the bottom.
        FMore->move(width - 25 - FMore->width(), h - 28);
        FLess->move(FMore->x() - 15 - FLess->width(), h - 28);
        FAlbumBlock->setGeometry(10, 0, width, h);
        left = 10 + width;
    }
    FConcertBlock->setVisible(FNews->ConcertsShown());
    if (FNews->ConcertsShown()) {
        FRegion->setText(FNews->RegionName());
        FRegion->adjustSize();
        FRegion->move(15, 4);
        // With no tiles the concert block is 200 pixels wide, enough for the 170-pixel note at x
        // 15.
        int width = 200;
        FNoConcerts->setVisible(FNews->NoConcertsInRegion());
        FNoConcerts->setGeometry(15, 25, 170, 60);
        if (!FConcertTiles.isEmpty()) {
            const int side = square(2);
            int right = 15;
            for (int i = 0; i < FConcertTiles.size(); ++i) {
                const QRect tile(15 + (i / 2) * (side + 5), 25 + (i % 2) * (side + 5), side, side);
                FConcertTiles[i]->setGeometry(tile);
                right = std::max(right, tile.right() + 1);
            }
            width = right + 25;
        }
        // Without albums the concerts start at 10. The block is always at least as wide as the
        // region name plus 30.
        FConcertBlock->setGeometry(left > 0 ? left : 10, 0, std::max(width, FRegion->width() + 30), h);
        left = FConcertBlock->x() + FConcertBlock->width();
    }
    // The content's width is the sum of the blocks, which sets how far the scroll area can scroll.
    FContent->resize(left, h);
    FNoNews->setVisible(FNews->NoNews());
    // The "no news" label covers the whole widget and is raised above everything else.
    FNoNews->setGeometry(rect());
    FNoNews->raise();
    // The strip is refreshed last because it reads the block positions just set.
    UpdateStrip();
}

void TNewsWidget::UpdateStrip()
{
    QList<TSectionTabStrip::TBlock> blocks;
    // isHidden reflects setVisible even before the widget is shown, unlike isVisible.
    if (!FAlbumBlock->isHidden())
        blocks << TSectionTabStrip::TBlock{QStringLiteral("АЛЬБОМЫ"), FAlbumBlock->x(), FAlbumBlock->width()};
    if (!FConcertBlock->isHidden())
        blocks << TSectionTabStrip::TBlock{QStringLiteral("КОНЦЕРТЫ"), FConcertBlock->x(), FConcertBlock->width()};
    // The strip gets the current scroll offset along with the block positions.
    FStrip->SetBlocks(blocks, FScroll->horizontalScrollBar()->value());
}

void TNewsWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Relayout();
}

bool TNewsWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Tile sizes follow the viewport height, so its resizes re-run the layout. The event itself is
    // passed on unchanged.
    if (FScroll && watched == FScroll->viewport() && event->type() == QEvent::Resize)
        Relayout();
    return QWidget::eventFilter(watched, event);
}
