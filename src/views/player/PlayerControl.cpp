/*
 * Draws the compact player control and wires its buttons and bars to the player. Refresh pulls the
 * player's display state whenever DisplayChanged fires, and updates only the texts, buttons and
 * bars that changed. resizeEvent places every child from TPlayerControlLogic::Layout and keeps
 * FLayout, which Refresh and paintEvent use for the title and time rectangles. The volume bar sets
 * FVolChange while it is held, so Refresh does not overwrite a drag in progress with the player's
 * volume.
 */
#include "views/player/PlayerControl.h"

#include "player/PlayerFrame.h"
#include "views/common/IconButton.h"
#include "views/player/PlayerBar.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

const QColor Background(0x1D, 0x1D, 0x1D);
const QColor TitleColour(0xF0, 0xF0, 0xF0);
const QColor TimeColour(0x9A, 0x9A, 0x9A);

QFont TitleFont(const QFont &base)
{
    QFont font = base;
    font.setPointSizeF(10);
    return font;
}

QFont TimeFont(const QFont &base)
{
    QFont font = base;
    font.setPointSizeF(8);
    return font;
}

} // namespace

TPlayerControl::TPlayerControl(TPlayerFrame *player, QWidget *parent) : QWidget(parent), FPlayer(player)
{
    setObjectName(QStringLiteral("PlayerControl"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedHeight(TPlayerControlLogic::Height);
    // With the logic's constants the minimum width is 160 + 370 + 132 = 662 pixels.
    setMinimumWidth(TPlayerControlLogic::ButtonsWidth + TPlayerControlLogic::MiddleMin + TPlayerControlLogic::VolumeWidth);
    const int icon = TPlayerControlLogic::IconSide;
    FPrev = new TIconButton(QStringLiteral("prev"), QStringLiteral("Предыдущий трек"), icon, this);
    FPlay = new TIconButton(QStringLiteral("play"), QStringLiteral("Воспроизвести"), icon, this);
    FPause = new TIconButton(QStringLiteral("pause"), QStringLiteral("Пауза"), icon, this);
    // Play and pause share one spot; Refresh shows whichever one the player's display asks for.
    FPause->hide();
    FNext = new TIconButton(QStringLiteral("next"), QStringLiteral("Следующий трек"), icon, this);
    FShuffle = new TIconButton(QStringLiteral("shuffle_off"), QStringLiteral("Случайный трек"), icon, this);
    // The queue button uses a 20-pixel icon, not the shared icon side.
    FPlaylistOpen = new TIconButton(QStringLiteral("playlist_open"), QStringLiteral("Плейлист"), 20, this);
    FVolMute = new TIconButton(QStringLiteral("vol3"), QStringLiteral("Звук"), icon, this);
    FNavigate = new TPlayerBar(TPlayerBar::bsControl, this);
    FVol = new TPlayerBar(TPlayerBar::bsControl, this);

    connect(FPrev, &TIconButton::clicked, player, &TPlayerFrame::Previous);
    connect(FPlay, &TIconButton::clicked, player, &TPlayerFrame::Play);
    connect(FPause, &TIconButton::clicked, player, &TPlayerFrame::Pause);
    connect(FNext, &TIconButton::clicked, player, &TPlayerFrame::Next);
    connect(FShuffle, &TIconButton::clicked, this, [this] {
        if (FPlayer)
            FPlayer->SetShuffle(!FPlayer->Shuffle());
    });
    connect(FPlaylistOpen, &TIconButton::clicked, this, &TPlayerControl::PlaylistOpenClicked);
    // Mute changes the player's volume, so the bar and its icon are redrawn from the player's
    // value afterwards.
    connect(FVolMute, &TIconButton::clicked, this, [this] {
        if (!FPlayer)
            return;
        FPlayer->Mute();
        VolumeDraw(FPlayer->Volume());
    });
    // The progress bar seeks only on a press; it has no drag or release handlers.
    FNavigate->OnPress = [this](int x) {
        if (FPlayer)
            FPlayer->SetTrackPosition(TPlayerControlLogic::SeekSeconds(x, FNavigate->width(), FPlayer->TrackLength()));
    };
    // While FVolChange is true, Refresh leaves the volume bar to the drag.
    FVol->OnPress = [this](int x) {
        FVolChange = true;
        SetVolumeFromBar(x);
    };
    FVol->OnDrag = [this](int x) { SetVolumeFromBar(x); };
    FVol->OnRelease = [this](int x) {
        SetVolumeFromBar(x);
        FVolChange = false;
    };

    // The bar starts full until Refresh reads the player's real volume.
    VolumeDraw(100);
    connect(player, &TPlayerFrame::DisplayChanged, this, &TPlayerControl::Refresh);
    Refresh();
}

void TPlayerControl::SetVolumeFromBar(int x)
{
    // The bar width maps x to 0..100, and the bar is redrawn before the player is told.
    const int volume = TPlayerControlLogic::VolumeAt(x, FVol->width());
    VolumeDraw(volume);
    if (FPlayer)
        FPlayer->SetVolume(volume);
}

void TPlayerControl::TrackPositionDraw(int value)
{
    FTrackPosition = qBound(0, value, 100);
    FNavigate->SetPercent(FTrackPosition);
}

void TPlayerControl::VolumeDraw(int value)
{
    const int volume = qBound(0, value, 100);
    FVol->SetPercent(volume);
    FVolMute->SetIconName(TPlayerControlLogic::VolumeIcon(volume));
}

void TPlayerControl::SetPlaylistOpen(bool open)
{
    FPlaylistOpen->SetIconName(open ? QStringLiteral("playlist_close") : QStringLiteral("playlist_open"));
}

// Only the given rectangle is repainted, and only when the text differs, so a position tick with
// the same time repaints nothing.
void TPlayerControl::SetText(QString &field, const QString &value, const QRect &where)
{
    if (field == value)
        return;
    field = value;
    update(where);
}

void TPlayerControl::Refresh()
{
    if (!FPlayer)
        return;
    const TPlayerDisplay &display = FPlayer->Display();
    // Eliding is redone only when the title changes; resizeEvent redoes it for a new width.
    if (FTitle != display.ControlTitle) {
        FTitle = display.ControlTitle;
        FElidedTitle = QFontMetrics(TitleFont(font())).elidedText(FTitle, Qt::ElideRight, FLayout.Title.width());
        update(FLayout.Title);
    }
    SetText(FTimePassed, display.ControlTimePassed, FLayout.TimePassed);
    SetText(FTimeRemain, display.ControlTimeRemain, FLayout.TimeRemain);
    TrackPositionDraw(display.Progress);
    // isHidden equal to the wanted visibility means the button is in the wrong state, so
    // setVisible runs only then.
    if (FPlay->isHidden() == display.PlayVisible)
        FPlay->setVisible(display.PlayVisible);
    if (FPause->isHidden() == display.PauseVisible)
        FPause->setVisible(display.PauseVisible);
    FShuffle->SetIconName(FPlayer->Shuffle() ? QStringLiteral("shuffle_on") : QStringLiteral("shuffle_off"));
    if (!FVolChange)
        VolumeDraw(FPlayer->Volume());
}

void TPlayerControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Pause takes Play's rectangle because only one of the two shows at a time.
    FLayout = TPlayerControlLogic::Layout(width());
    FPrev->setGeometry(FLayout.Prev);
    FPlay->setGeometry(FLayout.Play);
    FPause->setGeometry(FLayout.Play);
    FNext->setGeometry(FLayout.Next);
    FShuffle->setGeometry(FLayout.Shuffle);
    FPlaylistOpen->setGeometry(FLayout.PlaylistOpen);
    FVolMute->setGeometry(FLayout.VolMute);
    FNavigate->setGeometry(FLayout.Navigate);
    FVol->setGeometry(FLayout.Vol);
    FElidedTitle = QFontMetrics(TitleFont(font())).elidedText(FTitle, Qt::ElideRight, FLayout.Title.width());
}

void TPlayerControl::paintEvent(QPaintEvent *event)
{
    // A position tick dirties the two times only: the title between them is left alone.
    const QRegion &dirty = event->region();
    QPainter painter(this);
    // Only the dirty rectangles are cleared, so text outside them stays as it was.
    for (const QRect &part : dirty)
        painter.fillRect(part, Background);
    // The title is redrawn only when the dirty region reaches it.
    if (dirty.intersects(FLayout.Title)) {
        painter.setFont(TitleFont(font()));
        painter.setPen(TitleColour);
        painter.drawText(FLayout.Title, Qt::AlignCenter, FElidedTitle);
    }
    painter.setFont(TimeFont(font()));
    painter.setPen(TimeColour);
    if (dirty.intersects(FLayout.TimePassed))
        painter.drawText(FLayout.TimePassed, Qt::AlignVCenter | Qt::AlignLeft, FTimePassed);
    if (dirty.intersects(FLayout.TimeRemain))
        painter.drawText(FLayout.TimeRemain, Qt::AlignVCenter | Qt::AlignRight, FTimeRemain);
}
