// The screen saver's inhibition against a session that offers org.freedesktop.ScreenSaver, and one
// that does not.
#include "PrivateSessionBus.h"

#include "desktop/ScreenSaverInhibitor.h"
#include "playback/TestMedia.h"
#include "storage/StorageTestSupport.h"

#include <QDBusConnection>
#include <gtest/gtest.h>

// The desktop's side: what a session's screen saver answers, and what it was asked.
class TSessionScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList Calls;
    // The cookie is incremented before it is returned, so the first Inhibit answers 42, the cookie
    // the tests expect back in UnInhibit.
    uint NextCookie = 41;

public slots:
    uint Inhibit(const QString &application, const QString &reason)
    {
        Calls << "Inhibit " + application;
        return ++NextCookie;
    }
    void UnInhibit(uint cookie) { Calls << "UnInhibit " + QString::number(cookie); }
};

namespace {

class ScreenSaverTest : public ::testing::Test {
protected:
    // Program is the connection the inhibitor uses. The session's side exists only after Offer, so
    // a test that skips Offer has no screen saver on the bus.
    ScreenSaverTest() : Program(TPrivateSessionBus::Instance().Connect("program")) {}
    ~ScreenSaverTest() override
    {
        // Offered keeps the unregistering away from a Session that never connected.
        if (Offered) {
            Session.unregisterObject(TScreenSaverInhibitor::Path);
            Session.unregisterService(TScreenSaverInhibitor::Service);
        }
        QDBusConnection::disconnectFromBus("session");
        QDBusConnection::disconnectFromBus("program");
    }
    void Offer()
    {
        Session = TPrivateSessionBus::Instance().Connect("session");
        ASSERT_TRUE(Session.registerObject(TScreenSaverInhibitor::Path, &Saver, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(Session.registerService(TScreenSaverInhibitor::Service));
        Offered = true;
    }

    QDBusConnection Program;
    // An unnamed, unconnected connection until Offer replaces it.
    QDBusConnection Session{QString()};
    TSessionScreenSaver Saver;
    bool Offered = false;
};

TEST_F(ScreenSaverTest, HeldWhileWantedAndGivenBackAfter)
{
    Offer();
    TScreenSaverInhibitor inhibitor(Program);
    inhibitor.SetWanted(true);
    ASSERT_TRUE(WaitUntil([&] { return inhibitor.Inhibited(); }, 10000));
    // A second request while already held sends nothing: the session still sees exactly two calls.
    inhibitor.SetWanted(true);
    inhibitor.SetWanted(false);
    // Inhibited() turns false at once, before UnInhibit reaches the session.
    EXPECT_FALSE(inhibitor.Inhibited());
    EXPECT_TRUE(WaitUntil([&] { return Saver.Calls.size() == 2; }, 10000));
    EXPECT_EQ(Saver.Calls, QStringList({"Inhibit Tunelark", "UnInhibit 42"}));
}

TEST_F(ScreenSaverTest, GivenUpBeforeTheAnswerCameIsGivenBackAtOnce)
{
    Offer();
    TScreenSaverInhibitor inhibitor(Program);
    // Giving up before the cookie arrives still ends with the cookie handed back, so the session
    // sees both calls in order.
    inhibitor.SetWanted(true);
    inhibitor.SetWanted(false);
    EXPECT_TRUE(WaitUntil([&] { return Saver.Calls.size() == 2; }, 10000));
    EXPECT_EQ(Saver.Calls, QStringList({"Inhibit Tunelark", "UnInhibit 42"}));
    EXPECT_FALSE(inhibitor.Inhibited());
}

TEST_F(ScreenSaverTest, ASessionWithoutTheServiceIsToldOnceAndAskedAgainLater)
{
    TLogCapture log;
    TScreenSaverInhibitor inhibitor(Program);
    inhibitor.SetWanted(true);
    // With no service on the bus, the failure is logged once and nothing is held.
    ASSERT_TRUE(WaitUntil([&] { return log.Messages().size() == 1; }, 10000));
    EXPECT_TRUE(log.Messages().first().startsWith("Screen saver not inhibited: ")) << log.Messages().first().toStdString();
    EXPECT_FALSE(inhibitor.Inhibited());

    // The service came (a screen saver started later): the next request of the power timer gets it.
    Offer();
    // Once the service exists, a fresh request succeeds without logging again, so the log stays at
    // one message.
    inhibitor.SetWanted(true);
    EXPECT_TRUE(WaitUntil([&] { return inhibitor.Inhibited(); }, 10000));
    EXPECT_EQ(log.Messages().size(), 1);
}

} // namespace

#include "ScreenSaverTest.moc"
