/*
 * Drives sign-in pages in one QtWebEngine profile, either in the TfSignIn modal window or in a
 * hidden page run inside a local event loop. In both, every reached address goes to the caller's
 * check, and its first nonzero answer ends the flow. A named profile with a storage path keeps
 * cookies on disk between runs, so a visible sign-in can later be repeated silently and VKUserOut
 * can find the signed-in VK page. Silent and VKUserOut block in nested event loops, each bounded
 * by SilentTimeoutMs.
 */
#include "views/sources/SignInBrowser.h"

#include "support/Errors.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

TSignInBrowser::TSignInBrowser(const QString &storagePath)
{
    if (storagePath.isEmpty()) {
        // The default-constructed profile is off-the-record, so nothing from these sign-ins
        // outlives the process.
        FProfile = new QWebEngineProfile();
    } else {
        FProfile = new QWebEngineProfile(QStringLiteral("SignIn"));
        FProfile->setPersistentStoragePath(storagePath);
        FProfile->setCachePath(storagePath + QStringLiteral("/cache"));
        // Forcing persistent cookies stores session cookies on disk as well, so they are still
        // there after a restart.
        FProfile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    }
}

TSignInBrowser::~TSignInBrowser()
{
    // Pages of the profile go first.
    delete FProfile;
}

int TSignInBrowser::SignIn(QWidget *parent, const QString &url, const TCheck &check)
{
    TfSignIn window(FProfile, url, check, parent);
    // The window closes through done() with the check's code, so exec returns the check's 1 or 7,
    // or 0 when the user closes the window by hand.
    return window.exec();
}

bool TSignInBrowser::Silent(const QString &url, const TCheck &check)
{
    QWebEnginePage page(FProfile);
    QEventLoop loop;
    int result = 0;
    // Once the check has answered nonzero, later addresses are ignored, so the first decision wins
    // even if more redirects follow.
    const auto look = [&](const QUrl &address) {
        if (result != 0)
            return;
        result = check(address.toString(QUrl::FullyEncoded));
        if (result != 0)
            loop.quit();
    };
    QObject::connect(&page, &QWebEnginePage::urlChanged, &loop, look);
    // A finished load ends the wait either way: the last address is checked, then the loop quits.
    // A page that never redirects therefore gives false at once instead of waiting out the
    // timeout.
    QObject::connect(&page, &QWebEnginePage::loadFinished, &loop, [&](bool) {
        look(page.url());
        loop.quit();
    });
    QTimer::singleShot(SilentTimeoutMs, &loop, &QEventLoop::quit);
    page.load(QUrl(url));
    loop.exec();
    return result == 1;
}

void TSignInBrowser::VKUserOut(const QString &homeUrl)
{
    QWebEnginePage page(FProfile);
    const auto load = [&](const QString &url) {
        QEventLoop loop;
        bool ok = false;
        // The loop is this connection's context, so the handler is dropped with the loop, and the
        // second load does not call into a finished one.
        QObject::connect(&page, &QWebEnginePage::loadFinished, &loop, [&](bool finished) {
            ok = finished;
            loop.quit();
        });
        QTimer::singleShot(SilentTimeoutMs, &loop, &QEventLoop::quit);
        page.load(QUrl(url));
        loop.exec();
        if (!ok)
            throw EError(QStringLiteral("VK Web Browser Navigate Error"));
    };
    load(homeUrl);
    QEventLoop wait;
    QString href;
    page.runJavaScript(QStringLiteral("(function(){var a=document.getElementById('logout_link');"
                                      "return a && a.tagName=='A' ? a.href : '';})()"),
                       [&](const QVariant &value) {
                           href = value.toString();
                           wait.quit();
                       });
    QTimer::singleShot(SilentTimeoutMs, &wait, &QEventLoop::quit);
    wait.exec();
    if (!href.isEmpty())
        load(href);
}

TfSignIn::TfSignIn(QWebEngineProfile *profile, const QString &url, TSignInBrowser::TCheck check, QWidget *parent)
    : QDialog(parent), FCheck(std::move(check))
{
    setObjectName(QStringLiteral("SignIn"));
    resize(500, 500);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FView = new QWebEngineView(this);
    FView->setPage(new QWebEnginePage(profile, FView));
    layout->addWidget(FView);
    connect(FView, &QWebEngineView::titleChanged, this, &QWidget::setWindowTitle);
    connect(FView, &QWebEngineView::urlChanged, this, &TfSignIn::Reached);
    connect(FView, &QWebEngineView::loadFinished, this, [this](bool) { Reached(FView->url()); });
    FView->load(QUrl(url));
}

void TfSignIn::Reached(const QUrl &url)
{
    if (result() != 0 || !isVisible())
        return;
    const int result = FCheck(url.toString(QUrl::FullyEncoded));
    if (result != 0) {
        FView->hide();
        done(result);
    }
}
