#pragma once

#include "views/sources/SourceAccounts.h"

#include <QWidget>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class TSignInBrowser;

// "Источники": the menu of the sources and one page each, with its sign-in layer and its
// configuration layer (account, synchronisation panel, folders). Created once after the database
// connects and kept until the program ends; closing only hides it.
class TfSources : public QWidget {
    Q_OBJECT
public:
    // browserStorage: where the sign-in browser keeps its cookies (empty: not kept).
    TfSources(TDB &db, TLibrarySync &sync, TPlayerFrame *player, const QString &browserStorage,
              const TAccountKeys &keys = TAccountKeys::Configured(), QWidget *parent = nullptr);
    ~TfSources() override;

    TSourceAccounts &Accounts() { return *FAccounts; }
    // Shows the window on a page (the main window's button, the lost-connection questions).
    void ShowPage(int page);
    TSignInBrowser &Browser();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *LocalFilesPage();
    QWidget *LastFMPage();
    QWidget *VKPage();
    QWidget *DrivePage(int page, const QString &description);
    QWidget *AuthLayer(int page, const QString &name, const QString &description, QPushButton **login);
    QWidget *AccountRow(QWidget *parent, const QString &logoutName, const std::function<void()> &logout, QLabel **name = nullptr);
    void Refresh();

    std::unique_ptr<TSourceAccounts> FAccounts;
    QString FBrowserStorage;
    std::unique_ptr<TSignInBrowser> FBrowser;
    QListWidget *FMenu;
    QStackedWidget *FPages;
    QStackedWidget *FLayers[6] = {};
    QLabel *FErrors[6] = {};
    QLabel *FLastFMName = nullptr;
    QCheckBox *FScrobble = nullptr;
    QCheckBox *FScrobbleNoneBD = nullptr;
    QCheckBox *FVKAudiosSources = nullptr;
    QLineEdit *FDropBoxCode = nullptr;
    QPushButton *FDropBoxContinue = nullptr;
};
