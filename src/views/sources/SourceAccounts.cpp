/*
 * Keeps the sources window's state and carries each account from sign-in to sign-out. The
 * constructor wires the shared TAccountTokens: workers hand token saves and lost authorisations
 * back through SetUi callbacks that dispatch per account to the methods below, and VK gets a
 * silent-renewal renewer. Logins take the current Keys(), go through the FUi sign-in window or the
 * default browser, exchange codes in Aside, then store the token in Tokens() and the settings and
 * switch on that account's synchronisation. Logouts stop a running synchronisation first, then
 * clear the token, the settings and the folder lists, and drop the service's sources from the
 * player's tracks.
 */
#include "views/sources/SourceAccounts.h"

#include "player/AccountAudioStream.h"
#include "player/PlayerFrame.h"
#include "player/TrackItem.h"
#include "services/AccountCalls.h"
#include "services/CloudErrors.h"
#include "services/DropBoxAuth.h"
#include "services/GoogleAuth.h"
#include "services/LastFM.h"
#include "services/OneDriveAuth.h"
#include "services/ServiceErrors.h"
#include "storage/DB.h"
#include "support/Errors.h"
#include "support/Log.h"
#include "support/UiHandBack.h"
#include "sync/LibrarySync.h"
#include "sync/LocalFilesFolders.h"

#include <QCoreApplication>
#include <atomic>
#include <thread>

namespace {

QString ErrorText(const std::exception &e)
{
    // An EError carries its own message; any other exception falls back to what(), read as UTF-8.
    return dynamic_cast<const EError *>(&e) ? static_cast<const EError &>(e).Message() : QString::fromUtf8(e.what());
}

} // namespace

// FSyncAlive watches the same synchronisation so that the destructor can tell whether it still
// exists. The scrobbler is given a factory over the synchronisation's context rather than a ready
// client.
TSourceAccounts::TSourceAccounts(TDB &db, TLibrarySync &sync, TPlayerFrame *player, const TAccountKeys &keys, QObject *parent)
    : QObject(parent), FDB(db), FSync(sync), FSyncAlive(&sync), FPlayer(player), FKeys(keys), FScrobbler([&sync] { return sync.Context().NewLastFM(); })
{
    TAccountTokens &tokens = Tokens();
    // Workers hand token saving and lost authorisations over to here.
    tokens.SetUi(
        this,
        [this](TAccount account) {
            // Only OneDrive, Google and VK are saved from here; any other account's save request
            // falls to the default branch and is dropped.
            switch (account) {
            case TAccount::OneDrive:
                OneDriveSaveTokensInDB();
                break;
            case TAccount::Google:
                GoogleDriveSaveTokensInDB();
                break;
            case TAccount::VK:
                VKSaveAccessTokenInDB();
                break;
            default:
                break;
            }
        },
        [this](TAccount account) {
            // Last.fm falls to the default branch; its lost session is handled by the scrobbler's
            // SessionLost handler below.
            switch (account) {
            case TAccount::OneDrive:
                OneDriveLostAuth();
                break;
            case TAccount::Google:
                GoogleDriveTokenHasBeenRevoked();
                break;
            case TAccount::DropBox:
                DropBoxExpiredToken();
                break;
            case TAccount::VK:
                VKLostConnection();
                break;
            default:
                break;
            }
        });
    InstallCloudRenewers(tokens, FKeys);
    // FVKAuth is prepared here once, and again by VKLogin before each sign-in, with the keys as
    // they are at that moment.
    FVKAuth.AuthMobile(Keys().VKAppID, VKScope(vkaAudio), vkadPopup);
    // VK renews silently in a hidden browser that still knows the user; it runs here, the worker waits.
    tokens.SetRenewer(TAccount::VK, [this](const TAccountToken &current) {
        bool renewed = false;
        QString token;
        HandBack(this, [&] {
            if (!FUi.SilentSignIn)
                return;
            // A fresh authoriser for each renewal leaves FVKAuth, which VKLogin uses, untouched.
            TVKAuthorize auth;
            auth.AuthMobile(Keys().VKAppID, VKScope(vkaAudio), vkadPopup);
            renewed = FUi.SilentSignIn(auth.URL, [&](const QString &address) { return int(auth.CheckRedirect(address)); });
            token = auth.AccessToken;
        });
        // No UI set, a refused or timed-out silent sign-in, or an empty token all throw, so the
        // worker gets an error rather than a blank token. Only Access changes in the returned
        // token; refresh and user carry over from current.
        if (!renewed || token.isEmpty())
            throw EVKRenewalFailed();
        TAccountToken next = current;
        next.Access = token;
        return next;
    });
    // The destructor clears the VK, OneDrive, Google Drive and DropBox resolvers and the token
    // check of TSourceKinds again.
    RegisterAccountSourceKinds(tokens);

    // The Last.fm session and the scrobbler.
    FScrobbler.SetSessionKey(tokens.Access(TAccount::LastFM));
    if (tokens.SignedIn(TAccount::LastFM)) {
        FScrobbler.SetEnabled(FDB.GetSetting(SettingsKeys::LastFMScrobble));
        FScrobbler.SetNoneBD(FDB.GetSetting(SettingsKeys::LastFMScrobbleNoneBD));
    }
    connect(&FScrobbler, &TScrobbler::SessionLost, this, [this](int code) {
        // Signs out before asking, so the page shows the sign-in whatever the answer. Yes selects
        // the Last.fm page and asks for the window.
        LastFMLogout();
        if (Message(QStringLiteral("LastFM error"),
                    QStringLiteral("Потерина связь с аккаунтом Last.fm (код %1)\rОткрыть настройки?").arg(code), true)) {
            SelectPage(pLastFM);
            emit ShowRequested(pLastFM);
        }
    });
    // Without a player, nothing reaches StatusChanged, so nothing is scrobbled.
    if (player)
        connect(player, &TPlayerFrame::TrackStatusBroadcast, this, &TSourceAccounts::StatusChanged);
    // Read only for a signed-in VK account; otherwise FVKAudiosSources stays false.
    if (tokens.SignedIn(TAccount::VK))
        FVKAudiosSources = FDB.GetSetting(SettingsKeys::VKAudiosSources);
}

TSourceAccounts::~TSourceAccounts()
{
    // The source kinds are process-wide, so they are emptied here to keep them from calling into
    // this object after it is gone.
    TSourceKinds &kinds = TSourceKinds::Instance();
    for (TSourceType type : {stVK, stOneDrive, stGoogleDrive, stDropBox})
        kinds.SetResolver(type, {});
    kinds.SetTokenCheck({});
    kinds.ResetSearches();
    // Tokens() goes through FSync, so the token callbacks are unset only while the synchronisation
    // still exists.
    if (FSyncAlive) {
        Tokens().SetUi(nullptr, {}, {});
        Tokens().SetRenewer(TAccount::VK, {});
    }
}

void TSourceAccounts::SetUi(TSourcesUi ui)
{
    FUi = std::move(ui);
}

TAccountTokens &TSourceAccounts::Tokens() const
{
    return FSync.Tokens();
}

void TSourceAccounts::SelectPage(int page)
{
    // Pages outside pLocalFiles..pDropBox are ignored and emit nothing.
    if (page < pLocalFiles || page > pDropBox)
        return;
    FPage = page;
    emit Changed();
}

bool TSourceAccounts::SignedIn(int page) const
{
    // The table is indexed by page. Slot 0 is never read, because the local-files page answers
    // true first. Example: page 4 (pGoogleDrive) reads accounts[4], which is TAccount::Google;
    // page 6 fails the range test and gives false.
    static const TAccount accounts[] = {TAccount::LastFM, TAccount::LastFM, TAccount::VK, TAccount::OneDrive, TAccount::Google,
                                        TAccount::DropBox};
    // The local files need no account.
    return page == pLocalFiles || (page > pLocalFiles && page <= pDropBox && Tokens().SignedIn(accounts[page]));
}

TSourceSynchState *TSourceAccounts::SynchState(int page) const
{
    // Pages outside the six get null.
    switch (page) {
    case pLocalFiles:
        return &FSync.LocalFilesSynch();
    case pLastFM:
        return &FSync.LastFMSynchLib();
    case pVK:
        return &FSync.VKSynchAudios();
    case pOneDrive:
        return &FSync.OneDriveSynchAudios();
    case pGoogleDrive:
        return &FSync.GoogleDriveSynchAudios();
    case pDropBox:
        return &FSync.DropBoxSynchAudios();
    default:
        return nullptr;
    }
}

TDriveFolders *TSourceAccounts::Folders(int page) const
{
    // Only the three drive pages have folder lists; any other page gets null, which the folder
    // methods below treat as nothing to do.
    switch (page) {
    case pOneDrive:
        return &FSync.OneDriveFolders();
    case pGoogleDrive:
        return &FSync.GoogleDriveFolders();
    case pDropBox:
        return &FSync.DropBoxFolders();
    default:
        return nullptr;
    }
}

void TSourceAccounts::SetError(int page, const QString &text)
{
    // page must lie in 0..5, the six entries of FErrors. An empty text clears the page's error.
    FErrors[page] = text;
    emit Changed();
}

bool TSourceAccounts::Message(const QString &title, const QString &text, bool question)
{
    // Without a Message callback nothing is shown, and every question counts as No.
    return FUi.Message ? FUi.Message(title, text, question) : false;
}

void TSourceAccounts::Closed()
{
    // A pending Last.fm sign-in is forgotten, so a later activation no longer completes it. The
    // local-files and DropBox error texts are kept.
    FLastFMBrowserOpened = false;
    for (int page : {pLastFM, pVK, pOneDrive, pGoogleDrive})
        FErrors[page].clear();
    emit Changed();
}

void TSourceAccounts::StopRun(TSourceSynchState &state)
{
    if (state.Running())
        state.StopButtonClick();
}

// While fn runs, this thread pumps events excluding user input, for up to 20 ms at a time, so the
// window repaints but the user cannot start a second call. done is atomic because the worker
// writes it and this loop reads it.
void TSourceAccounts::Aside(const std::function<void()> &fn)
{
    std::exception_ptr error;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        try {
            fn();
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    // Joining before the rethrow means the worker has ended before its exception propagates.
    worker.join();
    if (error)
        std::rethrow_exception(error);
}

void TSourceAccounts::LostQuestion(int page, const QString &service, const QString &title)
{
    const QString text = QStringLiteral("Потерина связь с аккаунтом ") + service;
    // When the window is already showing, the user is only told. Otherwise a Yes selects the page
    // and asks for the window.
    if (FUi.WindowVisible && FUi.WindowVisible()) {
        Message(title, text, false);
        return;
    }
    if (Message(title, text + QStringLiteral("\rОткрыть настройки?"), true)) {
        SelectPage(page);
        emit ShowRequested(page);
    }
}

// ---- Last.fm ----

void TSourceAccounts::LastFMLogin()
{
    // A pending browser sign-in is tried first. Only if it does not complete is a new token
    // fetched and its authorisation page opened; FLastFMBrowserOpened then lets the next Activated
    // finish it.
    SetError(pLastFM, QString());
    if (LastFMComplete())
        return;
    TLastFM lastFM = FSync.Context().NewLastFM();
    QString token;
    try {
        Aside([&] { token = lastFM.Auth.GetToken(); });
    } catch (const std::exception &e) {
        SetError(pLastFM, QStringLiteral("Ошибка получения токена: ") + ErrorText(e));
        return;
    }
    // The token is kept for GetSession in LastFMComplete.
    FLastFMToken = token;
    const QString url = lastFM.Auth.RequestAuthorizationFromUser(token, false);
    if (FUi.OpenUrl)
        FUi.OpenUrl(url);
    FLastFMBrowserOpened = true;
    emit Changed();
}

bool TSourceAccounts::LastFMComplete()
{
    // Only a sign-in started by LastFMLogin is completed; without one, activation does nothing.
    if (!FLastFMBrowserOpened)
        return false;
    TLastFM lastFM = FSync.Context().NewLastFM();
    int code = 0;
    try {
        Aside([&] { code = lastFM.Auth.GetSession(FLastFMToken); });
    } catch (const std::exception &e) {
        SetError(pLastFM, QStringLiteral("Web Service Session error: ") + ErrorText(e));
        return false;
    }
    // Any failure, whether thrown or returned as a code, leaves FLastFMBrowserOpened set, so the
    // next activation asks again. Example: GetSession returns 14, the page shows the permission
    // message, and the sign-in stays pending for the next activation.
    switch (code) {
    case 0: {
        const TJsonObject session = lastFM.Auth.Session.Obj(QStringLiteral("session"));
        const QString name = session.Str(QStringLiteral("name"));
        const QString key = session.Str(QStringLiteral("key"));
        // The session key is kept as the access token and the session name as the user, which
        // LastFMSessionName reads back.
        Tokens().Set(TAccount::LastFM, {key, {}, name});
        FDB.SetSetting(QString::fromLatin1(SettingsKeys::LastFMSessionName.Key), name);
        FDB.SetSetting(QString::fromLatin1(SettingsKeys::LastFMSessionKey.Key), key);
        FScrobbler.SetSessionKey(key);
        FSync.LastFMSynchLib().SynchClick(true);
        SetLastFMScrobble(true);
        FLastFMBrowserOpened = false;
        FErrors[pLastFM].clear();
        emit Changed();
        return true;
    }
    case 4:
        SetError(pLastFM, QStringLiteral("Ошибка аутентификации - Вы не имеете прав для доступа к сервису"));
        break;
    case 8:
        SetError(pLastFM, QStringLiteral("Операция не удалась - Что-то пошло не так"));
        break;
    case 9:
        SetError(pLastFM, QStringLiteral("Неверный ключ сессии - Пожалуйста, нажмите кнопку Вход еще раз"));
        break;
    case 14:
        SetError(pLastFM, QStringLiteral("Ошибка авторизации - Пользователь не дал разрешения"));
        break;
    default:
        SetError(pLastFM, QStringLiteral("Ошибка - код ") + QString::number(code));
        break;
    }
    return false;
}

void TSourceAccounts::LastFMLogout()
{
    // The running library synchronisation is stopped before its session is cleared. Turning
    // scrobbling off below also switches NoneBD off.
    StopRun(FSync.LastFMSynchLib());
    FScrobbler.Reset();
    Tokens().Clear(TAccount::LastFM);
    FScrobbler.SetSessionKey(QString());
    FSync.LastFMSynchLib().SynchClick(false);
    SetLastFMScrobble(false);
    FDB.SetSetting(QString::fromLatin1(SettingsKeys::LastFMSessionName.Key), QString());
    FDB.SetSetting(QString::fromLatin1(SettingsKeys::LastFMSessionKey.Key), QString());
    FDB.SetSetting(QString::fromLatin1(SettingsKeys::LastFMScrobbleNoneBD.Key), QString());
    emit Changed();
}

void TSourceAccounts::SetLastFMScrobble(bool on)
{
    FDB.SetSetting(QString::fromLatin1(SettingsKeys::LastFMScrobble.Key), on);
    FScrobbler.SetEnabled(on);
    // NoneBD depends on scrobbling, so switching scrobbling off switches NoneBD off too, and
    // Changed is then emitted twice.
    if (!on)
        SetLastFMScrobbleNoneBD(false);
    emit Changed();
}

void TSourceAccounts::SetLastFMScrobbleNoneBD(bool on)
{
    // Only while scrobbling is on.
    on = on && FScrobbler.Enabled();
    // Example: asking for true while scrobbling is off stores and applies false.
    FScrobbler.SetNoneBD(on);
    FDB.SetSetting(QString::fromLatin1(SettingsKeys::LastFMScrobbleNoneBD.Key), on);
    emit Changed();
}

void TSourceAccounts::StatusChanged(int status)
{
    TScrobbleTrack track;
    // Without a player or a current track, the status still goes to the scrobbler, with an empty
    // track.
    if (FPlayer) {
        if (const TTrackItem *entry = FPlayer->CurrentTrack()) {
            track.Artist = entry->OrigArtist();
            track.Title = entry->OrigTitle();
            track.Duration = entry->OrigTime();
            track.TrackID = entry->TrackID;
        }
    }
    FScrobbler.StatusChanged(status, track);
}

// ---- VK ----

bool TSourceAccounts::Configured(int page, const QString &key, const QString &service)
{
    // An empty application key puts the not-configured text on the page and returns false, so the
    // login opens nothing.
    if (!key.isEmpty())
        return true;
    SetError(page, ENotConfigured(service).Message());
    return false;
}

void TSourceAccounts::VKLogin()
{
    SetError(pVK, QString());
    if (!Configured(pVK, Keys().VKAppID, QStringLiteral("VK")))
        return;
    FVKAuth.AuthMobile(Keys().VKAppID, VKScope(vkaAudio), vkadPopup);
    // Without a SignIn callback the result is 0, which counts as failed. Only vkrSignedIn goes on,
    // using the access token and user id that FVKAuth holds after the window closes.
    const int result = FUi.SignIn ? FUi.SignIn(FVKAuth.URL, [this](const QString &address) {
        return int(FVKAuth.CheckRedirect(address));
    })
                                  : 0;
    if (result != TVKAuthorize::vkrSignedIn) {
        SetError(pVK, QStringLiteral("Вход не выполнен"));
        return;
    }
    VKSignedIn(FVKAuth.AccessToken, QString::number(FVKAuth.UserID));
}

void TSourceAccounts::VKSignedIn(const QString &token, const QString &userId)
{
    // The VK user id is kept as the token's user. Signing in also starts the audio synchronisation
    // and switches VK audio sources on.
    Tokens().Set(TAccount::VK, {token, {}, userId});
    FDB.SetSetting(QString::fromLatin1(SettingsKeys::VKAccessToken.Key), token);
    FDB.SetSetting(QString::fromLatin1(SettingsKeys::VKUserID.Key), userId);
    FSync.VKSynchAudios().SynchClick(true);
    SetVKAudiosSources(true);
    emit Changed();
}

void TSourceAccounts::SetVKAudiosSources(bool on)
{
    FVKAudiosSources = on;
    FDB.SetSetting(QString::fromLatin1(SettingsKeys::VKAudiosSources.Key), on);
    emit Changed();
}

void TSourceAccounts::VKSaveAccessTokenInDB()
{
    // Only the access token is saved; the user id setting is left as it was.
    FDB.SetSetting(QString::fromLatin1(SettingsKeys::VKAccessToken.Key), Tokens().Access(TAccount::VK));
}

void TSourceAccounts::VKLogout()
{
    // Stopped first, so no VK synchronisation is running while the token is cleared.
    StopRun(FSync.VKSynchAudios());
    try {
        if (FUi.VKUserOut)
            FUi.VKUserOut();
    } catch (const std::exception &e) {
        // The account is signed out here whatever the web page did.
        WriteLog(QStringLiteral("VK sign-out error: ") + ErrorText(e));
        Message(QStringLiteral("Tunelark"), ErrorText(e), false);
    }
    Tokens().Clear(TAccount::VK);
    FSync.VKSynchAudios().SynchClick(false);
    SetVKAudiosSources(false);
    FDB.SetSetting(QString::fromLatin1(SettingsKeys::VKAccessToken.Key), QString());
    FDB.SetSetting(QString::fromLatin1(SettingsKeys::VKUserID.Key), QString());
    // Tracks in the player lose their VK sources as well.
    if (FPlayer)
        FPlayer->RemoveSourcesFromTracks(stVK);
    emit Changed();
}

void TSourceAccounts::VKLostConnection()
{
    VKLogout();
    // Unlike LostQuestion, this always asks, even when the window is already showing.
    if (Message(QStringLiteral("VK error"), QStringLiteral("Потерина связь с аккаунтом ВКонтакте\rОткрыть настройки?"), true)) {
        SelectPage(pVK);
        emit ShowRequested(pVK);
    }
}

// ---- OneDrive ----

void TSourceAccounts::OneDriveLogin()
{
    SetError(pOneDrive, QString());
    if (!Configured(pOneDrive, Keys().OneDriveClientID, QStringLiteral("OneDrive")))
        return;
    TOneDriveAuth auth(Keys().OneDriveClientID, Keys().OneDriveSecret);
    // This is an authorisation-code request with the desktop redirect. The window's check reports
    // odrRedirected once the redirect is reached, and the code is then read from the auth object's
    // parameters.
    const QString url = auth.Authentication(QString::fromLatin1(TOneDriveAuth::Scope), QStringLiteral("code"),
                                            TOneDriveAuth::DesktopRedirect());
    const int result = FUi.SignIn ? FUi.SignIn(url, [&](const QString &address) { return int(auth.CheckRedirect(address)); }) : 0;
    if (result != TOneDriveAuth::odrRedirected) {
        SetError(pOneDrive, QStringLiteral("Вход не выполнен"));
        return;
    }
    OneDriveAuthorized(auth.Param(QStringLiteral("code")));
}

void TSourceAccounts::OneDriveAuthorized(const QString &code)
{
    // An empty code is refused before any network call.
    if (code.isEmpty()) {
        SetError(pOneDrive, QStringLiteral("Ошибка входа: Code is empty"));
        return;
    }
    TJsonObject reply;
    try {
        Aside([&] {
            reply = TOneDriveAuth(Keys().OneDriveClientID, Keys().OneDriveSecret)
                        .CodeFlowGetAccessTokens(TOneDriveAuth::DesktopRedirect(), code);
        });
    } catch (const std::exception &e) {
        SetError(pOneDrive, QStringLiteral("Ошибка получения токена: ") + ErrorText(e));
        return;
    }
    // A null refresh_token is stored as empty. The settings are written from Tokens() through
    // OneDriveSaveTokensInDB.
    const QString refresh = reply.IsNull(QStringLiteral("refresh_token")) ? QString() : reply.Str(QStringLiteral("refresh_token"));
    Tokens().Set(TAccount::OneDrive, {reply.Str(QStringLiteral("access_token")), refresh, {}});
    OneDriveSaveTokensInDB();
    FSync.OneDriveSynchAudios().SynchClick(true);
    emit Changed();
}

void TSourceAccounts::OneDriveSaveTokensInDB()
{
    const TAccountToken token = Tokens().Token(TAccount::OneDrive);
    FDB.SetSetting(QString::fromLatin1(SettingsKeys::OneDriveAccessToken.Key), token.Access);
    FDB.SetSetting(QString::fromLatin1(SettingsKeys::OneDriveRefreshToken.Key), token.Refresh);
}

void TSourceAccounts::OneDriveLogout()
{
    StopRun(FSync.OneDriveSynchAudios());
    // The service's sign-out page is shown in the sign-in window when there is one. Its result is
    // ignored, and the local sign-out always follows.
    if (FUi.SignIn) {
        TOneDriveAuth auth(Keys().OneDriveClientID, Keys().OneDriveSecret);
        const QString url = auth.UserOut(TOneDriveAuth::DesktopRedirect());
        FUi.SignIn(url, [&](const QString &address) { return int(auth.CheckRedirect(address)); });
    }
    FErrors[pOneDrive].clear();
    Tokens().Clear(TAccount::OneDrive);
    FSync.OneDriveSynchAudios().SynchClick(false);
    // Saving after Clear writes the cleared token's values into the settings.
    OneDriveSaveTokensInDB();
    FSync.OneDriveFolders().Clear();
    if (FPlayer)
        FPlayer->RemoveSourcesFromTracks(stOneDrive);
    emit Changed();
}

void TSourceAccounts::OneDriveLostAuth()
{
    OneDriveLogout();
    LostQuestion(pOneDrive, QStringLiteral("OneDrive"), QStringLiteral("OneDrive error"));
}

// ---- Google Drive ----

void TSourceAccounts::GoogleLogin()
{
    SetError(pGoogleDrive, QString());
    if (!Configured(pGoogleDrive, Keys().GoogleClientID, QStringLiteral("Google Drive")))
        return;
    TGoogleAuth auth(Keys().GoogleClientID, TAccountKeys::GoogleRedirect(), Keys().GoogleSecret);
    const QString url = auth.AuthenticationWebServerApp(TGoogleAuth::DriveScope());
    const int result = FUi.SignIn ? FUi.SignIn(url, [&](const QString &address) { return int(auth.CheckRedirect(address)); }) : 0;
    // A cancelled or refused window, or an empty code, ends here without an error text.
    if (result == TGoogleAuth::gorRedirected && !auth.FCode.isEmpty())
        GoogleAuthorized(auth.FCode);
}

void TSourceAccounts::GoogleAuthorized(const QString &code)
{
    SetError(pGoogleDrive, QString());
    TJsonObject reply;
    try {
        Aside([&] { reply = TGoogleAuth(Keys().GoogleClientID, TAccountKeys::GoogleRedirect(), Keys().GoogleSecret).GetAccessToken(code); });
    } catch (const std::exception &e) {
        SetError(pGoogleDrive, ErrorText(e));
        return;
    }
    // As for OneDrive, a null refresh_token becomes empty; both tokens go straight to the
    // settings.
    const QString refresh = reply.IsNull(QStringLiteral("refresh_token")) ? QString() : reply.Str(QStringLiteral("refresh_token"));
    Tokens().Set(TAccount::Google, {reply.Str(QStringLiteral("access_token")), refresh, {}});
    FDB.SetSetting(QString::fromLatin1(SettingsKeys::GoogleAccessToken.Key), reply.Str(QStringLiteral("access_token")));
    FDB.SetSetting(QString::fromLatin1(SettingsKeys::GoogleRefreshToken.Key), refresh);
    FSync.GoogleDriveSynchAudios().SynchClick(true);
    emit Changed();
}

void TSourceAccounts::GoogleDriveSaveTokensInDB()
{
    // Only the access token is saved; the refresh token setting stays as it was.
    FDB.SetSetting(QString::fromLatin1(SettingsKeys::GoogleAccessToken.Key), Tokens().Access(TAccount::Google));
}

void TSourceAccounts::GoogleLogout()
{
    StopRun(FSync.GoogleDriveSynchAudios());
    Tokens().Clear(TAccount::Google);
    FSync.GoogleDriveSynchAudios().SynchClick(false);
    FDB.SetSetting(QString::fromLatin1(SettingsKeys::GoogleAccessToken.Key), QString());
    FDB.SetSetting(QString::fromLatin1(SettingsKeys::GoogleRefreshToken.Key), QString());
    FSync.GoogleDriveFolders().Clear();
    if (FPlayer)
        FPlayer->RemoveSourcesFromTracks(stGoogleDrive);
    // Selecting the Google Drive page emits Changed, in place of an explicit emit.
    SelectPage(pGoogleDrive);
}

void TSourceAccounts::GoogleDriveTokenHasBeenRevoked()
{
    GoogleLogout();
    LostQuestion(pGoogleDrive, QStringLiteral("GoogleDrive"), QStringLiteral("GoogleDrive error"));
}

// ---- DropBox ----

void TSourceAccounts::DropBoxLogin()
{
    SetError(pDropBox, QString());
    if (!Configured(pDropBox, Keys().DropBoxKey, QStringLiteral("DropBox")))
        return;
    // The authorisation page opens in the default browser. FDropBoxCodeShown tells the page to
    // take the code, which DropBoxContinue then exchanges.
    const QString url = TDropBoxAuth(Keys().DropBoxKey, Keys().DropBoxSecret).Authorize(QStringLiteral("code"));
    if (FUi.OpenUrl)
        FUi.OpenUrl(url);
    FDropBoxCodeShown = true;
    emit Changed();
}

void TSourceAccounts::DropBoxContinue(const QString &code)
{
    TDropBoxAuth auth(Keys().DropBoxKey, Keys().DropBoxSecret);
    try {
        // The pasted code is trimmed. On failure only a message appears and FDropBoxCodeShown
        // stays set, so the code can be entered again.
        Aside([&] { auth.Token(code.trimmed(), QStringLiteral("authorization_code")); });
    } catch (const std::exception &e) {
        Message(QStringLiteral("Tunelark"), ErrorText(e), false);
        return;
    }
    Tokens().Set(TAccount::DropBox, {auth.FAccessToken, {}, auth.FUserID});
    FDB.SetSetting(QString::fromLatin1(SettingsKeys::DropBoxAccessToken.Key), auth.FAccessToken);
    FDropBoxCodeShown = false;
    FSync.DropBoxSynchAudios().SynchClick(true);
    emit Changed();
}

void TSourceAccounts::DropBoxLogout()
{
    StopRun(FSync.DropBoxSynchAudios());
    const QString token = Tokens().Access(TAccount::DropBox);
    try {
        // The token is revoked on the service first. A 401 means it is already invalid, so the
        // sign-out goes on; any other failure is shown and leaves the account signed in.
        Aside([&] { TDropBoxAuth(Keys().DropBoxKey, Keys().DropBoxSecret).DisableAccessToken(token); });
    } catch (const EDropBoxAuthException &e) {
        if (e.ErrorCode() != 401) {
            Message(QStringLiteral("Tunelark"), e.Message(), false);
            return;
        }
    } catch (const std::exception &e) {
        Message(QStringLiteral("Tunelark"), ErrorText(e), false);
        return;
    }
    Tokens().Clear(TAccount::DropBox);
    FDB.SetSetting(QString::fromLatin1(SettingsKeys::DropBoxAccessToken.Key), QString());
    FSync.DropBoxSynchAudios().SynchClick(false);
    FSync.DropBoxFolders().Clear();
    if (FPlayer)
        FPlayer->RemoveSourcesFromTracks(stDropBox);
    // Selecting the DropBox page emits Changed.
    SelectPage(pDropBox);
}

void TSourceAccounts::DropBoxExpiredToken()
{
    // The token is no longer valid: nothing to revoke.
    StopRun(FSync.DropBoxSynchAudios());
    Tokens().Clear(TAccount::DropBox);
    FDB.SetSetting(QString::fromLatin1(SettingsKeys::DropBoxAccessToken.Key), QString());
    FSync.DropBoxSynchAudios().SynchClick(false);
    FSync.DropBoxFolders().Clear();
    if (FPlayer)
        FPlayer->RemoveSourcesFromTracks(stDropBox);
    // Changed goes out before the question, so the page already shows the sign-in while the user
    // is asked.
    emit Changed();
    LostQuestion(pDropBox, QStringLiteral("DropBox"), QStringLiteral("DropBox error"));
}

// ---- Drive folders ----

void TSourceAccounts::FolderAdd(int page)
{
    TDriveFolders *folders = Folders(page);
    if (!folders)
        return;
    QString message;
    // CanChange can refuse with a message, which is shown as is; nothing changes then.
    if (!folders->CanChange(&message)) {
        Message(QStringLiteral("Tunelark"), message, false);
        return;
    }
    if (!FUi.PickFolder)
        return;
    // Google Drive starts the picker at the root identifier with a display path; the other drives
    // start at "/" with no identifier. A cancelled picker adds nothing.
    const auto picked = page == pGoogleDrive ? FUi.PickFolder(page, QStringLiteral("Google Drive"), QStringLiteral("root"))
                                             : FUi.PickFolder(page, QStringLiteral("/"), QString());
    if (picked)
        folders->Add(picked->Path, picked->ID);
}

void TSourceAccounts::FolderEdit(int page, int index)
{
    TDriveFolders *folders = Folders(page);
    if (!folders)
        return;
    QString message;
    if (!folders->CanChange(&message)) {
        Message(QStringLiteral("Tunelark"), message, false);
        return;
    }
    const QStringList paths = folders->Folders();
    const QStringList ids = folders->IDs();
    // An index outside the path list, or no picker, does nothing. A missing identifier at that
    // index is passed as empty.
    if (index < 0 || index >= paths.size() || !FUi.PickFolder)
        return;
    const auto picked = FUi.PickFolder(page, paths.at(index), index < ids.size() ? ids.at(index) : QString());
    if (picked)
        folders->Replace(index, picked->Path, picked->ID);
}

void TSourceAccounts::FolderDelete(int page, int index)
{
    TDriveFolders *folders = Folders(page);
    if (!folders)
        return;
    QString message;
    if (!folders->CanChange(&message)) {
        Message(QStringLiteral("Tunelark"), message, false);
        return;
    }
    folders->Remove(index);
}
