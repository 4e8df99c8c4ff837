/*
 * Draws the artist list as a grid of square tiles filled column by column, scrolled only sideways,
 * and keeps decoded pictures only for tiles near the visible part. Relayout turns the viewport
 * height into the grid and the scroll range, and UpdatePictures then drops the pictures outside
 * the window and starts loads for the tiles inside it. Painting asks the grid which indices the
 * dirty rectangle covers, builds the per-size fonts and shades once through Look, and caches name
 * lines by artist id. Changes to the list, to the size and to the scroll position all lead back to
 * Relayout and UpdatePictures.
 */
#include "views/library/ArtistTilesView.h"

#include "views/common/ArtistPictureLookup.h"
#include "views/common/Pictures.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QWheelEvent>

TArtistTilesView::TArtistTilesView(TArtistList *artists, QWidget *parent) : QAbstractScrollArea(parent), FArtists(artists)
{
    // The vertical bar stays off because tiles grow to the right; mouse tracking lets hover work
    // without a pressed button.
    setObjectName(QStringLiteral("ArtistItems"));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(true);
    QPalette background = viewport()->palette();
    background.setColor(QPalette::Window, QColor(0xf2, 0xf2, 0xf2));
    viewport()->setPalette(background);
    // The timer restarts on each wheel event, so it fires once, 150 ms after the last one.
    FWheelStop.setSingleShot(true);
    FWheelStop.setInterval(150);
    connect(&FWheelStop, &QTimer::timeout, this, &TArtistTilesView::UpdatePictures);
    // FArtists is a QPointer, so every method checks it and does nothing once the list is gone.
    if (FArtists)
        connect(FArtists, &TArtistList::Changed, this, &TArtistTilesView::ListChanged);
    Relayout();
}

TArtistTilesView::~TArtistTilesView() = default;

void TArtistTilesView::ListChanged()
{
    // Names may have changed with the order; lines are made again as they are painted.
    FNameLines.clear();
    Relayout();
    UpdatePictures();
    viewport()->update();
}

void TArtistTilesView::Relayout()
{
    FGrid = MyArtistsGrid(viewport()->height());
    const int count = FArtists ? int(FArtists->Items().size()) : 0;
    // The scroll range is the part of the content that does not fit: with a content width of 1500
    // and a viewport 800 wide, the bar runs from 0 to 700.
    const int overflow = std::max(0, FGrid.ContentWidth(count) - viewport()->width());
    horizontalScrollBar()->setRange(0, overflow);
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(FGrid.Step());
}

QRect TArtistTilesView::TileRect(int index) const
{
    return FGrid.TileRect(index).translated(-horizontalScrollBar()->value(), 0);
}

int TArtistTilesView::IndexAt(const QPoint &pos) const
{
    if (!FArtists)
        return -1;
    // The 10-pixel offset is removed from both axes before the grid arithmetic, so a point in that
    // margin gives -1.
    const int x = pos.x() + horizontalScrollBar()->value() - 10;
    const int y = pos.y() - 10;
    if (x < 0 || y < 0)
        return -1;
    const int column = x / FGrid.Step();
    const int row = y / FGrid.Step();
    // The remainder tests reject the gap between tiles: with Step 110 and Size 100, x of 105 lies
    // in a gap.
    if (row >= FGrid.Rows || x % FGrid.Step() >= FGrid.Size || y % FGrid.Step() >= FGrid.Size)
        return -1;
    // Tiles fill columns top to bottom: with Rows 3 and scroll 0, point (235, 130) gives x 225 and
    // y 120, so column 2, row 1 and index 7, if the list has that many.
    const int index = column * FGrid.Rows + row;
    return index < FArtists->Items().size() ? index : -1;
}

int TArtistTilesView::PicturesHeld() const
{
    int held = 0;
    for (const auto &[id, slot] : FPictures)
        held += slot.Picture.isNull() ? 0 : 1;
    return held;
}

qint64 TArtistTilesView::PictureBytes() const
{
    qint64 bytes = 0;
    for (const auto &[id, slot] : FPictures)
        bytes += slot.Picture.sizeInBytes();
    return bytes;
}

bool TArtistTilesView::HasPicture(int artistId) const
{
    auto slot = FPictures.find(artistId);
    return slot != FPictures.end() && !slot->second.Picture.isNull();
}

void TArtistTilesView::ReloadPicture(int artistId)
{
    // Erasing the slot drops the picture and any running load; UpdatePictures makes a new slot
    // only if the tile is inside the window.
    FPictures.erase(artistId);
    UpdatePictures();
}

void TArtistTilesView::UpdatePictures()
{
    if (!FArtists)
        return;
    const QList<TArtistTile> &items = FArtists->Items();
    // The window reaches PictureMargin pixels past each side of the visible part, in content
    // coordinates.
    const int left = horizontalScrollBar()->value() - PictureMargin;
    const int right = horizontalScrollBar()->value() + viewport()->width() + PictureMargin;
    const int first = FGrid.FirstIndexFrom(left);
    const int last = FGrid.LastIndexTo(right, int(items.size()));
    QSet<int> keep;
    for (int i = first; i <= last; ++i)
        if (items[i].Id > 0)
            keep.insert(items[i].Id);
    for (auto it = FPictures.begin(); it != FPictures.end();) {
        if (!keep.contains(it->first))
            it = FPictures.erase(it); // stops a running load
        else
            ++it;
    }
    const int side = FGrid.Size;
    for (int i = first; i <= last; ++i) {
        const int id = items[i].Id;
        if (id <= 0)
            continue;
        TSlot &slot = FPictures[id];
        // A slot that finished, even without a picture, is not read again until it is erased.
        if (slot.Loaded || slot.Job)
            continue;
        // The first function reads and shapes the picture; the second stores it. `side` is taken
        // now, so a later size change needs the slots cleared, which resizeEvent does.
        slot.Job = std::make_unique<TPictureJob>(
            TPictureJob::pFiles, this,
            [id, side](const std::function<bool()> &) {
                TPicture picture = FindArtistPicture(id, QString(), QString(), false);
                if (!picture.IsNull())
                    picture.Image = CutToProportion(picture.Image, ip1x1)
                                        .scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
                return picture;
            },
            [this, id](const TPicture &picture) {
                // The slot may have been erased since the load began, so the result is stored only
                // if it is still there.
                auto found = FPictures.find(id);
                if (found == FPictures.end())
                    return;
                found->second.Picture = picture.Image;
                // Loaded is set even when no picture was found, so the tile keeps the blank
                // picture and no new load starts.
                found->second.Loaded = true;
                found->second.Job.reset();
                viewport()->update();
            });
    }
}

void TArtistTilesView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    const int oldSize = FGrid.Size;
    Relayout();
    // The tile size follows the viewport height; name lines and pictures are held at the old size.
    if (FGrid.Size != oldSize) {
        FNameLines.clear();
        // Pictures are kept at the tile size: read them again at the new one.
        FPictures.clear();
    }
    UpdatePictures();
}

void TArtistTilesView::scrollContentsBy(int dx, int dy)
{
    Q_UNUSED(dy);
    // dy is always 0 here because the vertical bar is off; scroll() moves the drawn pixels and
    // repaints only the exposed strip.
    UpdatePictures();
    viewport()->scroll(dx, 0);
}

void TArtistTilesView::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    // A vertical wheel moves the view sideways: a notch down (y of -120) moves it 120 pixels
    // right. Setting the value calls scrollContentsBy.
    const int step = delta.y() != 0 ? delta.y() : delta.x();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step);
    FWheelStop.start();
    event->accept();
}

void TArtistTilesView::mouseMoveEvent(QMouseEvent *event)
{
    const int index = IndexAt(event->position().toPoint());
    // Only the old and new hovered tiles are repainted, not the whole viewport.
    if (index != FHover) {
        if (FHover >= 0)
            viewport()->update(TileRect(FHover));
        FHover = index;
        if (FHover >= 0)
            viewport()->update(TileRect(FHover));
        viewport()->setCursor(FHover >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void TArtistTilesView::leaveEvent(QEvent *event)
{
    if (FHover >= 0)
        viewport()->update(TileRect(FHover));
    // The pointer arrow is not restored here.
    FHover = -1;
    QAbstractScrollArea::leaveEvent(event);
}

void TArtistTilesView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // The click fires on release, with the list index under the pointer.
        const int index = IndexAt(event->position().toPoint());
        if (index >= 0)
            emit ArtistClicked(index);
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

const TArtistTilesView::TTileLook &TArtistTilesView::Look(int side)
{
    // Everything is rebuilt only when the tile side changes.
    if (FLook.Side == side)
        return FLook;
    FLook = TTileLook();
    FLook.Side = side;
    FLook.NameFont = font();
    // The name font is a 1/11 of the side, at least 10 px: a 220-pixel side gives 20 px, an
    // 88-pixel side gives 10 px.
    FLook.NameFont.setPixelSize(std::max(10, side / 11));
    FLook.NameFont.setBold(true);
    FLook.LetterFont = FLook.NameFont;
    FLook.LetterFont.setPixelSize(std::max(12, side / 6));
    const QFontMetrics metrics(FLook.NameFont);
    FLook.LineHeight = metrics.height();
    FLook.Ascent = metrics.ascent();
    for (int lines = 0; lines < 3; ++lines) {
        // Each shade is 24 pixels plus one line height per line of name, and fades from clear at
        // the top to dark at the bottom.
        const int shade = FLook.LineHeight * lines + 24;
        QImage image(side, shade, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 0, shade);
        gradient.setColorAt(0, QColor(0, 0, 0, 0));
        gradient.setColorAt(1, QColor(0, 0, 0, 200));
        painter.fillRect(image.rect(), gradient);
        FLook.Shade[lines] = image;
    }
    return FLook;
}

const QStringList &TArtistTilesView::NameLines(const TArtistTile &tile, const TTileLook &look)
{
    auto cached = FNameLines.constFind(tile.Id);
    if (cached != FNameLines.constEnd())
        return *cached;
    // At most two lines broken between words; the rest elided.
    const QFontMetrics metrics(look.NameFont);
    // Six pixels are left on each side, matching where PaintTile draws the text.
    const int width = look.Side - 12;
    QStringList lines;
    QString line;
    const QStringList words = tile.Name.split(u' ', Qt::SkipEmptyParts);
    int i = 0;
    for (; i < words.size(); ++i) {
        const QString candidate = line.isEmpty() ? words[i] : line + u' ' + words[i];
        // A word is always taken onto an empty line, even when it is too wide alone; elision below
        // shortens it.
        if (line.isEmpty() || metrics.horizontalAdvance(candidate) <= width) {
            line = candidate;
            continue;
        }
        lines << line;
        line = words[i];
        // This is always the first break, so every word left goes onto the second line and is
        // elided below if it is too wide.
        if (lines.size() == 1) {
            // The second line takes the rest, elided.
            line = words.mid(i).join(u' ');
            i = int(words.size());
            break;
        }
    }
    if (!line.isEmpty())
        lines << line;
    for (QString &text : lines)
        if (metrics.horizontalAdvance(text) > width)
            text = metrics.elidedText(text, Qt::ElideRight, width);
    // Tiles without an id are not cached; the returned list is overwritten by the next such call.
    if (tile.Id <= 0) {
        FUncachedLines = lines;
        return FUncachedLines;
    }
    return *FNameLines.insert(tile.Id, lines);
}

void TArtistTilesView::PaintTile(QPainter &painter, int index, const QRect &rect, const TTileLook &look)
{
    const TArtistTile &tile = FArtists->Items()[index];
    auto slot = FPictures.find(tile.Id);
    const QImage picture = slot != FPictures.end() && !slot->second.Picture.isNull() ? slot->second.Picture
                                                                                    : ArtistBlankPicture(rect.width());
    painter.drawImage(rect, picture);

    // The name at the bottom over a shade.
    const QStringList &lines = NameLines(tile, look);
    // The shade is chosen by the line count, at most two: one line of name gets Shade[1].
    const QImage &shade = look.Shade[std::min<qsizetype>(2, lines.size())];
    painter.drawImage(rect.left(), rect.bottom() + 1 - shade.height(), shade);
    painter.setFont(look.NameFont);
    painter.setPen(Qt::white);
    // The baseline of the first line is set so that the last line ends 6 pixels above the tile's
    // bottom edge.
    int y = rect.bottom() - 6 - look.LineHeight * int(lines.size()) + look.Ascent;
    for (const QString &line : lines) {
        painter.drawText(rect.left() + 6, y, line);
        y += look.LineHeight;
    }

    if (tile.Downloading)
        painter.drawImage(rect.topLeft() + QPoint(5, 5), DownloadMarkPicture());

    // The group letter on the first tile of each letter.
    if (index == 0 || FArtists->Items()[index - 1].Group != tile.Group) {
        painter.setFont(look.LetterFont);
        const QFontMetrics letterMetrics(look.LetterFont);
        const QString letter = tile.Group.isNull() ? QString() : QString(tile.Group);
        // The badge is at least as wide as it is high, so a narrow letter gets a square badge.
        const int w = std::max(letterMetrics.horizontalAdvance(letter) + 12, letterMetrics.height());
        const QRect badge(rect.right() - w - 4, rect.top() + 4, w, letterMetrics.height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xe9, 0x1e, 0x63, 220));
        painter.drawRoundedRect(badge, 4, 4);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, letter);
    }

    if (index == FHover) {
        painter.setPen(QPen(QColor(0xe9, 0x1e, 0x63), 3));
        painter.setBrush(Qt::NoBrush);
        // The 3-pixel outline is pulled inside the rectangle so it does not spill onto the gap.
        painter.drawRect(rect.adjusted(1, 1, -2, -2));
    }
}

void TArtistTilesView::paintEvent(QPaintEvent *event)
{
    if (!FArtists)
        return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int count = int(FArtists->Items().size());
    const QRect dirty = event->rect();
    const int scroll = horizontalScrollBar()->value();
    // The dirty rectangle is turned into content coordinates to find the indices it may touch;
    // tiles outside it are skipped.
    const int first = FGrid.FirstIndexFrom(dirty.left() + scroll);
    const int last = FGrid.LastIndexTo(dirty.right() + scroll, count);
    const TTileLook &look = Look(FGrid.Size);
    for (int i = first; i <= last; ++i) {
        const QRect rect = TileRect(i);
        if (rect.intersects(dirty))
            PaintTile(painter, i, rect, look);
    }
}
