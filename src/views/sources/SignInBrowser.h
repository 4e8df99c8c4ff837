#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QWebEngineProfile;
class QWebEngineView;

// The embedded browser of the sign-in pages. One profile kept in the data folder, so that the cookies
// of a sign-in survive (VK's silent renewal and the sign-outs need them).
class TSignInBrowser {
public:
    // The check reads each reached address: 0 go on, 1 signed in, 7 refused.
    using TCheck = std::function<int(const QString &address)>;
    static constexpr int SilentTimeoutMs = 20000;

    // storagePath: where the profile keeps its cookies; empty: an off-the-record profile.
    explicit TSignInBrowser(const QString &storagePath);
    ~TSignInBrowser();

    QWebEngineProfile *Profile() const { return FProfile; }
    // The sign-in window (500 x 500, centred, its title the page's); its modal result.
    int SignIn(QWidget *parent, const QString &url, const TCheck &check);
    // A hidden page: true when the check signed in before the loading ended.
    bool Silent(const QString &url, const TCheck &check);
    // Opens the VK site and follows its sign-out link, when there is one.
    void VKUserOut(const QString &homeUrl);

private:
    QWebEngineProfile *FProfile;
};

// The sign-in window itself.
class TfSignIn : public QDialog {
    Q_OBJECT
public:
    TfSignIn(QWebEngineProfile *profile, const QString &url, TSignInBrowser::TCheck check, QWidget *parent = nullptr);
    QWebEngineView *View() const { return FView; }

private:
    void Reached(const QUrl &url);

    QWebEngineView *FView;
    TSignInBrowser::TCheck FCheck;
};
