#pragma once

#include "views/library/ArtistList.h"
#include "app/MainNavigation.h"
#include "sync/SyncViews.h"
#include "views/library/ArtistCardFrame.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>

class QLabel;
class QStackedWidget;
class QSystemTrayIcon;
class TDB;
class TLibrarySync;
class TPlayerFrame;
class TPlayerHost;
class TPlayerPanel;
class TfSources;
class TArtistTilesView;
class TArtistCards;
class TArtistCardsView;
class TIconButton;
class TLeftMenuState;
class TNavigationBar;
class TRadio;
class TfSettings;
class TTLMenu;
struct TRadioConfig;
class TRadioView;
class TShellDrop;
class TNewsTab;
class TPopular;
class TSearchFrame;
class TSearchPanel;

// The main window: the header (menu, search, the player's control), the navigation bar with the section
// switch, one content layer per section with the artist cards above them, the player's panel, the search
// panel and the left menu sliding over it all, and the tray icon. It is also where the background work
// reports: the artist list, the tray balloon, and signals for the news, artist cards and popular view.
class TfMain : public QMainWindow,
               public IArtistTilesView,
               public INewsView,
               public ITrayNotifier,
               public IAlbumsView,
               public IChartsView,
               public ICardHost {
    Q_OBJECT
public:
    explicit TfMain(TDB &db, QWidget *parent = nullptr);

    // The synchronisation and the state of its sources with their settings; made once the database is
    // connected and before the start-up block, which starts its threads.
    void CreateSync();
    TLibrarySync *Sync() { return FSync; }
    // "Источники", made with the synchronisation; shown by the navigation bar's button.
    TfSources *Sources() const { return FSources; }
    TArtistList &Artists() { return FArtists; }

    // The guarded part of the start-up: geometry, region, the master synchronisation thread and the
    // download queue. An error is logged as "FormCreate error" and skips the rest of the block; the
    // window still opens. Then the artist list is filled.
    void RunStartupBlock();
    // Fills the artist list from the library; a database error shows in the artists' layer.
    void FillArtistList();
    // Shows the window in the state the settings ask for.
    void ShowAsStored();
    // Another instance asked for this window: restore a minimised window and bring it to the front;
    // files it was given play.
    void RestoreFromOtherInstance(const QStringList &files);
    // Files handed over by the shell or the command line: the player's queue, played once the window shows.
    void SendFiles(const QStringList &files);
    // The remote-control window, shown by the left menu's "Пульт ДУ".
    void SetRemoteControl(QWidget *remoteControl);
    // The update window, shown by the left menu's "Проверить обновления".
    void SetUpdateWindow(QWidget *updateWindow);
    TPlayerFrame *Player() const { return FPlayer; }
    TPlayerPanel *PlayerPanel() const;
    // The player's control, drop-down panel and full screen.
    TPlayerHost *PlayerHost() const { return FPlayerHost; }
    // The radio section: the saved radios are loaded and the view takes the section's layer; the
    // navigation bar's "Добавить радио" opens its station window.
    void CreateRadio(const TRadioConfig &config);
    TRadio *Radio() const { return FRadio; }
    TRadioView *RadioView() const { return FRadioView; }
    // What is dropped on the window: files and YouTube or SoundCloud addresses.
    TShellDrop *Drop() const { return FDrop; }

    TMainNavigation &Navigation() { return FNavigation; }
    TNavigationBar *NavigationBar() const { return FNavigationBar; }
    // The layer of the section shown.
    QWidget *CurrentSection() const;
    TIconButton *MenuButton() const { return FMenuButton; }
    TIconButton *SearchButton() const { return FSearchButton; }
    // The left menu, made on first use.
    TLeftMenuState *MenuState() const { return FMenuState; }
    TTLMenu *LeftMenu() const { return FLeftMenu; }
    void OpenLeftMenu();
    void OpenSearch();
    // "Настройки", made each time it opens and freed when closed.
    void ShowSettings();
    TfSettings *Settings() const;
    QSystemTrayIcon *Tray() const { return FTray; }
    // Closes the left menu or the search panel, the topmost first; false when neither was open.
    bool CloseSidePanels();
    // The window state as stored: 0 normal, 1 minimised, 2 maximised.
    int StoredState() const;

    // IArtistTilesView
    void ArtistsAdded(const QList<TNewArtist> &artists) override;
    void ArtistDownloadQueued(int id, const QString &mbid) override;
    void ArtistAlbumsArrived(const QString &mbid, int id) override;
    void ArtistImageChanged(int id) override;
    // INewsView: the news section.
    void RefreshNewAlbums() override;
    void RefreshNewConcerts() override;
    bool NewConcertsShown() const override;
    // ITrayNotifier
    void ShowBalloon(const QString &text) override;
    // IAlbumsView, IChartsView: for the artist cards and the popular view.
    void AlbumArrived(int albumId, const QString &releaseGroupMBID) override;
    void ChartLoaded(TChartKind kind) override;
    void ChartFailed(TChartKind kind, const QString &message) override;

    // ICardHost: what the artist cards ask of the window.
    TArtistCards *Cards() const { return FCards; }
    void ArtistOpen(const TArtistRef &artist) override;
    void MyArtistsAdd(int id, const QString &mbid, bool download, const QString &name) override;
    void MyArtistsSort() override;
    void MyArtistsDel(int artistId) override;
    void QueueDownload(TDownloadQueueType type, const QString &value) override;
    void StartDownloads() override;
    void ShowMessage(const QString &text) override;
    void ShowPlayerList() override;
    // "Отписаться": asks, then the top card unsubscribes its artist.
    void UnsubscribeTop();
    // The region question ("Изменить регион"); on a change the concerts are shown again.
    void ChangeRegionAsked();
    TNewsTab *News() const { return FNews; }
    TPopular *Popular() const { return FPopular; }
    // The search panel, made on first use.
    TSearchPanel *Search();

signals:
    void NewAlbumsChanged();
    void NewConcertsChanged();
    void AlbumDownloaded(int albumId, const QString &releaseGroupMBID);
    void ArtistPictureChanged(int artistId);
    void PopularChartLoaded(int kind);
    void PopularChartFailed(int kind, const QString &message);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void CreateHeaderButtons();
    void CreateTray();
    QWidget *CreateArtistsLayer(QWidget *parent);
    void ShowArtists();
    void ShowSection(int section);
    void RunMenuEntry(int entry);
    static void ShowWindow(QWidget *window);

    TDB &FDB;
    TMainNavigation FNavigation;
    TNavigationBar *FNavigationBar = nullptr;
    TIconButton *FMenuButton = nullptr;
    TIconButton *FSearchButton = nullptr;
    TLeftMenuState *FMenuState = nullptr;
    TTLMenu *FLeftMenu = nullptr;
    QPointer<QWidget> FSettings;
    QPointer<QWidget> FRemoteControl;
    QPointer<QWidget> FUpdateWindow;
    QStackedWidget *FLayers = nullptr;
    bool FShowMaximized = false;
    TArtistList FArtists;
    TArtistTilesView *FArtistTiles = nullptr;
    QLabel *FArtistsCaption = nullptr;
    TArtistCards *FCards = nullptr;
    TArtistCardsView *FCardsView = nullptr;
    TNewsTab *FNews = nullptr;
    TPopular *FPopular = nullptr;
    TSearchFrame *FSearchFrame = nullptr;
    TSearchPanel *FSearchPanel = nullptr;
    QSystemTrayIcon *FTray = nullptr;
    TLibrarySync *FSync = nullptr;
    TfSources *FSources = nullptr;
    TPlayerFrame *FPlayer = nullptr;
    TPlayerHost *FPlayerHost = nullptr;
    TShellDrop *FDrop = nullptr;
    TRadio *FRadio = nullptr;
    TRadioView *FRadioView = nullptr;
};
