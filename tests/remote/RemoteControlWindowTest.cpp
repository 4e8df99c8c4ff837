/*
 * Checks the remote-control settings window, which runs its own server. Its checkbox starts and
 * stops that server, the port field moves it, the password field sets or clears sign-in, and a
 * picture shows a QR code fetched from a fake service. The fixture stops the shared server and
 * stores a free port in the settings before any window exists, because each new window reads its
 * port and active state from those settings. Each test changes widgets, then checks the widgets,
 * the stored settings, and what HTTP requests to the window's port now get. KeepPicture saves
 * screenshots of the window next to the test programs.
 */
#include "RemoteTestSupport.h"

#include "remote/RemoteControl.h"
#include "remote/RemoteControlModel.h"
#include "remote/RemotePassword.h"
#include "services/ImageBytes.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTcpServer>
#include <QTest>

namespace {

// A picture of the window as the user sees it, kept beside the test programs.
void KeepPicture(QWidget &window, const QString &name)
{
    // A fixed size keeps the saved pictures comparable. show and processEvents let the layout
    // settle before grab.
    window.resize(520, 640);
    window.show();
    QCoreApplication::processEvents();
    // The folder is created if missing, beside the test executable.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/artefacts");
    QDir().mkpath(folder);
    window.grab().save(folder + u'/' + name);
}

class RemoteControlWindowTest : public TRemoteTest {
protected:
    RemoteControlWindowTest()
    {
        // The window runs its own server: the fixture's one is not needed.
        Server->Stop();
        // WindowPort is a member initialised before this constructor body runs, so the stored port
        // is already the free one chosen for this fixture.
        Db.SetSetting(QStringLiteral("RemoteControlServerPort"), WindowPort);
    }
    std::unique_ptr<TRemoteControl> NewWindow()
    {
        return std::make_unique<TRemoteControl>(&Db, Player.get(), nullptr, Web.path());
    }
    // Each fixture picks its own free port, distinct from the shared server's Port.
    const int WindowPort = FreePort();
};

// With the active setting stored as true, the window starts its server during construction. No
// click is needed.
TEST_F(RemoteControlWindowTest, SwitchedOnAtCreationWhenStoredSo)
{
    Db.SetSetting(QStringLiteral("RemoteControlServerActive"), true);
    auto window = NewWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Дистанционное управление"));
    EXPECT_TRUE(window->ActiveBox()->isChecked());
    EXPECT_TRUE(window->Model()->Running());
    EXPECT_FALSE(window->SettingsPanel()->isHidden());
    EXPECT_TRUE(window->ErrorLabel()->isHidden());
    EXPECT_TRUE(window->PortField()->isEnabled());
    EXPECT_EQ(window->PortField()->value(), WindowPort);
    // Numbers a phone can reach, not the computer's name, which it cannot resolve.
    const QStringList addresses = window->Model()->Addresses();
    ASSERT_FALSE(addresses.isEmpty());
    // Each address must be a dotted IPv4 number followed by the window's port.
    for (const QString &address : addresses)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^http://\\d+\\.\\d+\\.\\d+\\.\\d+:%1$").arg(WindowPort)).match(address).hasMatch())
            << address.toStdString();
    // The address used elsewhere, for example as the QR data, is the first one in the list.
    EXPECT_EQ(window->Model()->Address(), addresses.first());
    KeepPicture(*window, QStringLiteral("remote-window.png"));
    // The address lines are joined with newlines between the fixed sentences.
    EXPECT_EQ(window->AddressText()->toPlainText(),
              QStringLiteral("Наберите в браузере своего мобильного устройства адрес: \n") + addresses.join(u'\n')
                  + QStringLiteral("\nили отсканируйте QR код. \nУстройство должно находиться в той же WI-FI сети что и этот \nкомпьютер."));
    EXPECT_EQ(Fetch(WindowPort, "/").Body, "<html>index</html>");

    // Unticking stops the server, hides the settings, disables the fields and stores false. A
    // fetch then gets status 0, which is what a failed connection gives.
    window->ActiveBox()->setChecked(false);
    EXPECT_FALSE(window->Model()->Running());
    EXPECT_TRUE(window->SettingsPanel()->isHidden());
    EXPECT_FALSE(window->PortField()->isEnabled());
    EXPECT_FALSE(window->PasswordField()->isEnabled());
    EXPECT_FALSE(Db.GetSettingBool(QStringLiteral("RemoteControlServerActive")));
    EXPECT_EQ(Fetch(WindowPort, "/").Status, 0);
}

TEST_F(RemoteControlWindowTest, APortInUseShowsTheErrorAndTheBoxStaysTicked)
{
    // The occupant holds the port on every IPv4 interface, so the window's server cannot bind to
    // it.
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::AnyIPv4, quint16(WindowPort)));
    auto window = NewWindow();
    // The box stays ticked and the active setting stays true, even though the start failed and the
    // error label is shown.
    window->ActiveBox()->setChecked(true);
    EXPECT_TRUE(window->ActiveBox()->isChecked());
    EXPECT_FALSE(window->Model()->Running());
    EXPECT_FALSE(window->ErrorLabel()->isHidden());
    EXPECT_TRUE(window->ErrorLabel()->text().startsWith(QStringLiteral("Ошибка при запуске сервера: ")));
    EXPECT_TRUE(window->SettingsPanel()->isHidden());
    EXPECT_TRUE(Db.GetSettingBool(QStringLiteral("RemoteControlServerActive")));

    // The port is still at hand: another one starts the server.
    EXPECT_FALSE(window->PortRow()->isHidden());
    KeepPicture(*window, QStringLiteral("remote-window-port-busy.png"));
    ASSERT_TRUE(window->PortField()->isEnabled());
    const int other = FreePort();
    window->PortField()->setValue(other);
    // setValue does not emit editingFinished, so the test emits it itself to make the window apply
    // the new port.
    emit window->PortField()->editingFinished();
    EXPECT_TRUE(window->Model()->Running());
    EXPECT_TRUE(window->ErrorLabel()->isHidden());
    EXPECT_FALSE(window->SettingsPanel()->isHidden());
    EXPECT_EQ(Fetch(other, "/").Body, "<html>index</html>");
    EXPECT_EQ(Db.GetSettingInt(QStringLiteral("RemoteControlServerPort")), other);
}

TEST_F(RemoteControlWindowTest, PortFieldRangeAndAChangedPortRestartsTheServer)
{
    auto window = NewWindow();
    window->ActiveBox()->setChecked(true);
    // The field's range is 1 to 65534. A request for 65535 clamps down and a request for 0 clamps
    // up.
    window->PortField()->setValue(65535);
    EXPECT_EQ(window->PortField()->value(), 65534);
    window->PortField()->setValue(0);
    EXPECT_EQ(window->PortField()->value(), 1);

    // Applying a new port stores it, restarts the server there and closes the old port. The
    // address text then ends with ":<new port>" and a newline.
    const int other = FreePort();
    window->PortField()->setValue(other);
    emit window->PortField()->editingFinished();
    EXPECT_EQ(Db.GetSettingInt(QStringLiteral("RemoteControlServerPort")), other);
    EXPECT_EQ(window->Model()->Port(), other);
    EXPECT_EQ(Fetch(other, "/").Body, "<html>index</html>");
    EXPECT_EQ(Fetch(WindowPort, "/").Status, 0);
    EXPECT_TRUE(window->AddressText()->toPlainText().contains(QStringLiteral(":%1\n").arg(other)));
}

TEST_F(RemoteControlWindowTest, EnterInThePasswordFieldSetsOrClearsThePassword)
{
    auto window = NewWindow();
    window->ActiveBox()->setChecked(true);
    EXPECT_EQ(window->PasswordField()->placeholderText(), QStringLiteral("Нет пароля"));

    window->PasswordField()->setText(QStringLiteral("пароль"));
    // Return with text sets that password, clears the field and shows the state only in the
    // placeholder and label.
    QTest::keyClick(window->PasswordField(), Qt::Key_Return);
    EXPECT_EQ(window->PasswordField()->text(), QString());
    EXPECT_EQ(window->PasswordField()->placeholderText(), QStringLiteral("Пароль установлен"));
    EXPECT_EQ(window->PasswordLabel()->text(), QStringLiteral("Пароль доступа | Пароль установлен"));
    const QString stored = Db.GetSettingStr(QStringLiteral("RemoteControlServerPassword"));
    // The stored value is a hashed form, not the password itself. From now on, an unsigned request
    // is sent to /auth.html.
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$argon2id$"))) << stored.toStdString();
    EXPECT_TRUE(RemotePasswordMatches(stored, QStringLiteral("пароль")));
    EXPECT_EQ(Fetch(WindowPort, "/").Location, "/auth.html");

    // A new window takes the stored password.
    window.reset();
    window = NewWindow();
    window->ActiveBox()->setChecked(true);
    EXPECT_EQ(window->PasswordField()->placeholderText(), QStringLiteral("Пароль установлен"));
    // The body is the UTF-8 password percent-encoded. Success answers 302 with a cookie, and its
    // part before ";" is sent back as the Cookie header.
    const THttpResult signIn = Exchange(WindowPort, RequestText(WindowPort, "POST", "/auth.html", {}, "pass=%D0%BF%D0%B0%D1%80%D0%BE%D0%BB%D1%8C"));
    ASSERT_EQ(signIn.Status, 302);
    const std::string cookie = signIn.SetCookie.substr(0, signIn.SetCookie.find(';'));
    EXPECT_EQ(Fetch(WindowPort, "/", cookie).Body, "<html>index</html>");

    // Return with an empty field clears the stored password, after which the index is served
    // without a cookie.
    QTest::keyClick(window->PasswordField(), Qt::Key_Return);
    EXPECT_EQ(window->PasswordLabel()->text(), QStringLiteral("Пароль доступа | Нет пароля"));
    EXPECT_EQ(Db.GetSettingStr(QStringLiteral("RemoteControlServerPassword")), QString());
    EXPECT_EQ(Fetch(WindowPort, "/").Body, "<html>index</html>");
}

TEST_F(RemoteControlWindowTest, TheQRCodeIsRequestedWhenTheWindowShows)
{
    // The fake service answers the QR request with a 120 by 120 PNG.
    Fake.Route("GET", "/v1/create-qr-code/", TFakeReply::Text(EncodedImage(120, 120, "PNG"), 200, "image/png"));
    auto window = NewWindow();
    window->ActiveBox()->setChecked(true);
    // While the window is hidden, no QR request is made. Showing it starts the request, and the
    // picture arrives asynchronously.
    EXPECT_EQ(Fake.RequestCount(), 0); // hidden: no request
    window->show();
    ASSERT_TRUE(WaitUntil([&] { return !window->QRImage()->pixmap().isNull(); }, 5000));
    EXPECT_EQ(window->QRImage()->pixmap().width(), 120);
    const TFakeRequest request = Fake.LastRequest();
    // The QR data is the window's main address, and the requested size matches the picture.
    EXPECT_EQ(request.Param("data"), window->Model()->Address());
    EXPECT_EQ(request.Param("size"), "120x120");
}

TEST_F(RemoteControlWindowTest, AStoredPasswordOfTheOlderFormIsReplacedInTheSettingsAtTheNextSignIn)
{
    // The setting starts with the older stored form, which the window still counts as a set
    // password.
    const QString older = RemotePasswordMd5Form(QStringLiteral("пароль"));
    Db.SetSetting(QStringLiteral("RemoteControlServerPassword"), older);
    auto window = NewWindow();
    window->ActiveBox()->setChecked(true);
    EXPECT_EQ(window->PasswordField()->placeholderText(), QStringLiteral("Пароль установлен"));
    const std::string pass = "pass=%D0%BF%D0%B0%D1%80%D0%BE%D0%BB%D1%8C";
    // A wrong password gets 200, not the 302 of success. processEvents lets any queued work run
    // before the test checks that the stored value is unchanged.
    EXPECT_EQ(Exchange(WindowPort, RequestText(WindowPort, "POST", "/auth.html", {}, "pass=wrong")).Status, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(Db.GetSettingStr(QStringLiteral("RemoteControlServerPassword")), older);

    ASSERT_EQ(Exchange(WindowPort, RequestText(WindowPort, "POST", "/auth.html", {}, pass)).Status, 302);
    // After a successful sign-in, the stored value is replaced asynchronously, so the test polls
    // for up to 5 s.
    ASSERT_TRUE(WaitUntil([&] { return Db.GetSettingStr(QStringLiteral("RemoteControlServerPassword")) != older; }, 5000));
    const QString stored = Db.GetSettingStr(QStringLiteral("RemoteControlServerPassword"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$argon2id$"))) << stored.toStdString();
    EXPECT_TRUE(RemotePasswordMatches(stored, QStringLiteral("пароль")));

    // The next start signs in with the stored new form.
    window.reset();
    window = NewWindow();
    window->ActiveBox()->setChecked(true);
    // Signing in against the new form leaves the stored value exactly as it was. Only the older
    // form is replaced.
    EXPECT_EQ(Exchange(WindowPort, RequestText(WindowPort, "POST", "/auth.html", {}, pass)).Status, 302);
    EXPECT_EQ(Db.GetSettingStr(QStringLiteral("RemoteControlServerPassword")), stored);
}

} // namespace
