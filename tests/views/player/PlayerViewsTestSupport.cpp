#include "PlayerViewsTestSupport.h"

#include "views/player/PlayerControl.h"

#include <QTest>

TPlayerViewsTest::TPlayerViewsTest()
{
    Window = std::make_unique<QWidget>();
    auto *outer = new QVBoxLayout(Window.get());
    outer->setContentsMargins(0, 0, 0, 0);
    Content = new QWidget(Window.get());
    outer->addWidget(Content);
    auto *layout = new QVBoxLayout(Content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Section = new QWidget(Content);
    layout->addWidget(Section, 1);
    Host = new TPlayerHost(Player.get(), Window.get(), Content);
    layout->insertWidget(0, Host->Header());
    Window->resize(970, 700);
    Window->show();
    // The window's keys act in the active window only.
    Window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(Window.get()));
}

TPlayerViewsTest::~TPlayerViewsTest()
{
    // The widgets go before the player whose picture they may hold.
    Window.reset();
}
