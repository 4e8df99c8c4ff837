/*
 * Paints the tile widgets of the scrolling views from their items and sends clicks back to those
 * items. TClickableTile tracks hover and turns a left-button release inside the widget into the
 * virtual Clicked, which each tile forwards to its item's Click. The concert item and the block
 * text label handle releases themselves. Items are held through QPointer, so painting, tooltip and
 * click code check for a missing item. Each item widget repaints on its item's Changed signal.
 * DrawPictureFilled and DrawCaption provide the shared crop-to-fill picture and the shaded
 * caption.
 */
#include "views/common/TileWidgets.h"

#include "views/common/Pictures.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTextOption>
#include <QToolTip>
#include <QUrl>

namespace {

// One accent colour is shared by the hover frames, the album type label, the concert date block
// and the ticket icon.
const QColor Accent(0xe9, 0x1e, 0x63);

void DrawCaption(QPainter &painter, const QRect &rect, const QString &text, int pixelSize)
{
    QFont font = painter.font();
    font.setPixelSize(pixelSize);
    font.setBold(true);
    const QFontMetrics metrics(font);
    // This leaves 6 pixels of padding on each side, matching the text's left offset.
    const QString elided = metrics.elidedText(text, Qt::ElideRight, rect.width() - 12);
    // The shade is the text height plus 22 pixels, fading from transparent to alpha 200 at the
    // bottom edge.
    const int shade = metrics.height() + 22;
    QLinearGradient gradient(0, rect.bottom() - shade, 0, rect.bottom());
    gradient.setColorAt(0, QColor(0, 0, 0, 0));
    gradient.setColorAt(1, QColor(0, 0, 0, 200));
    // shade + 1 is needed because QRect::bottom() is the last row, one above top + height, so the
    // fill reaches that row.
    painter.fillRect(QRect(rect.left(), rect.bottom() - shade, rect.width(), shade + 1), gradient);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The baseline sits 6 pixels above the bottom, raised by the descent so descenders stay above
    // that margin.
    painter.drawText(rect.left() + 6, rect.bottom() - 6 - metrics.descent(), elided);
}

} // namespace

void DrawPictureFilled(QPainter &painter, const QRect &rect, const QImage &picture)
{
    if (picture.isNull() || rect.isEmpty())
        return;
    // KeepAspectRatioByExpanding scales the picture until it covers the rect, overflowing in one
    // dimension. The source rect is the centred window of that overflow, mapped back to picture
    // pixels. Example: a 400x200 picture into 100x100 scales to 200x100 with fx = 2, giving a
    // source of x = 100 and width 200, the middle square.
    const QSize scaled = picture.size().scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
    const double fx = double(picture.width()) / scaled.width();
    const double fy = double(picture.height()) / scaled.height();
    const QRectF source((scaled.width() - rect.width()) / 2.0 * fx, (scaled.height() - rect.height()) / 2.0 * fy,
                        rect.width() * fx, rect.height() * fy);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect), picture, source);
}

// ---- clickable tiles

TClickableTile::TClickableTile(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void TClickableTile::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a release still inside the tile counts, so dragging off before releasing cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Clicked();
}

void TClickableTile::enterEvent(QEnterEvent *)
{
    FHover = true;
    update();
}

void TClickableTile::leaveEvent(QEvent *)
{
    FHover = false;
    update();
}

TClickLabel::TClickLabel(std::function<void()> onClick, QWidget *parent) : QLabel(parent), FOnClick(std::move(onClick))
{
    setCursor(Qt::PointingHandCursor);
}

void TClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // Unlike the tiles, this label fires on a release anywhere, with no check that the point is
    // still inside it.
    if (event->button() == Qt::LeftButton && FOnClick)
        FOnClick();
}

// ---- artist tile

TArtistTileWidget::TArtistTileWidget(TArtistItem *item, QWidget *parent) : TClickableTile(parent), FItem(item)
{
    setObjectName(item ? item->objectName() : QString());
    // paintEvent fills the whole widget first, so Qt need not erase the background beforehand.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (item) {
        setToolTip(item->Hint);
        // Hint is read again on each change so the tooltip follows the item, then the tile
        // repaints.
        connect(item, &TArtistItem::Changed, this, [this] {
            if (FItem)
                setToolTip(FItem->Hint);
            update();
        });
    }
}

void TArtistTileWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x27, 0x27, 0x27));
    if (!FItem)
        return;
    const QImage &picture = FItem->Picture();
    if (picture.isNull())
        painter.drawImage(rect(), ArtistBlankPicture(std::max(width(), height())));
    else
        DrawPictureFilled(painter, rect(), picture);
    // The caption size follows the width, clamped to 11–14 px: a 132-pixel tile gets 132/11 = 12.
    DrawCaption(painter, rect(), FItem->Caption, std::max(11, std::min(14, width() / 11)));
    if (FItem->Download())
        painter.drawImage(QPoint(5, 5), DownloadMarkPicture());
    // Statuses 1 to 3 draw a round badge at the top right, with a play sign for 3 and an ellipsis
    // for 1 and 2.
    if (FItem->Status() >= 1 && FItem->Status() <= 3) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 160));
        painter.drawEllipse(QRect(width() - 30, 6, 24, 24));
        painter.setPen(Qt::white);
        painter.drawText(QRect(width() - 30, 6, 24, 24), Qt::AlignCenter, FItem->Status() == 3 ? QStringLiteral("▶") : QStringLiteral("…"));
    }
    if (Hover()) {
        painter.setPen(QPen(Accent, 3));
        painter.setBrush(Qt::NoBrush);
        // The inset keeps the 3-pixel pen inside the widget.
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

void TArtistTileWidget::Clicked()
{
    if (FItem)
        FItem->Click();
}

// ---- album tile

TAlbumTileWidget::TAlbumTileWidget(TAlbumItem *item, QWidget *parent) : TClickableTile(parent), FItem(item)
{
    setObjectName(item ? item->objectName() : QString());
    if (item)
        connect(item, &TAlbumItem::Changed, this, qOverload<>(&QWidget::update));
}

void TAlbumTileWidget::paintEvent(QPaintEvent *)
{
    // With no item, nothing is painted at all, not even a background.
    if (!FItem)
        return;
    QPainter painter(this);
    // The picture takes the height above the caption, clamped at zero for tiles shorter than the
    // caption.
    const QRect pictureRect(0, 0, width(), std::max(0, height() - CaptionHeight));
    const QImage &picture = FItem->Picture().Image;
    if (picture.isNull())
        painter.drawImage(pictureRect, AlbumBlankPicture(std::max(1, pictureRect.width())));
    else
        DrawPictureFilled(painter, pictureRect, picture);
    if (FItem->Download())
        painter.drawImage(QPoint(5, 5), DownloadMarkPicture());
    if (Hover()) {
        painter.setPen(QPen(Accent, 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(pictureRect.adjusted(1, 1, -2, -2));
    }

    QFont title = font();
    title.setPixelSize(13);
    title.setBold(true);
    QFont second = font();
    second.setPixelSize(12);
    const QFontMetrics titleMetrics(title);
    const QFontMetrics secondMetrics(second);
    // The two caption lines start 4 pixels below the picture.
    const int top = pictureRect.bottom() + 4;
    painter.setFont(title);
    painter.setPen(QColor(0x21, 0x21, 0x21));
    painter.drawText(QRect(0, top, width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(FItem->Line1(), Qt::ElideRight, width()));
    const QString type = FItem->TypeLabel();
    // A type label reserves its width plus 8 pixels at the right end of the second line, so Line2
    // is elided short of it.
    const int typeWidth = type.isEmpty() ? 0 : secondMetrics.horizontalAdvance(type) + 8;
    painter.setFont(second);
    painter.setPen(QColor(0x75, 0x75, 0x75));
    const QRect secondLine(0, top + titleMetrics.height(), width() - typeWidth, secondMetrics.height());
    painter.drawText(secondLine, Qt::AlignLeft | Qt::AlignVCenter,
                     secondMetrics.elidedText(FItem->Line2(), Qt::ElideRight, secondLine.width()));
    if (!type.isEmpty()) {
        painter.setPen(Accent);
        painter.drawText(QRect(width() - typeWidth, secondLine.top(), typeWidth, secondLine.height()),
                         Qt::AlignRight | Qt::AlignVCenter, type);
    }
}

bool TAlbumTileWidget::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && FItem) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int captionTop = height() - TAlbumTileWidget::CaptionHeight;
        QString tip;
        // In the caption, points from 21 pixels below its top get the second line's hint, and
        // points above that get the first line's. The picture area gets no tip.
        if (help->pos().y() >= captionTop + 4 + 17)
            tip = FItem->Line2Hint();
        else if (help->pos().y() >= captionTop)
            tip = FItem->Line1Hint();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        // The event is handled even with an empty tip, so a tip left from another area is hidden
        // rather than passed to QWidget.
        return true;
    }
    return QWidget::event(event);
}

void TAlbumTileWidget::Clicked()
{
    if (FItem)
        FItem->Click();
}

// ---- video tile

TVideoTileWidget::TVideoTileWidget(TVideoItem *item, QWidget *parent) : TClickableTile(parent), FItem(item)
{
    setObjectName(item ? item->objectName() : QString());
    if (item) {
        // The tooltip is set once from Title and is not refreshed on Changed.
        setToolTip(item->Title);
        connect(item, &TVideoItem::Changed, this, qOverload<>(&QWidget::update));
    }
}

void TVideoTileWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x27, 0x27, 0x27));
    if (!FItem)
        return;
    // Without a thumbnail, the dark fill stays under the play sign.
    if (!FItem->Picture().isNull())
        DrawPictureFilled(painter, rect(), FItem->Picture());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 140));
    // The circle's radius is a sixth of the shorter side. The triangle spans from r/3 left of
    // centre to r/2 right of it, and r/2 above and below.
    const int r = std::min(width(), height()) / 6;
    painter.drawEllipse(rect().center(), r, r);
    painter.setBrush(Qt::white);
    const QPoint c = rect().center();
    const QPolygon play({QPoint(c.x() - r / 3, c.y() - r / 2), QPoint(c.x() - r / 3, c.y() + r / 2), QPoint(c.x() + r / 2, c.y())});
    painter.drawPolygon(play);
    DrawCaption(painter, rect(), FItem->Title, 12);
}

void TVideoTileWidget::Clicked()
{
    if (FItem)
        FItem->Click();
}

// ---- concert item

TConcertItemWidget::TConcertItemWidget(TConcertItem *item, QWidget *parent) : QWidget(parent), FItem(item)
{
    setObjectName(item ? item->objectName() : QString());
    // The size is fixed, so the map, date and ticket rects are laid out for 300x220.
    setFixedSize(300, 220);
    setMouseTracking(true);
    if (item)
        connect(item, &TConcertItem::Changed, this, qOverload<>(&QWidget::update));
}

QRect TConcertItemWidget::DateRect() const
{
    // The date column runs from under the map to the bottom, inside the 1-pixel border.
    return QRect(1, TConcertItem::MapHeight + 1, 70, height() - TConcertItem::MapHeight - 2);
}

QRect TConcertItemWidget::TicketRect() const
{
    // The ticket icon is a 28-pixel square near the right edge, just below the map.
    return QRect(width() - 34, TConcertItem::MapHeight + 16, 28, 28);
}

void TConcertItemWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor(0xdd, 0xdd, 0xdd));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!FItem)
        return;
    if (FItem->Map().isNull())
        painter.fillRect(MapRect(), QColor(0xe8, 0xe4, 0xda));
    else
        painter.drawImage(MapRect(), FItem->Map());
    const QRect date = DateRect();
    painter.fillRect(date, Accent);
    painter.setPen(Qt::white);
    QFont small = font();
    small.setPixelSize(10);
    small.setBold(true);
    QFont big = font();
    big.setPixelSize(24);
    big.setBold(true);
    painter.setFont(small);
    painter.drawText(QRect(date.left(), date.top() + 4, date.width(), 14), Qt::AlignCenter,
                     QFontMetrics(small).elidedText(FItem->DateTexts.Month, Qt::ElideRight, date.width() - 4));
    painter.setFont(big);
    painter.drawText(QRect(date.left(), date.top() + 16, date.width(), 28), Qt::AlignCenter, FItem->DateTexts.Day);
    painter.setFont(small);
    painter.drawText(QRect(date.left(), date.top() + 44, date.width(), 14), Qt::AlignCenter, FItem->DateTexts.Time);

    QFont place = font();
    place.setPixelSize(13);
    place.setBold(true);
    QFont name = font();
    name.setPixelSize(12);
    const int textLeft = date.right() + 8;
    // The text stops 40 pixels from the right when the ticket icon is shown, and 8 otherwise.
    const int textWidth = width() - textLeft - (FItem->TicketShown() ? 40 : 8);
    painter.setPen(QColor(0x21, 0x21, 0x21));
    painter.setFont(place);
    painter.drawText(QRect(textLeft, date.top() + 6, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(place).elidedText(FItem->Location, Qt::ElideRight, textWidth));
    painter.setFont(name);
    painter.setPen(QColor(0x75, 0x75, 0x75));
    // The title word-wraps inside a 34-pixel-high box below the place line.
    painter.drawText(QRect(textLeft, date.top() + 26, textWidth, 34), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     FItem->Title);
    if (FItem->TicketShown()) {
        const QRect ticket = TicketRect();
        painter.setPen(QPen(Accent, 2));
        painter.setBrush(Qt::NoBrush);
        // The ticket is drawn as a rounded frame split by a vertical line.
        painter.drawRoundedRect(ticket.adjusted(2, 6, -2, -6), 3, 3);
        painter.drawLine(ticket.center().x(), ticket.top() + 8, ticket.center().x(), ticket.bottom() - 8);
    }
}

bool TConcertItemWidget::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && FItem) {
        auto *help = static_cast<QHelpEvent *>(event);
        QString tip;
        // The map takes precedence over the ticket; the ticket counts only while shown; the date
        // is checked last.
        if (MapRect().contains(help->pos()))
            tip = QStringLiteral("Открыть карту");
        else if (FItem->TicketShown() && TicketRect().contains(help->pos()))
            tip = QStringLiteral("Билеты");
        else if (DateRect().contains(help->pos()))
            tip = FItem->DateTexts.Hint;
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

void TConcertItemWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (!FItem || event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    // A map with an empty URL opens nothing, because the ticket check that follows cannot match
    // inside the map area.
    if (MapRect().contains(pos) && !FItem->MapURL.isEmpty())
        QDesktopServices::openUrl(QUrl(FItem->MapURL));
    else if (FItem->TicketShown() && TicketRect().contains(pos))
        QDesktopServices::openUrl(QUrl(FItem->TicketURL));
}

// ---- block text

TBlockTextLabel::TBlockTextLabel(QWidget *parent) : QWidget(parent)
{
}

void TBlockTextLabel::SetText(const QString &text, bool retry)
{
    FText = text;
    FRetry = retry;
    // Only a failure text gets the pointing cursor and, on a left release, emits Clicked.
    setCursor(retry ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void TBlockTextLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Failure texts are drawn in red, other texts in grey.
    painter.setPen(FRetry ? QColor(0xb0, 0x00, 0x20) : QColor(0x75, 0x75, 0x75));
    QFont f = font();
    f.setPixelSize(13);
    painter.setFont(f);
    QString shown = FText;
    // Carriage returns are turned into line feeds so the text also breaks at them.
    shown.replace(u'\r', u'\n');
    // Between words where it can; failure texts may quote an address without a blank to break at.
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The text is inset 4 pixels on each side and top-aligned.
    painter.drawText(QRectF(rect().adjusted(4, 4, -4, -4)), shown, option);
}

void TBlockTextLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && FRetry)
        emit Clicked();
}
