/*
 * Builds the player's panel: a picture stack (the cover label or the player's video widget), menu
 * buttons, the title with the remaining time, a seek bar, transport and volume controls, a
 * playlist bar and a scrolling list of track rows. Signals from TPlayerFrame drive RefreshDisplay,
 * RebuildQueue and the dialogs, while clicks call the player's slots. The list shows the queue
 * when FShownPlaylist is 0, otherwise a saved playlist whose items belong to FPlaylistRows, which
 * is replaced on each ShowPlaylist. Message and retry boxes are skipped when
 * TUNELARK_NONINTERACTIVE is exactly "1".
 */
#include "views/PlayerPanel.h"

#include "playback/FFPlay.h"
#include "player/PlayerFrame.h"
#include "player/TrackItem.h"
#include "support/Log.h"
#include "views/Pictures.h"
#include "views/TrackRow.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

namespace {

bool NonInteractive()
{
    return qEnvironmentVariable("TUNELARK_NONINTERACTIVE") == QLatin1String("1");
}

// The progress bar seeks where it is clicked.
class TSeekBar : public QProgressBar {
public:
    TSeekBar(TPlayerFrame *player, QWidget *parent) : QProgressBar(parent), FPlayer(player)
    {
        setRange(0, 100);
        setTextVisible(false);
        setFixedHeight(8);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // The click's x maps linearly onto the track length: length 200, width 400 and a click at
        // x 100 give position 50, rounded.
        if (FPlayer && width() > 0)
            FPlayer->SetTrackPosition(int(std::lround(double(FPlayer->TrackLength()) * event->position().x() / width())));
    }

private:
    QPointer<TPlayerFrame> FPlayer;
};

QToolButton *MenuButton(const QString &text, const QString &hint, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    return button;
}

} // namespace

TPlayerPanel::TPlayerPanel(TPlayerFrame *player, QWidget *parent) : QWidget(parent), FPlayer(player)
{
    setObjectName(QStringLiteral("PlayerPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    FPicture = new QStackedWidget(this);
    FCover = new QLabel(FPicture);
    FCover->setAlignment(Qt::AlignCenter);
    FCover->setMinimumHeight(120);
    FPicture->addWidget(FCover);
    // The video widget becomes index 1 of the stack; the destructor hands it back to the player.
    if (player->FFPlay()) {
        player->FFPlay()->setParent(FPicture);
        FPicture->addWidget(player->FFPlay());
    }
    layout->addWidget(FPicture, 2);

    auto *menuBar = new QHBoxLayout;
    FPlaylistsButton = MenuButton(QStringLiteral("Плейлисты"), QStringLiteral("Плейлисты"), this);
    FPlaylistsMenu = new QMenu(FPlaylistsButton);
    FPlaylistsButton->setMenu(FPlaylistsMenu);
    FPlaylistsButton->setPopupMode(QToolButton::InstantPopup);
    connect(FPlaylistsMenu, &QMenu::aboutToShow, this, &TPlayerPanel::RebuildPlaylistsMenu);
    FFavourite = MenuButton(QStringLiteral("♡"), QStringLiteral("Добавить в плейлист избранных"), this);
    FArtist = MenuButton(QStringLiteral("Артист"), QStringLiteral("Перейти к артисту"), this);
    FArtist->setObjectName(QStringLiteral("ArtistButton"));
    FVideo = MenuButton(QStringLiteral("Видео"), QStringLiteral("Показать/скрыть видео"), this);
    FVideo->setCheckable(true);
    FHD = MenuButton(QStringLiteral("HD"), QStringLiteral("HD"), this);
    FHD->setCheckable(true);
    FShare = MenuButton(QStringLiteral("Поделиться"), QStringLiteral("Поделиться"), this);
    for (QToolButton *button : {FPlaylistsButton, FFavourite, FArtist, FVideo, FHD, FShare})
        menuBar->addWidget(button);
    layout->addLayout(menuBar);
    connect(FFavourite, &QToolButton::clicked, player, &TPlayerFrame::ToggleFavourite);
    // clicked(bool) carries the new checked state, which becomes the player's setting.
    connect(FVideo, &QToolButton::clicked, this, [this](bool on) {
        if (FPlayer)
            FPlayer->SetShowVideo(on);
    });
    connect(FHD, &QToolButton::clicked, this, [this](bool on) {
        if (FPlayer)
            FPlayer->SetHDToggle(on);
    });
    connect(FArtist, &QToolButton::clicked, this, [this] {
        const TTrackItem *entry = FPlayer ? FPlayer->CurrentTrack() : nullptr;
        if (entry)
            emit GoToArtist(entry->ArtistMBID, entry->ArtistID, entry->OrigArtist().isEmpty() ? entry->Artist1() : entry->OrigArtist());
    });
    connect(FShare, &QToolButton::clicked, this, &TPlayerPanel::ShowShareMenu);

    FPlayingNow = new QLabel(this);
    FPlayingNow->setObjectName(QStringLiteral("PlayingNow1"));
    FTimeRemain = new QLabel(this);
    auto *titleLine = new QHBoxLayout;
    titleLine->addWidget(FPlayingNow, 1);
    titleLine->addWidget(FTimeRemain);
    layout->addLayout(titleLine);
    FNavigate = new TSeekBar(player, this);
    layout->addWidget(FNavigate);

    auto *controls = new QHBoxLayout;
    FPrev = new QPushButton(style()->standardIcon(QStyle::SP_MediaSkipBackward), QString(), this);
    FPlay = new QPushButton(style()->standardIcon(QStyle::SP_MediaPlay), QString(), this);
    FPause = new QPushButton(style()->standardIcon(QStyle::SP_MediaPause), QString(), this);
    FNext = new QPushButton(style()->standardIcon(QStyle::SP_MediaSkipForward), QString(), this);
    FShuffle = MenuButton(QStringLiteral("Случайно"), QStringLiteral("Случайный трек"), this);
    FShuffle->setCheckable(true);
    FMute = MenuButton(QString(), QStringLiteral("Звук"), this);
    FVolume = new QSlider(Qt::Horizontal, this);
    FVolume->setRange(0, 100);
    FVolume->setFixedWidth(96);
    for (QWidget *widget : std::initializer_list<QWidget *>{FPrev, FPlay, FPause, FNext, FShuffle})
        controls->addWidget(widget);
    controls->addStretch(1);
    controls->addWidget(FMute);
    controls->addWidget(FVolume);
    layout->addLayout(controls);
    connect(FPrev, &QPushButton::clicked, player, &TPlayerFrame::Previous);
    connect(FPlay, &QPushButton::clicked, player, &TPlayerFrame::Play);
    connect(FPause, &QPushButton::clicked, player, &TPlayerFrame::Pause);
    connect(FNext, &QPushButton::clicked, player, &TPlayerFrame::Next);
    connect(FShuffle, &QToolButton::clicked, player, &TPlayerFrame::SetShuffle);
    connect(FMute, &QToolButton::clicked, player, &TPlayerFrame::Mute);
    // sliderMoved sets the volume while dragging. valueChanged also covers keyboard and wheel
    // changes, and its comparison skips the call when the value already equals the player's, as
    // after RefreshDisplay.
    connect(FVolume, &QSlider::sliderMoved, player, &TPlayerFrame::SetVolume);
    connect(FVolume, &QSlider::valueChanged, this, [this](int value) {
        if (FPlayer && FPlayer->Volume() != value)
            FPlayer->SetVolume(value);
    });

    FPlaylistBar = new QWidget(this);
    auto *playlistLayout = new QHBoxLayout(FPlaylistBar);
    FPlaylistName = new QLineEdit(FPlaylistBar);
    FPlaylistDelete = new QPushButton(QStringLiteral("Удалить"), FPlaylistBar);
    auto *back = new QPushButton(QStringLiteral("Плеер"), FPlaylistBar);
    playlistLayout->addWidget(FPlaylistName, 1);
    playlistLayout->addWidget(FPlaylistDelete);
    playlistLayout->addWidget(back);
    FPlaylistBar->hide();
    layout->addWidget(FPlaylistBar);
    connect(back, &QPushButton::clicked, this, [this] { ShowPlaylist(0); });
    connect(FPlaylistDelete, &QPushButton::clicked, this, &TPlayerPanel::DeletePlaylist);
    // Only a shown playlist is renamed; rename errors are logged and the edited text stays as
    // typed.
    connect(FPlaylistName, &QLineEdit::editingFinished, this, [this] {
        if (!FPlayer || FShownPlaylist == 0)
            return;
        try {
            FPlayer->Playlists().Rename(FShownPlaylist, FPlaylistName->text());
        } catch (const std::exception &e) {
            WriteLog(QStringLiteral("Playlist rename error: ") + QString::fromUtf8(e.what()));
        }
    });

    FQueueArea = new QScrollArea(this);
    FQueueArea->setWidgetResizable(true);
    FQueueArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FQueue = new QWidget(FQueueArea);
    FQueueLayout = new QVBoxLayout(FQueue);
    FQueueLayout->setContentsMargins(0, 0, 0, 0);
    FQueueLayout->setSpacing(0);
    FQueueLayout->addStretch(1);
    FQueueArea->setWidget(FQueue);
    layout->addWidget(FQueueArea, 3);

    connect(player, &TPlayerFrame::DisplayChanged, this, &TPlayerPanel::RefreshDisplay);
    connect(player, &TPlayerFrame::QueueChanged, this, [this] {
        // While a playlist is shown, queue changes are ignored; returning with ShowPlaylist(0)
        // rebuilds the queue.
        if (FShownPlaylist == 0)
            RebuildQueue();
    });
    connect(player, &TPlayerFrame::ShowQueue, this, [this] { ShowPlaylist(0); });
    connect(player, &TPlayerFrame::TrackRetryShow, this, &TPlayerPanel::ShowTrackRetry);
    connect(player, &TPlayerFrame::TrackRetryClosed, this, [this] {
        if (FRetryBox)
            FRetryBox->close();
    });
    connect(player, &TPlayerFrame::MessageShown, this, [this](const QString &text) {
        WriteLog(text);
        if (NonInteractive())
            return;
        // The box is opened without blocking and deletes itself when closed; the text is logged
        // even when no box appears.
        auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("Tunelark"), text, QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
    // Fills the rows and controls from the player's current state at construction.
    RebuildQueue();
    RefreshDisplay();
}

TPlayerPanel::~TPlayerPanel()
{
    // The stream panel belongs to the player, which outlives this view or frees it itself.
    if (FPlayer && FPlayer->FFPlay())
        FPlayer->FFPlay()->setParent(nullptr);
}

int TPlayerPanel::RowCount() const
{
    // Only direct children of FQueue are counted, so rows detached by FillRows no longer count.
    return int(FQueue->findChildren<TTrackRow *>(QString(), Qt::FindDirectChildrenOnly).size());
}

QString TPlayerPanel::PlayingNowText() const
{
    return FPlayingNow->text();
}

bool TPlayerPanel::PlayButtonVisible() const
{
    // isHidden reads the button's own flag, so the answer holds even while the panel itself is not
    // shown.
    return !FPlay->isHidden();
}

void TPlayerPanel::RefreshDisplay()
{
    if (!FPlayer)
        return;
    const TPlayerDisplay &display = FPlayer->Display();
    FPlayingNow->setText(display.PlayingNow);
    FTimeRemain->setText(display.TimeRemain);
    FNavigate->setValue(display.Progress);
    FPlay->setHidden(!display.PlayVisible);
    FPause->setHidden(!display.PauseVisible);
    // Index 1 is chosen only when the player supplied a video widget.
    FPicture->setCurrentIndex(display.PictureShown && FPicture->count() > 1 ? 1 : 0);
    if (display.Cover.isEmpty()) {
        FCover->clear();
    } else {
        // A 300 by 200 label gives side 192; a 100 by 100 label gives the floor of 120.
        const int side = std::max(120, std::min(FCover->width(), FCover->height()) - 8);
        // A cover path without a loaded picture shows the blank album picture.
        const QImage cover = display.CoverPicture.isNull() ? AlbumBlankPicture(side)
                                                           : CutToProportion(display.CoverPicture, ip1x1)
                                                                 .scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        FCover->setPixmap(QPixmap::fromImage(cover));
    }
    FHD->setVisible(display.HDVisible);
    FHD->setChecked(FPlayer->HDToggle());
    FVideo->setChecked(FPlayer->ShowVideo());
    FFavourite->setText(display.FavouriteOn ? QStringLiteral("♥") : QStringLiteral("♡"));
    FArtist->setEnabled(display.ArtistEnabled);
    FShuffle->setChecked(FPlayer->Shuffle());
    FMute->setIcon(style()->standardIcon(FPlayer->Volume() == 0 ? QStyle::SP_MediaVolumeMuted : QStyle::SP_MediaVolume));
    // Only a differing value is set, which keeps valueChanged from calling SetVolume again.
    if (FVolume->value() != FPlayer->Volume())
        FVolume->setValue(FPlayer->Volume());
}

void TPlayerPanel::FillRows(const QList<TTrackItem *> &items)
{
    // A row may be inside its own click handler: it goes once that has returned.
    for (TTrackRow *row : FQueue->findChildren<TTrackRow *>(QString(), Qt::FindDirectChildrenOnly)) {
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }
    // Inserting at i keeps the stretch added in the constructor below the last row.
    for (int i = 0; i < items.size(); ++i)
        FQueueLayout->insertWidget(i, new TTrackRow(items[i], true, FQueue));
}

void TPlayerPanel::RebuildQueue()
{
    if (!FPlayer)
        return;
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
    FPlaylistRows = nullptr;
    FShownPlaylist = playlistID;
    FPicture->setVisible(playlistID == 0);
    FPlaylistBar->setVisible(playlistID != 0);
    if (playlistID == 0 || !FPlayer) {
        RebuildQueue();
        return;
    }
    const TPlaylistLine *line = FPlayer->Playlists().Find(playlistID);
    // Favourites always shows its fixed name and cannot be renamed.
    FPlaylistName->setText(line && line->Favourites ? QString::fromUtf8(TPlaylists::FavouritesName) : line ? line->Name : QString());
    FPlaylistName->setReadOnly(line && line->Favourites);
    FPlaylistRows = new QObject(this);
    QList<TTrackItem *> rows;
    try {
        // If loading fails, rows stays empty and the list shows nothing.
        rows = FPlayer->Playlists().Rows(playlistID, FPlayer, FPlaylistRows);
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("Playlist error: ") + QString::fromUtf8(e.what()));
    }
    for (TTrackItem *row : rows) {
        // A click plays the whole playlist, starting at the clicked row's index in the captured
        // list.
        row->OnPlay = [this, rows](TTrackItem *clicked) {
            if (FPlayer)
                FPlayer->SendPlaylistRows(rows, int(rows.indexOf(clicked)));
        };
        row->OnDelete = [this, playlistID](TTrackItem *deleted) {
            if (!FPlayer)
                return;
            FPlayer->Playlists().DeleteRow(deleted->Tag);
            // Queued so the list is rebuilt only after the deleted row's click handler has
            // returned.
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
        // The menu is rebuilt each time it opens; if Load fails, the lines already held are still
        // listed.
        FPlayer->Playlists().Load();
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("Playlists error: ") + QString::fromUtf8(e.what()));
    }
    TTrackItem *entry = FPlayer->CurrentTrack();
    for (const TPlaylistLine &line : FPlayer->Playlists().Lines()) {
        QMenu *sub = FPlaylistsMenu->addMenu(line.Name);
        QAction *show = sub->addAction(QStringLiteral("Показать"));
        connect(show, &QAction::triggered, this, [this, id = line.Id] { ShowPlaylist(id); });
        // The membership toggle appears only when a track is current as the menu is built; its
        // handler reads the current track again.
        if (entry) {
            QAction *member = sub->addAction(QStringLiteral("В плейлисте"));
            member->setCheckable(true);
            member->setChecked(entry->InPlaylist(line.Id));
            connect(member, &QAction::toggled, this, [this, id = line.Id](bool on) {
                TTrackItem *current = FPlayer ? FPlayer->CurrentTrack() : nullptr;
                if (!current)
                    return;
                if (on)
                    current->AddInPlaylist(id);
                else
                    current->DelInPlaylist(id);
                FPlayer->RefreshMenuButtons();
                // A playlist that is open is shown again so its rows match the change.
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
    QMessageBox box(QMessageBox::NoIcon, line->Favourites ? QString::fromUtf8(TPlaylists::FavouritesName) : line->Name,
                    QStringLiteral("Выберите действие над плейлистом"), QMessageBox::Cancel, this);
    QPushButton *clear = box.addButton(QStringLiteral("Очистить"), QMessageBox::ActionRole);
    QPushButton *remove = box.addButton(QStringLiteral("Удалить"), QMessageBox::DestructiveRole);
    // Favourites can be cleared but never deleted.
    remove->setEnabled(!line->Favourites);
    box.exec();
    // The id is read after the dialog closes; both branches then leave for the queue with
    // ShowPlaylist(0).
    const int id = FShownPlaylist;
    if (box.clickedButton() == clear) {
        FPlayer->Playlists().Clear(id);
        ShowPlaylist(0);
        FPlayer->RefreshMenuButtons();
    } else if (box.clickedButton() == remove) {
        FPlayer->Playlists().Delete(id);
        ShowPlaylist(0);
    }
}

void TPlayerPanel::ShowTrackRetry(const QString &text)
{
    if (NonInteractive() || !FPlayer)
        return;
    // One retry box is reused across calls; closing it or pressing Escape counts as Stop.
    if (!FRetryBox) {
        FRetryBox = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tunelark error message"), QString(), QMessageBox::NoButton, this);
        FRetryBox->setAttribute(Qt::WA_DeleteOnClose);
        FRetryBox->setWindowModality(Qt::NonModal);
        connect(FRetryBox, &QMessageBox::rejected, FPlayer, [this] { FPlayer->TrackRetryButton(trrStop); });
    }
    // The previous call's buttons are removed so that repeated calls do not pile up buttons.
    for (QAbstractButton *button : FRetryBox->buttons()) {
        FRetryBox->removeButton(button);
        delete button;
    }
    FRetryBox->setText(QStringLiteral("Ошибка воспроизведения источника"));
    FRetryBox->setInformativeText(text);
    QPushButton *stop = FRetryBox->addButton(QStringLiteral("Остановить"), QMessageBox::RejectRole);
    QPushButton *next = FRetryBox->addButton(QStringLiteral("Следующий трек"), QMessageBox::ActionRole);
    QPushButton *retry = FRetryBox->addButton(QStringLiteral("Повтор"), QMessageBox::AcceptRole);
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
    const TShareMenuState state = ShareMenuState(*source);
    QMenu menu(this);
    // Each action carries its share tag as data; the labels and enabled states of Open and
    // Facebook come from ShareMenuState.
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
    QAction *chosen = menu.exec(FShare->mapToGlobal(QPoint(0, FShare->height())));
    if (!chosen || !FPlayer)
        return;
    try {
        // The player turns the tag into a request: a URL, a local folder or clipboard text. Any
        // exception from it is shown as a warning.
        const TShareRequest request = FPlayer->Share(chosen->data().toInt());
        switch (request.Kind) {
        case TShareRequest::OpenUrl:
            QDesktopServices::openUrl(QUrl(request.Text));
            break;
        case TShareRequest::OpenFolder:
            QDesktopServices::openUrl(QUrl::fromLocalFile(request.Text));
            break;
        case TShareRequest::Clipboard:
            QApplication::clipboard()->setText(request.Text);
            break;
        case TShareRequest::None:
            break;
        }
    } catch (const std::exception &e) {
        QMessageBox::warning(this, QStringLiteral("Tunelark"), QString::fromUtf8(e.what()));
    }
}
