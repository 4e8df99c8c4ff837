/*
 * Builds the sources window: a menu of pages on the left and a stack of pages on the right. The
 * menu order, the order of the stacked pages and the TSourceAccounts page numbers must match,
 * since Refresh uses the one page number for both. Every account page is itself a stack with a
 * sign-in layer at index 0 and a settings layer at index 1. TSourceAccounts holds the logic and
 * gets its UI hooks through TSourcesUi. Its Changed signal drives Refresh, which shows the state
 * of all pages at once.
 */
#include "views/sources/SourcesWindow.h"

#include "support/Endpoints.h"
#include "sync/LibrarySync.h"
#include "views/sources/SourcesFolders.h"
#include "views/sources/SourcesSynch.h"
#include "views/sources/DriveFoldersView.h"
#include "views/sources/SignInBrowser.h"
#include "views/sources/SourceSelectDirDialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QLabel *Bold(const QString &text, QWidget *parent, const QString &name = {})
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 2);
    label->setFont(font);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

QLabel *Wrapped(const QString &text, QWidget *parent, const QString &name = {})
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

} // namespace

TfSources::TfSources(TDB &db, TLibrarySync &sync, TPlayerFrame *player, const QString &browserStorage,
                     const TAccountKeys &keys, QWidget *parent)
    : QWidget(parent, Qt::Window), FAccounts(std::make_unique<TSourceAccounts>(db, sync, player, keys)),
      FBrowserStorage(browserStorage)
{
    setObjectName(QStringLiteral("fSources"));
    setWindowTitle(QStringLiteral("Источники"));
    resize(820, 600);

    // These callbacks are how TSourceAccounts reaches the UI: the sign-in browser, message boxes,
    // opening links and the remote folder picker.
    TSourcesUi ui;
    ui.SignIn = [this](const QString &url, const TSourcesUi::TCheck &check) { return Browser().SignIn(this, url, check); };
    ui.SilentSignIn = [this](const QString &url, const TSourcesUi::TCheck &check) { return Browser().Silent(url, check); };
    ui.VKUserOut = [this] { Browser().VKUserOut(Endpoint(QStringLiteral("vk-web"))); };
    ui.OpenUrl = [](const QString &url) { QDesktopServices::openUrl(QUrl(url)); };
    ui.Message = [this](const QString &title, const QString &text, bool question) {
        // Scripted runs and tests answer with the default button.
        if (qEnvironmentVariable("TUNELARK_NONINTERACTIVE") == u"1")
            return false;
        // A question defaults to No. A plain warning always returns false.
        if (question)
            return QMessageBox::warning(this, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
        QMessageBox::warning(this, title, text);
        return false;
    };
    ui.WindowVisible = [this] { return isVisible(); };
    // The page number is mapped to the picker kind; any page other than OneDrive or Google Drive
    // is treated as DropBox.
    ui.PickFolder = [this](int page, const QString &path, const QString &id) -> std::optional<TPickedFolder> {
        const TSourceSelectDir::TKind kind = page == TSourceAccounts::pOneDrive      ? TSourceSelectDir::sdOneDrive
                                             : page == TSourceAccounts::pGoogleDrive ? TSourceSelectDir::sdGoogleDrive
                                                                                     : TSourceSelectDir::sdDropBox;
        TfSourceSelectDir picker(kind, FAccounts->Tokens(), path, id, this);
        // Rejecting the picker, including through its lost-authorisation close, returns no folder.
        if (picker.exec() != QDialog::Accepted)
            return std::nullopt;
        QString chosen = picker.Logic().Path();
        QString ids = picker.Logic().IdPath();
        // Trailing backslashes are removed only from Google Drive paths, e.g. "Google
        // Drive\Music\" with "root\abc\" becomes "Google Drive\Music" with "root\abc".
        if (kind == TSourceSelectDir::sdGoogleDrive) {
            while (chosen.endsWith(u'\\'))
                chosen.chop(1);
            while (ids.endsWith(u'\\'))
                ids.chop(1);
        }
        return TPickedFolder{chosen, ids};
    };
    // The hooks are set before the pages are built and before the first SelectPage.
    FAccounts->SetUi(ui);

    auto *layout = new QHBoxLayout(this);
    FMenu = new QListWidget(this);
    FMenu->setObjectName(QStringLiteral("SourcesMenuItems"));
    FMenu->addItems(TSourceAccounts::MenuCaptions());
    FMenu->setFixedWidth(180);
    layout->addWidget(FMenu);
    FPages = new QStackedWidget(this);
    FPages->setObjectName(QStringLiteral("LayerControl1"));
    // Pages are added in page-number order: local files, Last.fm, VK, OneDrive, Google Drive,
    // DropBox.
    FPages->addWidget(LocalFilesPage());
    FPages->addWidget(LastFMPage());
    FPages->addWidget(VKPage());
    FPages->addWidget(DrivePage(TSourceAccounts::pOneDrive,
                                QStringLiteral("Авторизация в OneDrive позволит синхронизировать все аудиозаписи, без необходимость загрузки файлов на компьютер")));
    FPages->addWidget(DrivePage(TSourceAccounts::pGoogleDrive,
                                QStringLiteral("Авторизация в Google Диск позволит синхронизировать все аудиозаписи, без необходимость загрузки файлов на компьютер")));
    FPages->addWidget(DrivePage(TSourceAccounts::pDropBox,
                                QStringLiteral("Авторизация в DropBox позволит синхронизировать все аудиозаписи, без необходимость загрузки файлов на компьютер")));
    layout->addWidget(FPages, 1);

    // Choosing a menu row only asks TSourceAccounts to select that page. The visible page changes
    // when its Changed signal reaches Refresh.
    connect(FMenu, &QListWidget::currentRowChanged, FAccounts.get(), &TSourceAccounts::SelectPage);
    connect(FAccounts.get(), &TSourceAccounts::Changed, this, &TfSources::Refresh);
    connect(FAccounts.get(), &TSourceAccounts::ShowRequested, this, &TfSources::ShowPage);
    // Activated runs both when the application becomes active and when this window is activated,
    // as handled in event.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            FAccounts->Activated();
    });
    // Refresh runs only after every page exists, because it sets the layers, error labels and
    // checkboxes of all pages.
    FAccounts->SelectPage(TSourceAccounts::pLocalFiles);
    Refresh();
}

TfSources::~TfSources() = default;

TSignInBrowser &TfSources::Browser()
{
    // The browser is created on first use. A non-empty storage folder is created on disk before
    // the browser opens it.
    if (!FBrowser) {
        if (!FBrowserStorage.isEmpty())
            QDir().mkpath(FBrowserStorage);
        FBrowser = std::make_unique<TSignInBrowser>(FBrowserStorage);
    }
    return *FBrowser;
}

void TfSources::ShowPage(int page)
{
    // ShowPage selects the page before showing the window, then brings the window to the front.
    FAccounts->SelectPage(page);
    show();
    raise();
    activateWindow();
}

bool TfSources::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        FAccounts->Activated();
    return QWidget::event(event);
}

void TfSources::closeEvent(QCloseEvent *event)
{
    // TSourceAccounts is told about the close before the base class handles the event.
    FAccounts->Closed();
    QWidget::closeEvent(event);
}

// Builds the sign-in layer and registers its error label under the page number for Refresh. The
// login button comes back through the out-parameter so the caller can connect it.
QWidget *TfSources::AuthLayer(int page, const QString &name, const QString &description, QPushButton **login)
{
    // Created without a parent; the page's QStackedWidget takes ownership when it is added there.
    auto *layer = new QWidget();
    layer->setObjectName(name);
    auto *layout = new QVBoxLayout(layer);
    layout->addWidget(Bold(QStringLiteral("Аккаунт"), layer, QStringLiteral("Title")));
    layout->addWidget(Wrapped(description, layer, QStringLiteral("Description")));
    FErrors[page] = Wrapped(QString(), layer, QStringLiteral("Error"));
    FErrors[page]->setStyleSheet(QStringLiteral("color: #c0392b"));
    layout->addWidget(FErrors[page]);
    *login = new QPushButton(QStringLiteral("Вход"), layer);
    (*login)->setObjectName(QStringLiteral("Auth"));
    auto *row = new QHBoxLayout();
    row->addWidget(*login);
    row->addStretch(1);
    layout->addLayout(row);
    return layer;
}

QWidget *TfSources::AccountRow(QWidget *parent, const QString &logoutName, const std::function<void()> &logout, QLabel **name)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Bold(QStringLiteral("Аккаунт"), box));
    auto *row = new QHBoxLayout();
    // A null name pointer leaves out the session-name label, as on the VK and drive pages.
    if (name) {
        *name = new QLabel(box);
        (*name)->setObjectName(QStringLiteral("SessionName"));
        row->addWidget(*name);
    }
    auto *out = new QPushButton(QStringLiteral("Выход"), box);
    out->setObjectName(logoutName);
    row->addWidget(out);
    row->addStretch(1);
    layout->addLayout(row);
    connect(out, &QPushButton::clicked, this, logout);
    return box;
}

QWidget *TfSources::LocalFilesPage()
{
    auto *page = new QWidget();
    page->setObjectName(QStringLiteral("LocalFilesConfig"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(Bold(QStringLiteral("Локальные файлы"), page));
    // The folder list widget edits the sync's local-files folders directly.
    layout->addWidget(new TSourcesFolders(FAccounts->Sync().LocalFilesFolders(), page), 1);
    // Folders the watch cannot follow (its limit, network disks), said once; their runs go on.
    auto *notice = new QLabel(page);
    notice->setObjectName(QStringLiteral("LocalFilesWatchNotice"));
    notice->setWordWrap(true);
    TLocalFilesWatch &watch = FAccounts->Sync().LocalFilesWatch();
    // The label is hidden whenever the watch has no notice.
    const auto showNotice = [notice, &watch] {
        notice->setText(watch.Notice());
        notice->setVisible(!notice->text().isEmpty());
    };
    // The label is the context of the connection, so the connection ends when the label is
    // destroyed.
    connect(&watch, &TLocalFilesWatch::NoticeChanged, notice, showNotice);
    showNotice();
    layout->addWidget(notice);
    layout->addWidget(new TSourcesSynch(FAccounts->Sync().LocalFilesSynch(), page));
    return page;
}

QWidget *TfSources::LastFMPage()
{
    const int p = TSourceAccounts::pLastFM;
    // The auth layer goes in first (index 0) and the settings layer second (index 1), matching
    // Refresh's SignedIn choice.
    FLayers[p] = new QStackedWidget();
    QPushButton *login = nullptr;
    FLayers[p]->addWidget(AuthLayer(p, QStringLiteral("LastFMAuth"),
                                    QStringLiteral("Авторизация в Last.fm позволит добавить исполнителей вашей библиотеки Last.fm и отправлять прослушанные композиции"),
                                    &login));
    connect(login, &QPushButton::clicked, FAccounts.get(), &TSourceAccounts::LastFMLogin);
    auto *config = new QWidget();
    config->setObjectName(QStringLiteral("LastFMConfig"));
    auto *layout = new QVBoxLayout(config);
    layout->addWidget(AccountRow(config, QStringLiteral("Logout"), [this] { FAccounts->LastFMLogout(); }, &FLastFMName));
    FScrobble = new QCheckBox(QStringLiteral("включить скробблинг композиций в Last.fm"), config);
    FScrobble->setObjectName(QStringLiteral("LastFMScrobble"));
    FScrobbleNoneBD = new QCheckBox(QStringLiteral("скробблинг композиций не в моей коллекции"), config);
    FScrobbleNoneBD->setObjectName(QStringLiteral("LastFMScrobbleNoneBD"));
    layout->addWidget(FScrobble);
    layout->addWidget(FScrobbleNoneBD);
    connect(FScrobble, &QCheckBox::clicked, FAccounts.get(), &TSourceAccounts::SetLastFMScrobble);
    connect(FScrobbleNoneBD, &QCheckBox::clicked, FAccounts.get(), &TSourceAccounts::SetLastFMScrobbleNoneBD);
    layout->addWidget(Bold(QStringLiteral("Синхронизация аудиозаписей"), config));
    layout->addWidget(new TSourcesSynch(FAccounts->Sync().LastFMSynchLib(), config));
    layout->addStretch(1);
    FLayers[p]->addWidget(config);
    return FLayers[p];
}

QWidget *TfSources::VKPage()
{
    const int p = TSourceAccounts::pVK;
    FLayers[p] = new QStackedWidget();
    QPushButton *login = nullptr;
    FLayers[p]->addWidget(AuthLayer(p, QStringLiteral("VKAuth"),
                                    QStringLiteral("Авторизация ВКонтакте позволит получить доступ к своим исполнителям и аудиозаписям"), &login));
    connect(login, &QPushButton::clicked, FAccounts.get(), &TSourceAccounts::VKLogin);
    auto *config = new QWidget();
    config->setObjectName(QStringLiteral("VKConfig"));
    auto *layout = new QVBoxLayout(config);
    layout->addWidget(AccountRow(config, QStringLiteral("VKOut"), [this] { FAccounts->VKLogout(); }));
    layout->addWidget(Bold(QStringLiteral("Источник песен"), config));
    FVKAudiosSources = new QCheckBox(QStringLiteral("использовать ВКонтакте как источник песен"), config);
    FVKAudiosSources->setObjectName(QStringLiteral("VKAudiosSources"));
    layout->addWidget(FVKAudiosSources);
    connect(FVKAudiosSources, &QCheckBox::clicked, FAccounts.get(), &TSourceAccounts::SetVKAudiosSources);
    layout->addWidget(Bold(QStringLiteral("Синхронизация аудиозаписей"), config));
    layout->addWidget(new TSourcesSynch(FAccounts->Sync().VKSynchAudios(), config));
    layout->addStretch(1);
    FLayers[p]->addWidget(config);
    return FLayers[p];
}

QWidget *TfSources::DrivePage(int p, const QString &description)
{
    // These arrays are indexed by page number. Only the slots of the three drive pages are used
    // here.
    static const char *const AuthNames[] = {"", "", "", "OneDriveAuth", "GoogleDriveAuth", "DropBoxAuthL"};
    static const char *const ConfigNames[] = {"", "", "", "OneDriveConfig", "GoogleDriveConfig", "DropBoxConfig"};
    FLayers[p] = new QStackedWidget();
    QPushButton *login = nullptr;
    QWidget *auth = AuthLayer(p, QString::fromLatin1(AuthNames[p]), description, &login);
    if (p == TSourceAccounts::pDropBox) {
        // The code DropBox shows the user in the browser is pasted back here.
        FDropBoxCode = new QLineEdit(auth);
        FDropBoxCode->setObjectName(QStringLiteral("Code"));
        FDropBoxCode->setPlaceholderText(QStringLiteral("Код"));
        FDropBoxContinue = new QPushButton(QStringLiteral("Продолжить"), auth);
        FDropBoxContinue->setObjectName(QStringLiteral("Continue"));
        auto *row = new QHBoxLayout();
        row->addWidget(FDropBoxCode, 1);
        row->addWidget(FDropBoxContinue);
        // The AuthLayer layout is a QVBoxLayout, so the cast holds. The code row sits below the
        // login button.
        static_cast<QVBoxLayout *>(auth->layout())->addLayout(row);
        connect(FDropBoxContinue, &QPushButton::clicked, this, [this] { FAccounts->DropBoxContinue(FDropBoxCode->text()); });
        // The code field is cleared before a new DropBox login so no old code is sent with
        // Continue.
        connect(login, &QPushButton::clicked, this, [this] {
            FDropBoxCode->clear();
            FAccounts->DropBoxLogin();
        });
    } else if (p == TSourceAccounts::pOneDrive) {
        connect(login, &QPushButton::clicked, FAccounts.get(), &TSourceAccounts::OneDriveLogin);
    } else {
        connect(login, &QPushButton::clicked, FAccounts.get(), &TSourceAccounts::GoogleLogin);
    }
    // The stretch is added after any DropBox row so the auth widgets stay at the top.
    static_cast<QVBoxLayout *>(auth->layout())->addStretch(1);
    FLayers[p]->addWidget(auth);

    auto *config = new QWidget();
    config->setObjectName(QString::fromLatin1(ConfigNames[p]));
    auto *layout = new QVBoxLayout(config);
    layout->addWidget(AccountRow(config, QStringLiteral("Logout"), [this, p] {
        if (p == TSourceAccounts::pOneDrive)
            FAccounts->OneDriveLogout();
        else if (p == TSourceAccounts::pGoogleDrive)
            FAccounts->GoogleLogout();
        else
            FAccounts->DropBoxLogout();
    }));
    layout->addWidget(Bold(QStringLiteral("Синхронизация аудиозаписей"), config));
    // The sync panel and the folder view of a drive page come from TSourceAccounts by page number.
    layout->addWidget(new TSourcesSynch(*FAccounts->SynchState(p), config));
    layout->addWidget(new TDriveFoldersView(*FAccounts, p, *FAccounts->Folders(p), config), 1);
    FLayers[p]->addWidget(config);
    return FLayers[p];
}

void TfSources::Refresh()
{
    const int page = FAccounts->Page();
    // setCurrentRow emits currentRowChanged only when the row differs, which calls SelectPage with
    // the page already current.
    if (FMenu->currentRow() != page)
        FMenu->setCurrentRow(page);
    FPages->setCurrentIndex(page);
    // This covers every account page from Last.fm to DropBox, each of which filled its FLayers and
    // FErrors slots when built.
    for (int p = TSourceAccounts::pLastFM; p <= TSourceAccounts::pDropBox; ++p) {
        FLayers[p]->setCurrentIndex(FAccounts->SignedIn(p) ? 1 : 0);
        FErrors[p]->setText(FAccounts->Error(p));
        FErrors[p]->setVisible(!FAccounts->Error(p).isEmpty());
    }
    FLastFMName->setText(FAccounts->LastFMSessionName());
    FScrobble->setChecked(FAccounts->LastFMScrobble());
    FScrobbleNoneBD->setChecked(FAccounts->LastFMScrobbleNoneBD());
    // The option to scrobble tracks outside the collection can be changed only while scrobbling is
    // on.
    FScrobbleNoneBD->setEnabled(FAccounts->LastFMScrobble());
    FVKAudiosSources->setChecked(FAccounts->VKAudiosSources());
    // The DropBox code field and Continue button appear only while TSourceAccounts is waiting for
    // a code.
    FDropBoxCode->setVisible(FAccounts->DropBoxCodeShown());
    FDropBoxContinue->setVisible(FAccounts->DropBoxCodeShown());
}
