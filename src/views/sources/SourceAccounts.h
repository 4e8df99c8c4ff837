#pragma once

#include "services/AccountKeys.h"
#include "services/AccountTokens.h"
#include "services/Scrobbler.h"
#include "services/VKAuthorize.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class TDB;
class TDriveFolders;
class TLibrarySync;
class TPlayerFrame;
class TSourceSynchState;

// A folder chosen in a remote folder picker: its path and, on Google Drive, its identifier path.
struct TPickedFolder {
    QString Path;
    QString ID;
};

// What the accounts need from the screen: browsers, messages and pickers. The sources window fills it;
// tests put their own.
struct TSourcesUi {
    // The check reads each reached address: 0 go on, 1 signed in, 7 refused.
    using TCheck = std::function<int(const QString &address)>;
    // The sign-in window on url; its result: 1 signed in, 7 refused, anything else closed by hand.
    std::function<int(const QString &url, const TCheck &check)> SignIn;
    // The same in a hidden browser with the kept cookies (VK's silent renewal); true when signed in.
    std::function<bool(const QString &url, const TCheck &check)> SilentSignIn;
    // Signs out of VK in the browser engine; raises on a navigation error.
    std::function<void()> VKUserOut;
    // The user's default browser.
    std::function<void(const QString &url)> OpenUrl;
    // A warning (question: Yes and No, returns Yes) or an error message.
    std::function<bool(const QString &title, const QString &text, bool question)> Message;
    std::function<bool()> WindowVisible;
    // The remote folder picker of a page at a start folder; empty when cancelled.
    std::function<std::optional<TPickedFolder>(int page, const QString &path, const QString &id)> PickFolder;
};

// The sources window's logic: the pages, the sign-in and sign-out of every account, the tokens kept for
// the rest of the program and stored in the settings, the lost-authorisation notices of the workers,
// the Last.fm session and its scrobbler, and the drives' folder lists. Lives on the user-interface
// thread, created once after the database connects.
class TSourceAccounts : public QObject {
    Q_OBJECT
public:
    enum TPage { pLocalFiles = 0, pLastFM = 1, pVK = 2, pOneDrive = 3, pGoogleDrive = 4, pDropBox = 5 };
    static QStringList MenuCaptions() { return {"Локальные файлы", "Last.fm", "ВКонтакте", "OneDrive", "Google Drive", "DropBox"}; }

    TSourceAccounts(TDB &db, TLibrarySync &sync, TPlayerFrame *player, const TAccountKeys &keys = TAccountKeys::Configured(),
                    QObject *parent = nullptr);
    ~TSourceAccounts() override;

    void SetUi(TSourcesUi ui);
    TAccountTokens &Tokens() const;
    TLibrarySync &Sync() { return FSync; }
    TScrobbler &Scrobbler() { return FScrobbler; }

    int Page() const { return FPage; }
    void SelectPage(int page);
    // The page shows its configuration (signed in) rather than its sign-in.
    bool SignedIn(int page) const;
    QString Error(int page) const { return FErrors[page]; }
    TSourceSynchState *SynchState(int page) const;
    TDriveFolders *Folders(int page) const;

    // Window activation, application activation: completes a pending Last.fm sign-in.
    void Activated() { LastFMComplete(); }
    // Window closing: forgets a pending Last.fm sign-in and hides the error labels.
    void Closed();

    // --- Last.fm ---
    QString LastFMSessionName() const { return Tokens().Token(TAccount::LastFM).User; }
    bool LastFMBrowserOpened() const { return FLastFMBrowserOpened; }
    void LastFMLogin();
    // True when a pending sign-in completed now.
    bool LastFMComplete();
    void LastFMLogout();
    bool LastFMScrobble() const { return FScrobbler.Enabled(); }
    void SetLastFMScrobble(bool on);
    bool LastFMScrobbleNoneBD() const { return FScrobbler.NoneBD(); }
    void SetLastFMScrobbleNoneBD(bool on);
    // A report's or the unsubscribe's result code (the session may be gone).
    void LastFMResultCode(int code) { FScrobbler.HandleResultCode(code); }

    // --- VK ---
    void VKLogin();
    void VKSignedIn(const QString &token, const QString &userId);
    void VKLogout();
    void VKLostConnection();
    bool VKAudiosSources() const { return FVKAudiosSources; }
    void SetVKAudiosSources(bool on);
    void VKSaveAccessTokenInDB();

    // --- OneDrive ---
    void OneDriveLogin();
    // The sign-in window caught the redirect: exchanges its code.
    void OneDriveAuthorized(const QString &code);
    void OneDriveLogout();
    void OneDriveLostAuth();
    void OneDriveSaveTokensInDB();

    // --- Google Drive ---
    void GoogleLogin();
    void GoogleAuthorized(const QString &code);
    void GoogleLogout();
    void GoogleDriveTokenHasBeenRevoked();
    void GoogleDriveSaveTokensInDB();

    // --- DropBox ---
    void DropBoxLogin();
    bool DropBoxCodeShown() const { return FDropBoxCodeShown; }
    void DropBoxContinue(const QString &code);
    void DropBoxLogout();
    void DropBoxExpiredToken();

    // --- Drive folder lists (OneDrive, Google Drive, DropBox pages) ---
    void FolderAdd(int page);
    void FolderEdit(int page, int index);
    void FolderDelete(int page, int index);

signals:
    void Changed();
    // Show the window on a page (lost-connection questions answered Yes).
    void ShowRequested(int page);

private:
    void SetError(int page, const QString &text);
    // A service built without its application key: said on its page, nothing opened.
    bool Configured(int page, const QString &key, const QString &service);
    bool Message(const QString &title, const QString &text, bool question);
    void LostQuestion(int page, const QString &service, const QString &title);
    void StopRun(TSourceSynchState &state);
    void StatusChanged(int status);
    // Runs fn off this thread while the window keeps turning; rethrows its failure here.
    void Aside(const std::function<void()> &fn);

    TDB &FDB;
    TLibrarySync &FSync;
    // The synchronisation may go first when the program's windows are torn down.
    QPointer<TLibrarySync> FSyncAlive;
    QPointer<TPlayerFrame> FPlayer;
    TAccountKeys FKeys;
    // The keys as they are now (the user may have pasted new ones since).
    TAccountKeys Keys() const { return FKeys.Resolved(); }
    TSourcesUi FUi;
    TVKAuthorize FVKAuth;
    TScrobbler FScrobbler;
    int FPage = pLocalFiles;
    QString FErrors[6];
    bool FVKAudiosSources = false;
    bool FLastFMBrowserOpened = false;
    QString FLastFMToken;
    bool FDropBoxCodeShown = false;
};
