#include "app/MainWindow.h"

#include "app/MainFormGeometry.h"
#include "player/PlayerFrame.h"
#include "radio/Radio.h"
#include "storage/DB.h"
#include "support/BuildConfig.h"
#include "support/Errors.h"
#include "support/Log.h"
#include "sync/LibrarySync.h"
#include "system/ShellDrop.h"
#include "views/PlayerPanel.h"
#include "views/RadioView.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QVBoxLayout>

TfMain::TfMain(TDB &db, QWidget *parent) : QMainWindow(parent), FDB(db)
{
    setWindowTitle(QStringLiteral("Tunelark v") + TUNELARK_VERSION);
    setMinimumSize(970, 700);
    resize(970, 700);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(CreateNavigationBar());

    FLayers = new QStackedWidget(central);
    const QStringList captions = TMainNavigation::SectionCaptions();
    for (int i = 0; i < captions.size(); ++i) {
        QWidget *layer = i == TMainNavigation::sMyArtists ? CreateArtistsLayer(FLayers) : new QWidget(FLayers);
        layer->setObjectName(captions[i]);
        FLayers->addWidget(layer);
    }
    layout->addWidget(FLayers, 1);
    setCentralWidget(central);

    // The player lives as long as the window; its panel sits beside the sections.
    FPlayer = new TPlayerFrame(&FDB, TEngineConfig(), this);
    FPlayerPanel = new TPlayerPanel(FPlayer);
    auto *playerDock = new QDockWidget(QStringLiteral("Плеер"), this);
    playerDock->setObjectName(QStringLiteral("PlayerDock"));
    playerDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetClosable);
    playerDock->setWidget(FPlayerPanel);
    addDockWidget(Qt::RightDockWidgetArea, playerDock);
    FPlayerDock = playerDock;
    FDrop = new TShellDrop(FPlayer, this);
    setAcceptDrops(true);
    connect(FPlayer, &TPlayerFrame::BalloonShown, this, &TfMain::ShowBalloon);

    // Always shown; its balloon tells of new albums and concerts.
    FTray = new QSystemTrayIcon(style()->standardIcon(QStyle::SP_MediaPlay), this);
    FTray->setToolTip(QStringLiteral("Tunelark"));
    FTray->show();
    connect(&FArtists, &TArtistList::Changed, this, &TfMain::ShowArtists);
    ShowArtists();

    connect(&FNavigation, &TMainNavigation::SectionChanged, this, [this](int section) {
        FLayers->setCurrentIndex(section);
        if (QAbstractButton *button = FSectionButtons->button(section))
            button->setChecked(true);
    });
}

QWidget *TfMain::CreateNavigationBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName("Menu");
    auto *layout = new QHBoxLayout(bar);
    layout->addStretch(1);
    FSectionButtons = new QButtonGroup(this);
    FSectionButtons->setExclusive(true);
    const QStringList captions = TMainNavigation::SectionCaptions();
    for (int i = 0; i < captions.size(); ++i) {
        auto *button = new QPushButton(captions[i], bar);
        button->setCheckable(true);
        button->setChecked(i == FNavigation.Section());
        FSectionButtons->addButton(button, i);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    connect(FSectionButtons, &QButtonGroup::idClicked, &FNavigation, &TMainNavigation::SetSection);
    return bar;
}

QWidget *TfMain::CreateArtistsLayer(QWidget *parent)
{
    auto *layer = new QWidget(parent);
    auto *layout = new QVBoxLayout(layer);
    FArtistsCaption = new QLabel(layer);
    FArtistsCaption->setObjectName(QStringLiteral("ArtistsCaption"));
    FArtistsCaption->setAlignment(Qt::AlignCenter);
    FArtistsCaption->setWordWrap(true);
    layout->addWidget(FArtistsCaption);
    FArtistTiles = new QListWidget(layer);
    FArtistTiles->setObjectName(QStringLiteral("ArtistItems"));
    layout->addWidget(FArtistTiles, 1);
    return layer;
}

void TfMain::ShowArtists()
{
    FArtistTiles->clear();
    for (const TArtistTile &tile : FArtists.Items())
        FArtistTiles->addItem(tile.Downloading ? tile.Name + QStringLiteral(" (загрузка...)") : tile.Name);
    FArtistTiles->setVisible(!FArtists.Items().isEmpty());
    FArtistsCaption->setText(FArtists.Items().isEmpty() ? QStringLiteral("Воспользуйтесь поиском для добавления артистов") : QString());
    FArtistsCaption->setVisible(FArtists.Items().isEmpty());
}

void TfMain::CreateSync()
{
    if (FSync)
        return;
    TSyncContext views;
    views.Ui = this;
    views.Artists = this;
    views.News = this;
    views.Tray = this;
    views.Albums = this;
    views.Charts = this;
    FSync = new TLibrarySync(FDB, views, this);
    FSync->Load();
}

void TfMain::RunStartupBlock()
{
    try {
        const TMainFormGeometry geometry = LoadMainFormGeometry(FDB);
        resize(geometry.Width, geometry.Height);
        FShowMaximized = geometry.Maximized();
        FDB.LoadMyLocation();
        if (FSync) {
            FSync->StartSyncThread();
            // Work left in the queue by an earlier run resumes.
            FSync->Queue().Start();
        }
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("FormCreate error ") + QString::fromUtf8(e.what()));
    }
    FillArtistList();
}

void TfMain::FillArtistList()
{
    try {
        FArtists.Fill(FDB);
    } catch (const std::exception &e) {
        FArtistsCaption->setText(QStringLiteral("Exception raised with message") + QString::fromUtf8(e.what()));
        FArtistsCaption->show();
    }
}

void TfMain::ArtistsAdded(const QList<TNewArtist> &artists)
{
    for (const TNewArtist &artist : artists)
        FArtists.Add(artist.Id, artist.MBID, artist.Downloading, artist.Name);
    FArtists.Sort();
}

void TfMain::ArtistDownloadQueued(int id, const QString &mbid)
{
    FArtists.SetDownloading(FArtists.IndexOfId(id), true, mbid);
}

void TfMain::ArtistAlbumsArrived(const QString &mbid, int id)
{
    FArtists.SetArrived(FArtists.IndexOfMBID(mbid), id);
}

void TfMain::ArtistImageChanged(int id)
{
    emit ArtistPictureChanged(id);
}

void TfMain::ShowBalloon(const QString &text)
{
    FTray->showMessage(QStringLiteral("Tunelark"), text, QSystemTrayIcon::Information, 20000);
}

void TfMain::ShowAsStored()
{
    if (FShowMaximized)
        showMaximized();
    else
        show();
    // A queue handed over before the window showed starts now.
    FPlayer->SetVisible(true);
}

void TfMain::SetRemoteControl(QWidget *remoteControl)
{
    auto *bar = findChild<QWidget *>(QStringLiteral("Menu"));
    if (!bar || !remoteControl)
        return;
    auto *item = new QPushButton(QStringLiteral("Пульт ДУ"), bar);
    item->setObjectName(QStringLiteral("RemoteControlItem"));
    bar->layout()->addWidget(item);
    connect(item, &QPushButton::clicked, remoteControl, [remoteControl] {
        remoteControl->show();
        remoteControl->raise();
        remoteControl->activateWindow();
    });
}

void TfMain::CreateRadio(const TRadioConfig &config)
{
    if (FRadio)
        return;
    FRadio = new TRadio(&FDB, FPlayer, config, this);
    try {
        FRadio->LoadFromDB();
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("Radio error ") + QString::fromUtf8(e.what()));
    }
    FRadioView = new TRadioView(FRadio);
    QWidget *blank = FLayers->widget(TMainNavigation::sRadio);
    FRadioView->setObjectName(blank->objectName());
    FLayers->insertWidget(TMainNavigation::sRadio, FRadioView);
    FLayers->removeWidget(blank);
    blank->deleteLater();
    FLayers->setCurrentIndex(FNavigation.Section());
    auto *bar = findChild<QWidget *>(QStringLiteral("Menu"));
    // An icon with its hint, like the bar's other icons.
    auto *add = new QToolButton(bar);
    add->setText(QStringLiteral("+"));
    add->setObjectName(QStringLiteral("AddRadioItem"));
    add->setToolTip(QStringLiteral("Добавить радио"));
    // Beside the section switch, where the section's own actions are.
    static_cast<QHBoxLayout *>(bar->layout())->insertWidget(0, add);
    connect(add, &QToolButton::clicked, FRadioView, &TRadioView::ShowAddRadio);
    add->setVisible(FNavigation.Section() == TMainNavigation::sRadio);
    connect(&FNavigation, &TMainNavigation::SectionChanged, add,
            [add](int section) { add->setVisible(section == TMainNavigation::sRadio); });
    connect(FPlayer, &TPlayerFrame::CreateRadioRequested, FRadioView, &TRadioView::CreateRadioFor);
}

QAction *TfMain::AddMenuItem(const QString &caption, const QString &objectName, std::function<void()> action)
{
    auto *bar = findChild<QWidget *>(QStringLiteral("Menu"));
    if (!bar)
        return nullptr;
    if (!FMenu) {
        auto *button = new QToolButton(bar);
        button->setObjectName(QStringLiteral("MenuButton"));
        button->setText(QStringLiteral("Меню"));
        button->setPopupMode(QToolButton::InstantPopup);
        FMenu = new QMenu(button);
        button->setMenu(FMenu);
        bar->layout()->addWidget(button);
    }
    QAction *item = FMenu->addAction(caption, this, [action = std::move(action)] { action(); });
    item->setObjectName(objectName);
    return item;
}

void TfMain::dragEnterEvent(QDragEnterEvent *event)
{
    if (!TShellDrop::Accepts(event->mimeData()))
        return;
    // The window comes forward with its queue open, where the drop will show.
    if (isVisible()) {
        if (isMinimized())
            setWindowState(windowState() & ~Qt::WindowMinimized);
        raise();
        activateWindow();
        FPlayerDock->show();
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TfMain::dragMoveEvent(QDragMoveEvent *event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TfMain::dropEvent(QDropEvent *event)
{
    if (FDrop->Drop(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void TfMain::SendFiles(const QStringList &files)
{
    FPlayer->SendFiles(files);
}

void TfMain::RestoreFromOtherInstance(const QStringList &files)
{
    SendFiles(files);
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

int TfMain::StoredState() const
{
    if (isMinimized())
        return 1;
    if (isMaximized())
        return 2;
    return 0;
}

void TfMain::closeEvent(QCloseEvent *event)
{
    try {
        // normalGeometry() is the restore size, which a maximised window keeps unchanged anyway.
        StoreMainFormGeometry(FDB, StoredState(), isMaximized() || isMinimized() ? normalGeometry().size() : size());
        FDB.CloseMain();
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("FormClose error ") + QString::fromUtf8(e.what()));
    }
    event->accept();
}
