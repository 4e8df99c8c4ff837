/*
 * Builds the player's drop-down panel in its constructor and places every child by hand in
 * Arrange, which runs on each resize. RefreshDisplay pulls the player's Display() on each
 * DisplayChanged and sets the labels, strip, icons and the choice between cover and video picture.
 * The list below is filled either from the player's queue or from one playlist, as FShownPlaylist
 * says, and a QueuedConnection call re-shows the playlist after a row's own delete. The video
 * widget and the queue box can be lent out and taken back, and the FVideoReleased and
 * FQueueReleased flags keep Arrange and RefreshDisplay off them meanwhile.
 */
#include "views/player/PlayerPanel.h"

#include "playback/FFPlay.h"
#include "player/PlayerFrame.h"
#include "player/TrackItem.h"
#include "support/FileNames.h"
#include "support/Log.h"
#include "views/player/CoverView.h"
#include "views/common/IconButton.h"
#include "views/player/PlayerBar.h"
#include "views/player/PlayerControlLogic.h"
#include "views/player/PlayerPanelLogic.h"
#include "views/player/ThinScrollBar.h"
#include "views/player/TrackRow.h"
#include "views/common/ViewMessage.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

bool NonInteractive()
{
    return ViewsNonInteractive();
}

// Sets the palette's background and a fixed light text colour; autoFillBackground is needed or the
// Window colour is never painted on a plain child widget.
void Paint(QWidget *widget, const QColor &colour)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::WindowText, QColor(0xE6, 0xE6, 0xE6));
    widget->setPalette(palette);
}

} // namespace

// Widgets are made first and wired after, then the initial size triggers Arrange through
// resizeEvent, and the queue and display are filled at once from the player's current state
// instead of waiting for its first signal.
TPlayerPanel::TPlayerPanel(TPlayerFrame *player, QWidget *parent) : QWidget(parent), FPlayer(player)
{
    setObjectName(QStringLiteral("PlayerPanel"));
    setFocusPolicy(Qt::StrongFocus);
    Paint(this, QColor(0x20, 0x20, 0x20));

    FMenuBar = new QWidget(this);
    Paint(FMenuBar, QColor(0x1D, 0x1D, 0x1D));
    const int icon = 24;
    FPlaylistsButton = new TIconButton(QStringLiteral("playlists"), QStringLiteral("Плейлисты"), icon, FMenuBar);
    // The menu is parented to its button and emptied and refilled on every aboutToShow, so it
    // always reflects the stored playlists and the track current at that moment.
    FPlaylistsMenu = new QMenu(FPlaylistsButton);
    connect(FPlaylistsMenu, &QMenu::aboutToShow, this, &TPlayerPanel::RebuildPlaylistsMenu);
    connect(FPlaylistsButton, &TIconButton::clicked, this, [this] {
        // Opens the menu under the button by mapping the button's bottom-left corner to screen
        // coordinates.
        FPlaylistsMenu->popup(FPlaylistsButton->mapToGlobal(QPoint(0, FPlaylistsButton->height())));
    });
    FFavourite = new TIconButton(QStringLiteral("favourite_off"), QStringLiteral("Добавить в плейлист избранных"), icon, FMenuBar);
    FArtist = new TIconButton(QStringLiteral("artist_disable"), QStringLiteral("Перейти к артисту"), icon, FMenuBar);
    FArtist->setObjectName(QStringLiteral("ArtistButton"));
    FVideo = new TIconButton(QStringLiteral("video_off"), QStringLiteral("Показать/скрыть видео"), icon, FMenuBar);
    FShare = new TIconButton(QStringLiteral("share"), QStringLiteral("Поделиться"), icon, FMenuBar);
    connect(FFavourite, &TIconButton::clicked, player, &TPlayerFrame::ToggleFavourite);
    // Without a current track the click does nothing, so the video toggle cannot change while the
    // player is idle.
    connect(FVideo, &TIconButton::clicked, this, [this] {
        if (FPlayer && FPlayer->CurrentTrack())
            FPlayer->SetShowVideo(!FPlayer->ShowVideo());
    });
    connect(FArtist, &TIconButton::clicked, this, [this] {
        const TTrackItem *entry = FPlayer ? FPlayer->CurrentTrack() : nullptr;
        // A click is ignored while RefreshDisplay has set "artist_on", that is while the front
        // view already shows this artist; the name sent falls back to Artist1 when OrigArtist is
        // empty.
        if (entry && FArtist->IconName() != QLatin1String("artist_on"))
            emit GoToArtist(entry->ArtistMBID, entry->ArtistID, entry->OrigArtist().isEmpty() ? entry->Artist1() : entry->OrigArtist());
    });
    connect(FShare, &TIconButton::clicked, this, &TPlayerPanel::ShowShareMenu);

    FArea = new QWidget(this);
    Paint(FArea, Qt::black);
    FCover = new TCoverView(FArea);
    FLoading = new QLabel(QStringLiteral("Загрузка..."), FArea);
    FLoading->setAlignment(Qt::AlignCenter);
    FLoading->setStyleSheet(QStringLiteral("color: #9a9a9a"));
    // The picture widget comes from the player and is moved into the area; it starts hidden and
    // without focus so keys stay with the panel, and RefreshDisplay decides when it shows.
    FVideoPanel = player->FFPlay();
    if (FVideoPanel) {
        FVideoPanel->setParent(FArea);
        FVideoPanel->setFocusPolicy(Qt::NoFocus);
        FVideoPanel->hide();
    }
    // The bar lies over the bottom of the area; WA_StyledBackground lets the semi-transparent
    // stylesheet background paint on a plain QWidget.
    FAreaBar = new QWidget(FArea);
    FAreaBar->setAttribute(Qt::WA_StyledBackground);
    FAreaBar->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 130); color: #e6e6e6"));
    FPlayingNow = new QLabel(FAreaBar);
    FPlayingNow->setObjectName(QStringLiteral("PlayingNow1"));
    FPlayingNow->setStyleSheet(QStringLiteral("background: transparent"));
    FTimeRemain = new QLabel(FAreaBar);
    FTimeRemain->setObjectName(QStringLiteral("TimeRemain"));
    FTimeRemain->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FTimeRemain->setStyleSheet(QStringLiteral("background: transparent; color: #9a9a9a"));
    // Hidden until the display reports HDVisible.
    FHD = new TIconButton(QStringLiteral("hd_off"), QStringLiteral("HD"), 20, FAreaBar);
    FHD->hide();
    FFullScreen = new TIconButton(QStringLiteral("fullscreen"), QStringLiteral("Во весь экран"), 18, FAreaBar);
    connect(FHD, &TIconButton::clicked, this, [this] {
        if (FPlayer)
            FPlayer->SetHDToggle(!FPlayer->HDToggle());
    });
    connect(FFullScreen, &TIconButton::clicked, this, &TPlayerPanel::FullScreenClicked);

    FNavigate = new TPlayerBar(TPlayerBar::bsPanel, this);
    // Maps the pressed x over the strip's width to seconds of the stream's duration; with no
    // stream object the press is dropped.
    FNavigate->OnPress = [this](int x) {
        if (FPlayer && FPlayer->FFPlay())
            FPlayer->SetTrackPosition(TPlayerControlLogic::SeekSeconds(x, FNavigate->width(), FPlayer->FFPlay()->StreamDuration()));
    };

    // Takes the place of the picture area and progress strip while a playlist is shown.
    FPlaylistBar = new QWidget(this);
    auto *playlistLayout = new QHBoxLayout(FPlaylistBar);
    playlistLayout->setContentsMargins(8, 4, 8, 4);
    FPlaylistName = new QLineEdit(FPlaylistBar);
    FPlaylistDelete = new QPushButton(QStringLiteral("Удалить"), FPlaylistBar);
    auto *back = new QPushButton(QStringLiteral("Плеер"), FPlaylistBar);
    playlistLayout->addWidget(FPlaylistName, 1);
    playlistLayout->addWidget(FPlaylistDelete);
    playlistLayout->addWidget(back);
    FPlaylistBar->hide();
    connect(back, &QPushButton::clicked, this, [this] { ShowPlaylist(0); });
    connect(FPlaylistDelete, &QPushButton::clicked, this, &TPlayerPanel::DeletePlaylist);
    // Renames only while a playlist is shown; a failure is logged and the field keeps the typed
    // text.
    connect(FPlaylistName, &QLineEdit::editingFinished, this, [this] {
        if (!FPlayer || FShownPlaylist == 0)
            return;
        try {
            FPlayer->Playlists().Rename(FShownPlaylist, FPlaylistName->text());
        } catch (const std::exception &e) {
            WriteLog(QStringLiteral("Playlist rename error: ") + QString::fromUtf8(e.what()));
        }
    });

    FQueueBox = new QWidget(this);
    FQueueBox->setObjectName(QStringLiteral("Queue"));
    Paint(FQueueBox, QColor(0x20, 0x20, 0x20));
    // The filter on the box places the scroll area and thin bar on resize; the one on the viewport
    // takes the wheel.
    FQueueBox->installEventFilter(this);
    FQueueArea = new QScrollArea(FQueueBox);
    FQueueArea->setFrameShape(QFrame::NoFrame);
    FQueueArea->setWidgetResizable(true);
    // The thin bar of its own stands for both of the list's bars.
    FQueueArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FQueueArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FQueueArea->viewport()->installEventFilter(this);
    Paint(FQueueArea->viewport(), QColor(0x20, 0x20, 0x20));
    FQueue = new QWidget(FQueueArea);
    Paint(FQueue, QColor(0x20, 0x20, 0x20));
    FQueueLayout = new QVBoxLayout(FQueue);
    FQueueLayout->setContentsMargins(TPlayerPanelLogic::RowMargin, 0, TPlayerPanelLogic::RowMargin, 0);
    FQueueLayout->setSpacing(0);
    // Rows are inserted at index i before this stretch, so they stack from the top and the stretch
    // takes any spare height.
    FQueueLayout->addStretch(1);
    FQueueArea->setWidget(FQueue);
    // The thin bar drives the scroll area's hidden vertical bar, so both show the same position.
    FThinBar = new TThinScrollBar(FQueueArea->verticalScrollBar(), FQueueBox);

    connect(player, &TPlayerFrame::DisplayChanged, this, &TPlayerPanel::RefreshDisplay);
    // While a playlist is shown the queue is not redrawn; going back with ShowPlaylist(0) rebuilds
    // it anyway.
    connect(player, &TPlayerFrame::QueueChanged, this, [this] {
        if (FShownPlaylist == 0)
            RebuildQueue();
    });
    connect(player, &TPlayerFrame::ShowQueue, this, [this] { ShowPlaylist(0); });
    connect(player, &TPlayerFrame::TrackRetryShow, this, &TPlayerPanel::ShowTrackRetry);
    connect(player, &TPlayerFrame::TrackRetryClosed, this, [this] {
        if (FRetryBox)
            FRetryBox->close();
    });
    connect(player, &TPlayerFrame::MessageShown, this, [this](const QString &text) { ShowViewMessage(this, text); });
    resize(400, 700);
    RebuildQueue();
    RefreshDisplay();
}

TPlayerPanel::~TPlayerPanel()
{
    // The stream panel belongs to the player, which outlives this view or frees it itself.
    if (FVideoPanel && FVideoPanel->parentWidget() == FArea)
        FVideoPanel->setParent(nullptr);
}

// The order here is the left-to-right order Arrange gives the icons.
QList<TIconButton *> TPlayerPanel::MenuIcons() const
{
    return {FPlaylistsButton, FFavourite, FArtist, FVideo, FShare};
}

// Rows waiting for deleteLater were already unparented in FillRows, so only the live rows are
// counted.
int TPlayerPanel::RowCount() const
{
    return int(FQueue->findChildren<TTrackRow *>(QString(), Qt::FindDirectChildrenOnly).size());
}

QString TPlayerPanel::PlayingNowText() const
{
    return FPlayingNowText;
}

QString TPlayerPanel::TimeRemainText() const
{
    return FTimeRemain->text();
}

void TPlayerPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Arrange();
}

// For w = 400 the area bar gives the now-playing label 400-8-100-56-8 = 228 px, puts the time
// label at x = 240, HD at 344 and full screen at 372.
void TPlayerPanel::Arrange()
{
    const int w = width();
    FMenuBar->setGeometry(0, 0, w, MenuBarHeight);
    const QList<TIconButton *> icons = MenuIcons();
    const QList<int> lefts = TPlayerPanelLogic::MenuIconLefts(w, int(icons.size()));
    for (int i = 0; i < icons.size(); ++i)
        icons[i]->setGeometry(lefts[i], (MenuBarHeight - TPlayerPanelLogic::MenuIconWidth) / 2,
                              TPlayerPanelLogic::MenuIconWidth, TPlayerPanelLogic::MenuIconWidth);

    const int picture = TPlayerPanelLogic::PictureHeight(w);
    const int area = picture + AreaBarHeight;
    int y = MenuBarHeight;
    if (FShownPlaylist == 0) {
        FArea->setGeometry(0, y, w, area);
        FCover->setGeometry(0, 0, w, area);
        FLoading->setGeometry(0, 0, w, picture);
        // A lent video widget lives in another window, so its geometry is left alone.
        if (FVideoPanel && !FVideoReleased)
            FVideoPanel->setGeometry(0, 0, w, picture);
        FAreaBar->setGeometry(0, picture, w, AreaBarHeight);
        const int buttons = 2 * 24 + 8;
        const int time = 100;
        FPlayingNow->setFixedSize(qMax(0, w - 8 - time - buttons - 8), AreaBarHeight);
        // Re-elided from the full text because the label's width may have just changed.
        FPlayingNow->setText(FPlayingNow->fontMetrics().elidedText(FPlayingNowText, Qt::ElideRight, FPlayingNow->width()));
        FPlayingNow->move(8, 0);
        FTimeRemain->setFixedSize(time, AreaBarHeight);
        FTimeRemain->move(w - buttons - time - 4, 0);
        FHD->setGeometry(w - buttons, 2, 22, 22);
        FFullScreen->setGeometry(w - 28, 2, 22, 22);
        y += area;
        FNavigate->setGeometry(0, y, w, FNavigate->height());
        y += FNavigate->height();
    } else {
        FPlaylistBar->setGeometry(0, y, w, 36);
        y += 36;
    }
    // The lent queue box is not moved; the height is clamped at 0 when the panel is shorter than
    // the parts above.
    if (!FQueueReleased)
        FQueueBox->setGeometry(0, y, w, qMax(0, height() - y));
}

bool TPlayerPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The filter is installed on the queue box before the scroll area and thin bar exist, so early
    // events are passed on.
    if (!FQueueArea || !FThinBar)
        return QWidget::eventFilter(watched, event);
    if (watched == FQueueBox && event->type() == QEvent::Resize) {
        FQueueArea->setGeometry(0, 0, FQueueBox->width(), FQueueBox->height());
        FThinBar->setGeometry(FQueueBox->width() - TPlayerPanelLogic::ScrollBarWidth, 0, TPlayerPanelLogic::ScrollBarWidth,
                              FQueueBox->height());
        // The scroll area covers the same rectangle, so the bar is raised to stay on top.
        FThinBar->raise();
    } else if (watched == FQueueArea->viewport() && event->type() == QEvent::Wheel) {
        // A notch moves the queue by one row and lands on a row's edge.
        FWheelRest += static_cast<QWheelEvent *>(event)->angleDelta().y();
        const int notches = FWheelRest / 120;
        FWheelRest %= 120;
        if (notches != 0) {
            QScrollBar *bar = FQueueArea->verticalScrollBar();
            bar->setValue(TPlayerPanelLogic::WheelTarget(bar->value(), -notches, bar->maximum()));
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TPlayerPanel::RefreshDisplay()
{
    if (!FPlayer)
        return;
    const TPlayerDisplay &display = FPlayer->Display();
    // The label is touched only when the text changes, so a plain time tick leaves it alone.
    if (display.PlayingNow != FPlayingNowText) {
        FPlayingNowText = display.PlayingNow;
        FPlayingNow->setText(FPlayingNow->fontMetrics().elidedText(FPlayingNowText, Qt::ElideRight, FPlayingNow->width()));
    }
    FTimeRemain->setText(display.TimeRemain);
    FNavigate->SetPercent(display.Progress);
    // No video widget means the cover always shows.
    const bool picture = display.PictureShown && FVideoPanel;
    // FPictureApplied false forces the visibilities to be set even when the choice is unchanged,
    // as after ReclaimVideo.
    if (picture != FPictureShown || !FPictureApplied) {
        FPictureShown = picture;
        FPictureApplied = true;
        FCover->setVisible(!picture);
        // "Загрузка..." lies behind the picture until its first frame covers it.
        FLoading->setVisible(picture);
        // A lent video widget's visibility belongs to the full-screen window.
        if (FVideoPanel && !FVideoReleased)
            FVideoPanel->setVisible(picture);
    }
    FCover->SetCover(display.Cover, display.CoverPicture);
    FHD->setVisible(display.HDVisible);
    FHD->SetIconName(FPlayer->HDToggle() ? QStringLiteral("hd_on") : QStringLiteral("hd_off"));
    FVideo->SetIconName(FPlayer->ShowVideo() ? QStringLiteral("video_on") : QStringLiteral("video_off"));
    FFavourite->SetIconName(display.FavouriteOn ? QStringLiteral("favourite_on") : QStringLiteral("favourite_off"));
    const TTrackItem *entry = FPlayer->CurrentTrack();
    QString artist = QStringLiteral("artist_disable");
    // Disabled or with no current track: "artist_disable"; otherwise "artist_on" only when
    // ArtistShown is set and returns true, else "artist_off".
    if (display.ArtistEnabled && entry)
        artist = ArtistShown && ArtistShown(entry->ArtistID, entry->ArtistMBID) ? QStringLiteral("artist_on") : QStringLiteral("artist_off");
    FArtist->SetIconName(artist);
    // Enabled state is changed only when it differs from the display.
    if (FArtist->isEnabled() != display.ArtistEnabled)
        FArtist->setEnabled(display.ArtistEnabled);
}

void TPlayerPanel::FrontViewChanged()
{
    RefreshDisplay();
}

void TPlayerPanel::ScrollToCurrent()
{
    // Works only on the queue; a shown playlist is left where it is.
    if (!FPlayer || FShownPlaylist != 0)
        return;
    const TTrackItem *entry = FPlayer->CurrentTrack();
    for (TTrackRow *row : FQueue->findChildren<TTrackRow *>(QString(), Qt::FindDirectChildrenOnly))
        if (row->Item() == entry && entry) {
            // The layout is activated first so a newly inserted row has real geometry before the
            // area scrolls to it.
            FQueue->layout()->activate();
            FQueueArea->ensureWidgetVisible(row, 0, 0);
            return;
        }
}

// Only sets the flag and hands the widget over; the caller reparents it.
QWidget *TPlayerPanel::ReleaseVideo()
{
    FVideoReleased = true;
    return FVideoPanel;
}

void TPlayerPanel::ReclaimVideo()
{
    FVideoReleased = false;
    if (FVideoPanel) {
        // Reparenting raises the widget over its siblings, so it is put back under the area bar.
        FVideoPanel->setParent(FArea);
        FVideoPanel->stackUnder(FAreaBar);
    }
    FPictureApplied = false; // shown anew as the display says
    // Arrange gives the widget its size again before RefreshDisplay decides its visibility.
    Arrange();
    RefreshDisplay();
}

QWidget *TPlayerPanel::ReleaseQueue()
{
    // As with the video, the caller takes the box; Arrange stops placing it.
    FQueueReleased = true;
    return FQueueBox;
}

void TPlayerPanel::ReclaimQueue()
{
    FQueueReleased = false;
    // setParent hides a widget, so it is shown again before Arrange places it.
    FQueueBox->setParent(this);
    FQueueBox->show();
    Arrange();
}

void TPlayerPanel::FillRows(const QList<TTrackItem *> &items)
{
    // A row may be inside its own click handler: it goes once that has returned.
    for (TTrackRow *row : FQueue->findChildren<TTrackRow *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Hidden and unparented right away, the old rows leave the layout and RowCount at once
        // although their deletion waits.
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }
    for (int i = 0; i < items.size(); ++i)
        FQueueLayout->insertWidget(i, new TTrackRow(items[i], true, FQueue));
}

void TPlayerPanel::RebuildQueue()
{
    if (!FPlayer)
        return;
    // Copies the queue in play order, index 0 to Count()-1.
    QList<TTrackItem *> items;
    for (int i = 0; i < FPlayer->Count(); ++i)
        items << FPlayer->Track(i);
    FillRows(items);
}

void TPlayerPanel::ShowPlaylist(int playlistID)
{
    // The rows may be in use by the click that led here.
    if (FPlaylistRows)
        FPlaylistRows->deleteLater();
    // Cleared before anything else so a failed Rows call leaves no stale owner behind.
    FPlaylistRows = nullptr;
    FShownPlaylist = playlistID;
    // The picture area and strip show only for the queue, the name bar only for a playlist;
    // Arrange then lays out whichever is visible.
    FArea->setVisible(playlistID == 0);
    FNavigate->setVisible(playlistID == 0);
    FPlaylistBar->setVisible(playlistID != 0);
    Arrange();
    if (playlistID == 0 || !FPlayer) {
        RebuildQueue();
        return;
    }
    const TPlaylistLine *line = FPlayer->Playlists().Find(playlistID);
    // Favourites shows the fixed name and cannot be renamed; an unknown id gives an empty,
    // editable field.
    FPlaylistName->setText(line && line->Favourites ? QString::fromUtf8(TPlaylists::FavouritesName) : line ? line->Name : QString());
    FPlaylistName->setReadOnly(line && line->Favourites);
    // A fresh owner is parented to the panel; the items Rows makes hang from it and go with it on
    // the next ShowPlaylist.
    FPlaylistRows = new QObject(this);
    QList<TTrackItem *> rows;
    try {
        // On a failure rows stays empty, so an empty playlist is shown and the error is only
        // logged.
        rows = FPlayer->Playlists().Rows(playlistID, FPlayer, FPlaylistRows);
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("Playlist error: ") + QString::fromUtf8(e.what()));
    }
    for (TTrackItem *row : rows) {
        // Each row gets the whole list and its own index in it, so play continues through the
        // playlist.
        row->OnPlay = [this, rows](TTrackItem *clicked) {
            if (FPlayer)
                FPlayer->SendPlaylistRows(rows, int(rows.indexOf(clicked)));
        };
        row->OnDelete = [this, playlistID](TTrackItem *deleted) {
            if (!FPlayer)
                return;
            FPlayer->Playlists().DeleteRow(deleted->Tag);
            // Re-shown through the event loop because ShowPlaylist frees the rows, including the
            // one whose handler is still running.
            QMetaObject::invokeMethod(this, [this, playlistID] { ShowPlaylist(playlistID); }, Qt::QueuedConnection);
        };
    }
    FillRows(rows);
}
void TPlayerPanel::RebuildPlaylistsMenu()
{
    FPlaylistsMenu->clear();
    if (!FPlayer)
        return;
    try {
        // Reloads the stored list first; on a failure it is logged and the menu is built from
        // whatever Lines() still holds.
        FPlayer->Playlists().Load();
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("Playlists error: ") + QString::fromUtf8(e.what()));
    }
    TTrackItem *entry = FPlayer->CurrentTrack();
    for (const TPlaylistLine &line : FPlayer->Playlists().Lines()) {
        QMenu *sub = FPlaylistsMenu->addMenu(line.Name);
        QAction *show = sub->addAction(QStringLiteral("Показать"));
        connect(show, &QAction::triggered, this, [this, id = line.Id] { ShowPlaylist(id); });
        // The membership item is offered only while a track is current, checked from that track's
        // own playlist set.
        if (entry) {
            QAction *member = sub->addAction(QStringLiteral("В плейлисте"));
            member->setCheckable(true);
            member->setChecked(entry->InPlaylist(line.Id));
            connect(member, &QAction::toggled, this, [this, id = line.Id](bool on) {
                // The track is read again at toggle time, since the one current when the menu
                // opened may have changed.
                TTrackItem *current = FPlayer ? FPlayer->CurrentTrack() : nullptr;
                if (!current)
                    return;
                if (on)
                    current->AddInPlaylist(id);
                else
                    current->DelInPlaylist(id);
                // Refreshes the player's menu buttons, and re-shows the playlist when it is the
                // one on screen so the row appears or goes.
                FPlayer->RefreshMenuButtons();
                if (FShownPlaylist == id)
                    ShowPlaylist(id);
            });
        }
    }
    FPlaylistsMenu->addSeparator();
    FPlaylistsMenu->addAction(QStringLiteral("Создать новый плейлист"), this, [this] {
        bool ok = false;
        const QString name = QInputDialog::getText(this, QStringLiteral("Создать плейлист"), QStringLiteral("Имя плейлиста"),
                                                   QLineEdit::Normal, QString::fromUtf8(TPlaylists::DefaultNewName), &ok);
        // A cancelled dialog leaves ok false and nothing is created.
        if (ok && FPlayer)
            FPlayer->Playlists().Create(name);
    });
}

void TPlayerPanel::DeletePlaylist()
{
    if (!FPlayer || FShownPlaylist == 0)
        return;
    const TPlaylistLine *line = FPlayer->Playlists().Find(FShownPlaylist);
    if (!line)
        return;
    // Offers clear, remove or cancel in a modal box; removal is disabled for the favourites list.
    QMessageBox box(QMessageBox::NoIcon, line->Favourites ? QString::fromUtf8(TPlaylists::FavouritesName) : line->Name,
                    QStringLiteral("Выберите действие над плейлистом"), QMessageBox::Cancel, this);
    QPushButton *clear = box.addButton(QStringLiteral("Очистить"), QMessageBox::ActionRole);
    QPushButton *remove = box.addButton(QStringLiteral("Удалить"), QMessageBox::DestructiveRole);
    remove->setEnabled(!line->Favourites);
    box.exec();
    // The id is read after the modal box returns, and both actions return the panel to the queue.
    const int id = FShownPlaylist;
    if (box.clickedButton() == clear) {
        FPlayer->Playlists().Clear(id);
        ShowPlaylist(0);
        // After clearing, the player's menu buttons are refreshed too.
        FPlayer->RefreshMenuButtons();
    } else if (box.clickedButton() == remove) {
        FPlayer->Playlists().Delete(id);
        ShowPlaylist(0);
    }
}

void TPlayerPanel::ShowTrackRetry(const QString &text)
{
    // In non-interactive runs no dialog is shown and the player gets no answer from here.
    if (NonInteractive() || !FPlayer)
        return;
    // One box is kept and reused; WA_DeleteOnClose frees it on close and the QPointer then reads
    // null, so the next failure makes a new one. Closing it without a button reports stop.
    if (!FRetryBox) {
        FRetryBox = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tunelark error message"), QString(), QMessageBox::NoButton, this);
        FRetryBox->setAttribute(Qt::WA_DeleteOnClose);
        FRetryBox->setWindowModality(Qt::NonModal);
        connect(FRetryBox, &QMessageBox::rejected, FPlayer, [this] { FPlayer->TrackRetryButton(trrStop); });
    }
    // The buttons of an earlier failure are removed and deleted so each call builds a fresh set.
    for (QAbstractButton *button : FRetryBox->buttons()) {
        FRetryBox->removeButton(button);
        delete button;
    }
    FRetryBox->setText(QStringLiteral("Ошибка воспроизведения источника"));
    FRetryBox->setInformativeText(text);
    QPushButton *stop = FRetryBox->addButton(QStringLiteral("Остановить"), QMessageBox::RejectRole);
    QPushButton *next = FRetryBox->addButton(QStringLiteral("Следующий трек"), QMessageBox::ActionRole);
    QPushButton *retry = FRetryBox->addButton(QStringLiteral("Повтор"), QMessageBox::AcceptRole);
    // The next-track button follows the player's TrackRetryNextEnabled.
    next->setEnabled(FPlayer->TrackRetryNextEnabled());
    FRetryBox->setDefaultButton(retry);
    // The player is told before the box closes, so that a close by the player does not press again.
    connect(stop, &QPushButton::pressed, FPlayer, [this] { FPlayer->TrackRetryButton(trrStop); });
    connect(next, &QPushButton::pressed, FPlayer, [this] { FPlayer->TrackRetryButton(trrNext); });
    connect(retry, &QPushButton::pressed, FPlayer, [this] { FPlayer->TrackRetryButton(trrRetry); });
    FRetryBox->show();
}

void TPlayerPanel::ShowShareMenu()
{
    const TSourceItem *source = FPlayer ? FPlayer->CurrentSource() : nullptr;
    if (!source)
        return;
    // The menu's texts and enabled states come from the current source; each action carries its
    // tag as data.
    const TShareMenuState state = ShareMenuState(*source);
    QMenu menu(this);
    const QList<std::tuple<QString, int, bool>> items = {{state.OpenText, saOpen, state.OpenEnabled},
                                                         {QStringLiteral("Facebook"), saFacebook, state.FacebookEnabled},
                                                         {QStringLiteral("Twitter"), saTwitter, true},
                                                         {QStringLiteral("E-Mail"), saMail, true},
                                                         {QStringLiteral("Копировать"), saCopy, true}};
    for (const auto &[text, tag, enabled] : items) {
        QAction *action = menu.addAction(text);
        action->setData(tag);
        action->setEnabled(enabled);
    }
    // The menu opens under the share button and blocks; null means it was dismissed.
    QAction *chosen = menu.exec(FShare->mapToGlobal(QPoint(0, FShare->height())));
    if (!chosen || !FPlayer)
        return;
    try {
        // The player turns the tag into a request; OpenFolder goes through LocalFileUrl, and None
        // does nothing.
        const TShareRequest request = FPlayer->Share(chosen->data().toInt());
        switch (request.Kind) {
        case TShareRequest::OpenUrl:
            QDesktopServices::openUrl(QUrl(request.Text));
            break;
        case TShareRequest::OpenFolder:
            QDesktopServices::openUrl(LocalFileUrl(request.Text));
            break;
        case TShareRequest::Clipboard:
            QApplication::clipboard()->setText(request.Text);
            break;
        case TShareRequest::None:
            break;
        }
    } catch (const std::exception &e) {
        // A failure is shown to the user in a warning box, not logged.
        QMessageBox::warning(this, QStringLiteral("Tunelark"), QString::fromUtf8(e.what()));
    }
}
