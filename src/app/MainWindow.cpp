/*
 * The main window ties together the player, artist cards, news, charts, search, radio and the left
 * menu, and is also the set of views the library synchronisation reports to. The constructor
 * builds the player, the section models, the navigation bar, four section layers inside the cards
 * view, the header buttons and the tray icon. CreateSync, RunStartupBlock, CreateRadio and
 * ShowAsStored are separate later steps. Handlers check FSync, FSources and FRadioView for null,
 * so they work before those steps ran. The menu, search panel and settings window are built on
 * first use.
 */
#include "app/MainWindow.h"

#include "app/FileAssocQuestion.h"
#include "app/LeftMenu.h"
#include "app/MainFormGeometry.h"
#include "app/NavigationBar.h"
#include "app/ProgramIcon.h"
#include "app/SettingsLogic.h"
#include "app/SettingsWindow.h"
#include "player/PlayerFrame.h"
#include "radio/Radio.h"
#include "storage/DB.h"
#include "support/BuildConfig.h"
#include "support/Errors.h"
#include "support/Log.h"
#include "support/Paths.h"
#include "sync/LibrarySync.h"
#include "app/MessageBox.h"
#include "views/library/ArtistCards.h"
#include "views/library/ArtistCardsView.h"
#include "views/library/ArtistTilesView.h"
#include "views/common/IconButton.h"
#include "views/player/PlayerControlLogic.h"
#include "views/player/CoverLookup.h"
#include "system/ShellDrop.h"
#include "views/player/PlayerHost.h"
#include "views/player/PlayerViewState.h"
#include "views/discover/NewsTab.h"
#include "views/discover/NewsWidget.h"
#include "views/discover/Popular.h"
#include "views/discover/PopularWidget.h"
#include "views/discover/RegionChange.h"
#include "views/discover/SearchFrame.h"
#include "views/discover/SearchPanel.h"
#include "views/common/ViewServices.h"
#include "views/library/ArtistCardWidget.h"
#include "views/player/PlayerPanel.h"
#include "views/sources/SourcesWindow.h"
#include "views/radio/RadioView.h"

#include <QInputDialog>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QShortcut>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

TfMain::TfMain(TDB &db, QWidget *parent) : QMainWindow(parent), FDB(db)
{
    setWindowTitle(QStringLiteral("Tunelark v") + TUNELARK_VERSION);
    setWindowIcon(ProgramIcon());
    // The minimum and starting sizes are both 970 by 700. RunStartupBlock later resizes the window
    // to the stored geometry.
    setMinimumSize(970, 700);
    resize(970, 700);

    // The player lives as long as the window; artist cards open above the sections.
    FPlayer = new TPlayerFrame(&FDB, TEngineConfig(), this);
    InstallCoverLookup(FPlayer);
    FCards = new TArtistCards(&FDB, FPlayer, this, this);
    FNews = new TNewsTab(&FDB, this, this);
    FPopular = new TPopular(&FDB, FPlayer, this, this);

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("Central"));
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FNavigationBar = new TNavigationBar(&FNavigation, FCards, central);
    layout->addWidget(FNavigationBar);

    FLayers = new QStackedWidget(central);
    const QStringList captions = TMainNavigation::SectionCaptions();
    for (int i = 0; i < captions.size(); ++i) {
        // Layers are added in caption order, so each layer's index equals its TSection value,
        // which ShowSection and CreateRadio rely on. Radio starts as a blank placeholder that
        // CreateRadio replaces.
        QWidget *layer = i == TMainNavigation::sMyArtists ? CreateArtistsLayer(FLayers)
                         : i == TMainNavigation::sNews    ? new TNewsWidget(FNews, FLayers)
                         : i == TMainNavigation::sPopular ? new TPopularWidget(FPopular, FLayers)
                                                          : new QWidget(FLayers);
        layer->setObjectName(captions[i]);
        FLayers->addWidget(layer);
    }
    // The cards view wraps the layers, so an open artist card is shown over the current section.
    FCardsView = new TArtistCardsView(FCards, FLayers, central);
    layout->addWidget(FCardsView, 1);
    setCentralWidget(central);
    connect(FNavigationBar, &TNavigationBar::UnsubscribeClicked, this, &TfMain::UnsubscribeTop);
    connect(FNavigationBar, &TNavigationBar::SourcesClicked, this, [this] {
        if (FSources)
            FSources->ShowPage(FSources->Accounts().Page());
    });
    connect(FNavigationBar, &TNavigationBar::AddRadioClicked, this, [this] {
        if (FRadioView)
            FRadioView->ShowAddRadio();
    });
    connect(FCardsView, &TArtistCardsView::ChangeRegion, this, &TfMain::ChangeRegionAsked);
    // findChild finds the news layer's TNewsWidget, the one built in the loop above.
    connect(FLayers->findChild<TNewsWidget *>(), &TNewsWidget::ChangeRegion, this, &TfMain::ChangeRegionAsked);

    // The player's control heads the window after the menu and search buttons; its panel drops down
    // under it over the sections.
    FPlayerHost = new TPlayerHost(FPlayer, this, central);
    // Inserted at index 0, the player header sits above the navigation bar.
    layout->insertWidget(0, FPlayerHost->Header());
    CreateHeaderButtons();
    FPlayerHost->SetEscapeFirst([this] { return CloseSidePanels(); });
    FDrop = new TShellDrop(FPlayer, this);
    setAcceptDrops(true);
    connect(FPlayer, &TPlayerFrame::BalloonShown, this, &TfMain::ShowBalloon);
    connect(PlayerPanel(), &TPlayerPanel::GoToArtist, this, [this](const QString &mbid, int artistID, const QString &name) {
        ArtistOpen(TArtistRef{artistID, mbid, name, false});
    });
    // "Перейти к артисту" shows "artist_on" while the playing artist's card is in front.
    PlayerPanel()->ArtistShown = [this](int artistID, const QString &mbid) { return FCards->ShowsArtist(artistID, mbid); };
    // The section switch gives way to the card's navigation while a card is open.
    connect(FCards, &TArtistCards::Changed, this, [this] {
        // The card-open flag follows whether any card is on top, and the player panel is told the
        // front view changed.
        FNavigation.SetCardOpen(FCards->Top() != nullptr);
        PlayerPanel()->FrontViewChanged();
    });
    connect(FArtistTiles, &TArtistTilesView::ArtistClicked, this, [this](int index) {
        const TArtistTile &tile = FArtists.Items().at(index);
        ArtistOpen(TArtistRef{tile.Id, tile.MBID, tile.Name, tile.Downloading});
    });

    FMenuState = new TLeftMenuState(this);
    connect(FMenuState, &TLeftMenuState::Chosen, this, &TfMain::RunMenuEntry);
    CreateTray();
    connect(&FArtists, &TArtistList::Changed, this, &TfMain::ShowArtists);
    // Called once directly, so the caption and tiles match the current list before any Changed
    // signal arrives.
    ShowArtists();

    // Connected last, once every layer exists, so a section change always has a layer to show.
    connect(&FNavigation, &TMainNavigation::SectionChanged, this, &TfMain::ShowSection);
}

void TfMain::CreateHeaderButtons()
{
    QWidget *header = FPlayerHost->Header();
    FMenuButton = new TIconButton(QStringLiteral("menu"), QStringLiteral("Меню"), 24, header);
    FMenuButton->setObjectName(QStringLiteral("MenuButton"));
    // Both buttons are 50 pixels wide and as high as the player's control. They go to positions 0
    // and 1 of the header layout, before the player's own controls.
    FMenuButton->setFixedSize(50, TPlayerControlLogic::Height);
    FSearchButton = new TIconButton(QStringLiteral("search"), QStringLiteral("Поиск"), 24, header);
    FSearchButton->setObjectName(QStringLiteral("SearchButton"));
    FSearchButton->setFixedSize(50, TPlayerControlLogic::Height);
    FPlayerHost->HeaderLayout()->insertWidget(0, FMenuButton);
    FPlayerHost->HeaderLayout()->insertWidget(1, FSearchButton);
    connect(FMenuButton, &TIconButton::clicked, this, &TfMain::OpenLeftMenu);
    connect(FSearchButton, &TIconButton::clicked, this, &TfMain::OpenSearch);
    // The platform's standard Find shortcut opens search, the same as the button.
    auto *find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, &TfMain::OpenSearch);
}

void TfMain::CreateTray()
{
    // Always shown; its balloon tells of new albums and concerts, a click brings the window back.
    FTray = new QSystemTrayIcon(ProgramIcon(), this);
    FTray->setToolTip(QStringLiteral("Tunelark"));
    auto *menu = new QMenu(this);
    // Restoring with an empty file list only brings the window forward.
    menu->addAction(QStringLiteral("Открыть Tunelark"), this, [this] { RestoreFromOtherInstance({}); });
    menu->addSeparator();
    // Exit closes the window, which goes through closeEvent and stores the geometry.
    menu->addAction(QStringLiteral("Выход"), this, &QWidget::close);
    FTray->setContextMenu(menu);
    connect(FTray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Single and double clicks restore the window; other activations, such as the context
        // click, are left to the menu.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            RestoreFromOtherInstance({});
    });
    FTray->show();
}

TPlayerPanel *TfMain::PlayerPanel() const
{
    return FPlayerHost->Panel();
}

QWidget *TfMain::CurrentSection() const
{
    return FLayers->currentWidget();
}

void TfMain::ShowSection(int section)
{
    // The section index is used directly as the layer index.
    FLayers->setCurrentIndex(section);
    // Entering the content gives the keyboard to the section's main control.
    if (!isActiveWindow() || FCards->Top())
        return;
    QWidget *layer = FLayers->currentWidget();
    for (QWidget *child : layer->findChildren<QWidget *>())
        if ((child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(layer)) {
            child->setFocus();
            return;
        }
}

void TfMain::OpenLeftMenu()
{
    // The menu is built on first use, over the central widget.
    if (!FLeftMenu)
        FLeftMenu = new TTLMenu(FMenuState, TAboutInfo::BuiltIn(), centralWidget());
    // The player panel and the search panel are closed first, so only the menu's overlay is open.
    FPlayerHost->State()->SetPanelOpen(false);
    if (FSearchPanel && FSearchPanel->Open())
        FSearchPanel->SlideOut();
    FMenuState->Show();
}

void TfMain::OpenSearch()
{
    // The player panel and the menu close first; Search() builds the panel on its first use.
    FPlayerHost->State()->SetPanelOpen(false);
    FMenuState->Close();
    Search()->SlideIn();
}

// The menu is tried first, and at most one thing closes per call. The result is true when
// something was closed, false when nothing was open.
bool TfMain::CloseSidePanels()
{
    if (FMenuState->Close())
        return true;
    if (FSearchPanel && FSearchPanel->Open()) {
        FSearchPanel->SlideOut();
        return true;
    }
    return false;
}

void TfMain::RunMenuEntry(int entry)
{
    // "О программе" is handled inside the menu and never reaches here. A null remote control or
    // update window is skipped by ShowWindow.
    switch (entry) {
    case TLeftMenuState::meRemoteControl:
        ShowWindow(FRemoteControl);
        break;
    case TLeftMenuState::meSources:
        if (FSources)
            FSources->ShowPage(FSources->Accounts().Page());
        break;
    case TLeftMenuState::meUpdates:
        ShowWindow(FUpdateWindow);
        break;
    case TLeftMenuState::meSettings:
        ShowSettings();
        break;
    default:
        break;
    }
}

void TfMain::ShowWindow(QWidget *window)
{
    if (!window)
        return;
    window->show();
    window->raise();
    window->activateWindow();
}

void TfMain::ShowSettings()
{
    // The settings window is built once, with ProgramIsDefault as its check and
    // RegisterAndMakeDefault as its action. The guarded pointer passed as owner becomes null if
    // this window is gone by the time a message shows.
    if (!FSettings) {
        QPointer<TfMain> self(this);
        auto *logic = new TSettingsLogic(FDB, &ProgramIsDefault, [self](std::function<void()> done) {
            RegisterAndMakeDefault(self, std::move(done));
        });
        FSettings = new TfSettings(logic, this);
    }
    ShowWindow(FSettings);
}

TfSettings *TfMain::Settings() const
{
    // Null before the settings window exists.
    return qobject_cast<TfSettings *>(FSettings.data());
}

void TfMain::resizeEvent(QResizeEvent *event)
{
    // Only a real change from a valid old size counts. The first resize, whose old size is
    // invalid, leaves any open panels as they are.
    QMainWindow::resizeEvent(event);
    // A new size closes what lies over the content; the bars and the panel's width follow by themselves.
    if (event->oldSize().isValid() && event->oldSize() != event->size()) {
        FPlayerHost->State()->SetPanelOpen(false);
        CloseSidePanels();
    }
}

// The caption and tiles are kept in fields for ShowArtists and FillArtistList; the layer is owned
// by its parent.
QWidget *TfMain::CreateArtistsLayer(QWidget *parent)
{
    auto *layer = new QWidget(parent);
    auto *layout = new QVBoxLayout(layer);
    FArtistsCaption = new QLabel(layer);
    FArtistsCaption->setObjectName(QStringLiteral("ArtistsCaption"));
    FArtistsCaption->setAlignment(Qt::AlignCenter);
    FArtistsCaption->setWordWrap(true);
    layout->addWidget(FArtistsCaption);
    layout->setContentsMargins(0, 0, 0, 0);
    FArtistTiles = new TArtistTilesView(&FArtists, layer);
    layout->addWidget(FArtistTiles, 1);
    return layer;
}

void TfMain::ShowArtists()
{
    // Tiles and caption swap: an empty list shows only the hint caption, and a non-empty one shows
    // only the tiles.
    FArtistTiles->setVisible(!FArtists.Items().isEmpty());
    FArtistsCaption->setText(FArtists.Items().isEmpty() ? QStringLiteral("Воспользуйтесь поиском для добавления артистов") : QString());
    FArtistsCaption->setVisible(FArtists.Items().isEmpty());
}

void TfMain::CreateSync()
{
    // A second call only reloads.
    if (FSync) {
        FSync->Load(); // a retry after the library was locked
        return;
    }
    // The first call hands this window to TLibrarySync as all six views, then builds the accounts
    // window over the same sync and player, and gives the charts to the popular view.
    TSyncContext views;
    views.Ui = this;
    views.Artists = this;
    views.News = this;
    views.Tray = this;
    views.Albums = this;
    views.Charts = this;
    FSync = new TLibrarySync(FDB, views, this);
    FSync->Load();
    // The accounts window: its tokens and switches are what the synchronisation and the player use.
    FSources = new TfSources(FDB, *FSync, FPlayer, Paths().DataFolder + QStringLiteral("browser"), TAccountKeys::Configured(), this);
    FPopular->SetCharts(&FSync->Charts());
}

void TfMain::RunStartupBlock()
{
    // Geometry, location and sync start share one try, so a failure in loading the geometry skips
    // the maximised flag, the location and the sync start. The artist list, playlists and news
    // below still load.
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
    // The playlists menu of the player's panel reads them.
    try {
        FPlayer->Playlists().Load();
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("Playlists error: ") + QString::fromUtf8(e.what()));
    }
    FNews->ShowAlbums(0);
    FNews->ShowConcerts();
}

void TfMain::FillArtistList()
{
    try {
        FArtists.Fill(FDB);
    } catch (const std::exception &e) {
        // A failed fill shows the exception text in the caption instead of the empty-list hint.
        FArtistsCaption->setText(QStringLiteral("Exception raised with message") + QString::fromUtf8(e.what()));
        FArtistsCaption->show();
    }
}

void TfMain::ArtistsAdded(const QList<TNewArtist> &artists)
{
    // Each artist is added unsorted, and the list is sorted once at the end.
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
    FArtistTiles->ReloadPicture(id);
    emit ArtistPictureChanged(id);
}

void TfMain::ShowBalloon(const QString &text)
{
    // The balloon asks for a 20000 ms, 20-second timeout.
    FTray->showMessage(QStringLiteral("Tunelark"), text, QSystemTrayIcon::Information, 20000);
}

void TfMain::ShowAsStored()
{
    // FShowMaximized is set by RunStartupBlock; if that did not run, the window shows at normal
    // size.
    if (FShowMaximized)
        showMaximized();
    else
        show();
    // A queue handed over before the window showed starts now.
    FPlayer->SetVisible(true);
}

void TfMain::SetRemoteControl(QWidget *remoteControl)
{
    FRemoteControl = remoteControl;
}

void TfMain::SetUpdateWindow(QWidget *updateWindow)
{
    FUpdateWindow = updateWindow;
}

void TfMain::CreateRadio(const TRadioConfig &config)
{
    // Runs once; later calls do nothing.
    if (FRadio)
        return;
    FRadio = new TRadio(&FDB, FPlayer, config, this);
    try {
        // A load failure is only logged; the view is built anyway.
        FRadio->LoadFromDB();
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("Radio error ") + QString::fromUtf8(e.what()));
    }
    FRadioView = new TRadioView(FRadio);
    // The view is inserted before the blank is removed, so the other layers keep their indexes.
    // The view takes the blank's object name. The current index is set again from the navigation's
    // section, since the swap can move the current widget.
    QWidget *blank = FLayers->widget(TMainNavigation::sRadio);
    FRadioView->setObjectName(blank->objectName());
    FLayers->insertWidget(TMainNavigation::sRadio, FRadioView);
    FLayers->removeWidget(blank);
    blank->deleteLater();
    FLayers->setCurrentIndex(FNavigation.Section());
    connect(FPlayer, &TPlayerFrame::CreateRadioRequested, FRadioView, &TRadioView::CreateRadioFor);
}

void TfMain::dragEnterEvent(QDragEnterEvent *event)
{
    // Only data TShellDrop accepts is taken. A hidden window still accepts the drag but is not
    // brought forward.
    if (!TShellDrop::Accepts(event->mimeData()))
        return;
    // The window comes forward with its queue open, where the drop will show.
    if (isVisible()) {
        if (isMinimized())
            setWindowState(windowState() & ~Qt::WindowMinimized);
        raise();
        activateWindow();
        FPlayerHost->State()->SetPanelOpen(true);
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TfMain::dragMoveEvent(QDragMoveEvent *event)
{
    // Qt sends move events only after the enter was accepted, so every move here is accepted.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TfMain::dropEvent(QDropEvent *event)
{
    // The drop is left unaccepted when TShellDrop::Drop returns false.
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
    // Files go to the player first, then the window comes forward. Clearing only the minimised bit
    // keeps a maximised window maximised.
    SendFiles(files);
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

int TfMain::StoredState() const
{
    // The codes match TMainFormGeometry::State. Minimised is checked first, so it wins over
    // maximised.
    if (isMinimized())
        return 1;
    if (isMaximized())
        return 2;
    return 0;
}

void TfMain::closeEvent(QCloseEvent *event)
{
    // Storing the geometry and closing the database share one try, so a failed store skips
    // CloseMain. The close is accepted either way.
    try {
        // normalGeometry() is the restore size, which a maximised window keeps unchanged anyway.
        StoreMainFormGeometry(FDB, StoredState(), isMaximized() || isMinimized() ? normalGeometry().size() : size());
        FDB.CloseMain();
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("FormClose error ") + QString::fromUtf8(e.what()));
    }
    event->accept();
}

// ---- artist cards

void TfMain::ArtistOpen(const TArtistRef &artist)
{
    // Opening a card changes FCards, whose Changed signal updates the navigation, the player panel
    // and the search panel.
    FCards->ArtistOpen(artist);
}

void TfMain::MyArtistsAdd(int id, const QString &mbid, bool download, const QString &name)
{
    FArtists.Add(id, mbid, download, name);
}

void TfMain::MyArtistsSort()
{
    FArtists.Sort();
}

void TfMain::MyArtistsDel(int artistId)
{
    FArtists.Delete(FArtists.IndexOfId(artistId));
}

void TfMain::QueueDownload(TDownloadQueueType type, const QString &value)
{
    // Without a sync object, the item goes straight into the database through the DownloadAdd
    // query; the queue started in RunStartupBlock picks it up on a later run.
    if (FSync)
        FSync->Queue().Add(type, value);
    else
        FDB.Query("DownloadAdd").Bind(QStringLiteral("id_type"), int(type)).Bind(QStringLiteral("value"), value).Exec();
}

void TfMain::StartDownloads()
{
    if (FSync)
        FSync->Queue().Start();
}

void TfMain::ShowMessage(const QString &text)
{
    ShowMessageBox(this, QMessageBox::Information, QStringLiteral("Tunelark"), text);
}

void TfMain::ShowPlayerList()
{
    PlayerPanel()->ShowPlaylist(0);
}

void TfMain::UnsubscribeTop()
{
    // Only the top card can be unsubscribed; with no card open, nothing happens.
    TArtistCardFrame *card = FCards->Top();
    if (!card)
        return;
    QString question = QStringLiteral("Отписаться от ") + card->FArtistName + u'?';
    // The Last.fm note is added only when library sync is on and a session key is stored. The
    // question defaults to No.
    const bool lastfm = FDB.GetSetting(SettingsKeys::LastFMSynchLib) && !FDB.GetSetting(SettingsKeys::LastFMSessionKey).isEmpty();
    if (lastfm)
        question += QStringLiteral("\rИсполнитель будет удален из Last.fm");
    if (ShowMessageBox(this, QMessageBox::Question, QStringLiteral("Отписка"), question, QMessageBox::Yes | QMessageBox::No,
                       QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // The name is read before Unsubscribe, so the removal below does not read it from the card
    // afterwards.
    const QString name = card->FArtistName;
    FCards->Unsubscribe();
    // Its result goes where every Last.fm report's goes: a lost session signs out and asks.
    if (lastfm && FSources)
        FSources->Accounts().Scrobbler().RemoveArtist(ViewLastFM(), name, FDB.GetSetting(SettingsKeys::LastFMSessionKey));
    // Both news lists are reloaded, and their signals emitted, after the unsubscription.
    RefreshNewAlbums();
    RefreshNewConcerts();
}

void TfMain::AlbumArrived(int albumId, const QString &releaseGroupMBID)
{
    // Each piece on its own: a failure in one leaves the others done.
    try {
        FPlayer->AlbumArrived(albumId);
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("AlbumArrived error: ") + QString::fromUtf8(e.what()));
    }
    // Every open card is told of the album, not just the top one.
    for (TArtistCardFrame *card : FCards->Cards())
        card->AlbumArrived(albumId, releaseGroupMBID);
    emit AlbumDownloaded(albumId, releaseGroupMBID);
}

// ---- news, charts, search, region

void TfMain::RefreshNewAlbums()
{
    FNews->ShowAlbums(0);
    emit NewAlbumsChanged();
}

void TfMain::RefreshNewConcerts()
{
    FNews->ShowConcerts();
    emit NewConcertsChanged();
}

bool TfMain::NewConcertsShown() const
{
    return FNews->ConcertsShown();
}

void TfMain::ChartLoaded(TChartKind kind)
{
    FPopular->ChartLoaded(kind);
    // The kind is passed on as an int in the window's own signal.
    emit PopularChartLoaded(static_cast<int>(kind));
}

void TfMain::ChartFailed(TChartKind kind, const QString &message)
{
    FPopular->ChartFailed(kind, message);
    emit PopularChartFailed(static_cast<int>(kind), message);
}

TSearchPanel *TfMain::Search()
{
    // Built on first use, together with the search frame.
    if (!FSearchPanel) {
        FSearchFrame = new TSearchFrame(&FDB, FPlayer, this, this);
        FSearchPanel = new TSearchPanel(FSearchFrame, centralWidget());
        // An artist opened from the results shows above the panel's dimming: the panel goes.
        connect(FCards, &TArtistCards::Changed, FSearchPanel, [this] {
            if (FSearchPanel->Open() && FCards->Top())
                FSearchPanel->SlideOut();
        });
    }
    return FSearchPanel;
}

void TfMain::ChangeRegionAsked()
{
    // Nothing is asked in a non-interactive run.
    if (IsNonInteractive())
        return;
    bool ok = false;
    QString prompt = QString::fromUtf8(RegionDialogPrompt);
    // Carriage returns in the prompt become newlines for the input dialog.
    prompt.replace(u'\r', u'\n');
    const QString text = QInputDialog::getText(this, QString::fromUtf8(RegionDialogTitle), prompt, QLineEdit::Normal, QString(), &ok);
    // Cancel or blank input does nothing. A refused change shows ChangeRegion's message. A
    // successful one reloads concerts and turns on every open card's region filter.
    if (!ok || text.trimmed().isEmpty())
        return;
    const TRegionChangeResult result = ChangeRegion(FDB, text);
    if (!result.Changed) {
        ShowMessageBox(this, QMessageBox::Warning, QString::fromUtf8(RegionDialogTitle), result.Message);
        return;
    }
    FNews->ShowConcerts();
    for (TArtistCardFrame *card : FCards->Cards())
        card->SetRegionFilter(true);
}
