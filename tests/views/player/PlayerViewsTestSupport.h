#pragma once

#include "player/PlayerTestSupport.h"
#include "views/player/PlayerHost.h"

#include <QVBoxLayout>
#include <QWidget>
#include <memory>

// A window laid out as the main window lays out the player: the header at the top of the content and
// a section beneath it, the panel dropping down over the section.
class TPlayerViewsTest : public TPlayerTest {
protected:
    TPlayerViewsTest();
    ~TPlayerViewsTest() override;
    TPlayerControl *Control() const { return Host->Control(); }
    TPlayerPanel *Panel() const { return Host->Panel(); }
    TPlayerViewState *State() const { return Host->State(); }

    std::unique_ptr<QWidget> Window;
    QWidget *Content = nullptr;
    QWidget *Section = nullptr;
    TPlayerHost *Host = nullptr;
};
