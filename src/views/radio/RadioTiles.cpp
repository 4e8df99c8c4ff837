/*
 * Radio tile widgets. A tile shows a station or artist picture, or a shared blank picture when it
 * has none. Over it sit a name label, an optional now-playing label and a status badge. The base
 * class holds the picture, the painting, the menu and the play-on-click, while each subclass
 * re-reads its own item in Update on Changed and on resize. Update sets FPicture and the texts,
 * then Refresh picks the shown pixmap and repaints. Items and the radio are held through QPointer,
 * and every action checks them before use.
 */
#include "views/radio/RadioTiles.h"

#include "radio/Radio.h"
#include "radio/RadioArtistItem.h"
#include "radio/RadioStationItem.h"
#include "views/common/ViewMessage.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

QPixmap RadioBlankPicture()
{
    // The static local is drawn once on first use; every later call returns the same implicitly
    // shared pixmap.
    static const QPixmap picture = [] {
        QPixmap pixmap(96, 72);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink(0x9a, 0x9a, 0x9a);
        p.setPen(QPen(ink, 3));
        p.drawLine(QPointF(30, 22), QPointF(62, 6)); // the aerial
        p.setBrush(Qt::NoBrush);
        // An outlined rounded body, then a filled circle on its left and three round-capped
        // strokes on its right.
        p.drawRoundedRect(QRectF(8, 22, 80, 46), 8, 8);
        p.setBrush(ink);
        p.drawEllipse(QPointF(32, 45), 13, 13);
        p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
        for (int y : {36, 45, 54})
            p.drawLine(QPointF(56, y), QPointF(78, y));
        return pixmap;
    }();
    return picture;
}

// ---- Status panel ----

TRadioStatusBadge::TRadioStatusBadge(QWidget *parent) : QWidget(parent)
{
    setFixedSize(28, 28);
    // The badge lets mouse events through, so a click on it still plays the tile.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Each 80 ms tick advances FPhase and repaints; the timer runs only while the status animates.
    FTimer.setInterval(80);
    connect(&FTimer, &QTimer::timeout, this, [this] {
        ++FPhase;
        update();
    });
    // Hidden at first, matching the initial tsStop status.
    hide();
}

void TRadioStatusBadge::SetStatus(TTrackStatus status)
{
    FStatus = status;
    // Any status other than stop shows the badge; pause shows still bars with the timer stopped.
    setVisible(status != tsStop);
    if (status == tsLoading || status == tsBuffering || status == tsPlay)
        FTimer.start();
    else
        FTimer.stop();
    update();
}

void TRadioStatusBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x27, 0x27, 0x27, 220));
    p.drawRoundedRect(rect(), 6, 6);
    const QColor ink(0xff, 0x7a, 0x1a);
    if (FStatus == tsLoading || FStatus == tsBuffering) {
        p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree: a 270 degree arc whose start moves back 30 degrees
        // per tick, so one full turn takes 12 ticks.
        p.drawArc(rect().adjusted(6, 6, -6, -6), -FPhase * 30 * 16, 270 * 16);
        return;
    }
    p.setBrush(ink);
    for (int bar = 0; bar < 3; ++bar) {
        // Playing bars move; paused ones stand still.
        const int phase = FStatus == tsPlay ? (FPhase + bar * 3) % 8 : 4;
        // Phase 0..7 folds to heights 6, 9, 12, 15, 18, 15, 12, 9, with bars offset by 3 phases. A
        // paused badge uses phase 4, so all three bars stand at 18.
        const int height = 6 + (phase < 4 ? phase : 8 - phase) * 3;
        // Bars are 4 wide at x 6, 12 and 18, all with their bottoms at y 22.
        p.drawRect(QRectF(6 + bar * 6, 22 - height, 4, height));
    }
}

// ---- Tiles ----

TRadioTileWidget::TRadioTileWidget(TRadio *radio, TRadioTile *item, QWidget *parent)
    : QWidget(parent), FRadio(radio), FItem(item)
{
    setCursor(Qt::PointingHandCursor);
    resize(181, 168);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(2);
    // The stretch pushes the labels to the bottom, over the dark band painted there.
    layout->addStretch(1);
    FName = new QLabel(this);
    FName->setObjectName(QStringLiteral("Label1"));
    FName->setStyleSheet(QStringLiteral("color: white; font-weight: bold"));
    FName->setCursor(Qt::PointingHandCursor);
    // The filter lets a click on the name open the menu instead of playing.
    FName->installEventFilter(this);
    layout->addWidget(FName);
    FBadge = new TRadioStatusBadge(this);
}

void TRadioTileWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The badge is kept 6 pixels from the top right corner, and Update re-elides the texts to the
    // new width.
    FBadge->move(width() - FBadge->width() - 6, 6);
    Update();
}

void TRadioTileWidget::Refresh()
{
    // A null picture of the item's own selects the shared blank one.
    FBlank = FPicture.isNull();
    FShown = FBlank ? RadioBlankPicture() : FPicture;
    update();
}

void TRadioTileWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), QColor(0x30, 0x30, 0x30));
    if (FBlank) {
        // Unstretched, in the middle of what the texts leave free.
        p.drawPixmap((width() - FShown.width()) / 2, (height() - 40 - FShown.height()) / 2, FShown);
    } else {
        // A real picture is scaled to fit the whole tile keeping its aspect, and centred.
        const QSize size = FShown.size().scaled(this->size(), Qt::KeepAspectRatio);
        p.drawPixmap(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size), FShown);
    }
    // A dark band keeps the texts readable on any picture.
    QLinearGradient shade(0, height() - 60, 0, height());
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, 200));
    // The band covers the bottom 60 pixels, from fully transparent to alpha 200.
    p.fillRect(QRect(0, height() - 60, width(), 60), shade);
}

bool TRadioTileWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FName && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            ShowMenu(FName->mapToGlobal(QPoint(0, FName->height())));
            // Consuming the release keeps it from also reaching the tile and starting play.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TRadioTileWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // A left release plays the item, but only while both the radio and the item still exist.
    if (event->button() == Qt::LeftButton && FRadio && FItem)
        FRadio->Play(FItem);
}

void TRadioTileWidget::ShowMenu(const QPoint &at)
{
    if (!FRadio || !FItem)
        return;
    // The menu belongs to the tile and deletes itself when closed.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Guarded copies are captured so an action chosen after the radio or the item is gone does
    // nothing.
    QPointer<TRadio> radio = FRadio;
    QPointer<TRadioTile> item = FItem;
    menu->addAction(QStringLiteral("Играть"), this, [radio, item] {
        if (radio && item)
            radio->Play(item);
    });
    // The copy action appears only for a non-empty stream, and it copies the stream text read when
    // the menu opened.
    if (!FItem->RadioStream().isEmpty()) {
        const QString stream = FItem->RadioStream();
        menu->addAction(QStringLiteral("Копировать ссылку на поток"), this,
                        [stream] { QApplication::clipboard()->setText(stream); });
    }
    menu->addAction(QStringLiteral("Удалить"), this, [this, radio, item] {
        if (!radio || !item)
            return;
        // A deletion failure is shown as a view message on the window instead of escaping the
        // slot.
        try {
            radio->Delete(item);
        } catch (const std::exception &e) {
            ShowViewMessage(window(), QString::fromUtf8(e.what()));
        }
    });
    menu->popup(at);
}

TRadioStationTile::TRadioStationTile(TRadio *radio, TRadioStation2Item *item, QWidget *parent)
    : TRadioTileWidget(radio, item, parent)
{
    FNowPlaying = new QLabel(this);
    FNowPlaying->setObjectName(QStringLiteral("Label2"));
    FNowPlaying->setStyleSheet(QStringLiteral("color: #dddddd"));
    // Clicks pass through the now-playing label, so they play the tile.
    FNowPlaying->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout()->addWidget(FNowPlaying);
    connect(item, &TRadioStation2Item::Changed, this, &TRadioStationTile::Update);
    Update();
}

TRadioStation2Item *TRadioStationTile::Station() const
{
    // The result is null once the item is gone, and Update then does nothing.
    return qobject_cast<TRadioStation2Item *>(FItem.data());
}

void TRadioStationTile::Update()
{
    TRadioStation2Item *station = Station();
    if (!station)
        return;
    // Texts are elided to the tile width less the layout's two 8-pixel margins, never below 40;
    // the full text goes into the tooltip.
    FName->setText(FName->fontMetrics().elidedText(station->RadioName(), Qt::ElideRight, qMax(40, width() - 16)));
    FName->setToolTip(station->RadioName());
    FNowPlaying->setText(FNowPlaying->fontMetrics().elidedText(station->NowPlaying(), Qt::ElideRight, qMax(40, width() - 16)));
    FNowPlaying->setToolTip(station->NowPlaying());
    FBadge->SetStatus(station->Status());
    // A null image leaves FPicture null, so Refresh shows the blank picture.
    FPicture = station->Picture().isNull() ? QPixmap() : QPixmap::fromImage(station->Picture());
    Refresh();
}

TRadioArtistTile::TRadioArtistTile(TRadio *radio, TRadioArtistItem *item, QWidget *parent)
    : TRadioTileWidget(radio, item, parent)
{
    connect(item, &TRadioArtistItem::Changed, this, &TRadioArtistTile::Update);
    Update();
}

TRadioArtistItem *TRadioArtistTile::Artist() const
{
    return qobject_cast<TRadioArtistItem *>(FItem.data());
}

void TRadioArtistTile::Update()
{
    TRadioArtistItem *artist = Artist();
    if (!artist)
        return;
    // The same as a station tile but with no now-playing line; the label stays null for artist
    // tiles.
    FName->setText(FName->fontMetrics().elidedText(artist->RadioName(), Qt::ElideRight, qMax(40, width() - 16)));
    FName->setToolTip(artist->RadioName());
    FBadge->SetStatus(artist->Status());
    FPicture = artist->Picture().isNull() ? QPixmap() : QPixmap::fromImage(artist->Picture());
    Refresh();
}
