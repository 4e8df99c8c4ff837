// The navigation bar's and the left menu's rules without widgets.
#include "app/AboutInfo.h"
#include "app/LeftMenuState.h"
#include "app/MainNavigation.h"
#include "support/BuildConfig.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

// Checks, for each section with and without an open card, which of the section switch, the home
// button, the sources icon and the add-radio icon are shown. Without a card, the sources icon
// belongs only to My Artists and the add-radio icon only to Radio.
TEST(MainNavigation, WhatTheBarOffersBySectionAndCard)
{
    struct Case {
        int Section;
        bool Card;
        bool Switch, Home, Sources, AddRadio;
    };
    const Case cases[] = {
        {TMainNavigation::sNews, false, true, false, false, false},
        {TMainNavigation::sMyArtists, false, true, false, true, false},
        {TMainNavigation::sRadio, false, true, false, false, true},
        {TMainNavigation::sPopular, false, true, false, false, false},
        // A card hides the switch and the section's icon, whatever the section.
        {TMainNavigation::sMyArtists, true, false, true, false, false},
        {TMainNavigation::sRadio, true, false, true, false, false},
    };
    for (const Case &c : cases) {
        TMainNavigation navigation;
        navigation.SetSection(c.Section);
        navigation.SetCardOpen(c.Card);
        // The trace value packs both inputs: sRadio with a card gives sRadio × 10 + 1.
        SCOPED_TRACE(c.Section * 10 + c.Card);
        EXPECT_EQ(navigation.SectionSwitchShown(), c.Switch);
        EXPECT_EQ(navigation.HomeShown(), c.Home);
        EXPECT_EQ(navigation.SourcesIconShown(), c.Sources);
        EXPECT_EQ(navigation.AddRadioIconShown(), c.AddRadio);
    }
}

// Values 4 and −1 leave the section at 2, and setting 2 again emits nothing. One SectionChanged in
// total proves both rules.
TEST(MainNavigation, OutOfRangeSectionsAreIgnored)
{
    TMainNavigation navigation;
    QSignalSpy changed(&navigation, &TMainNavigation::SectionChanged);
    navigation.SetSection(2);
    navigation.SetSection(4);
    navigation.SetSection(-1);
    navigation.SetSection(2);
    EXPECT_EQ(navigation.Section(), 2);
    EXPECT_EQ(changed.size(), 1);
}

// For every entry except About, the menu must already be closed when Chosen fires. About keeps the
// menu open, shows its panel and emits no Chosen.
TEST(LeftMenuState, EveryEntryClosesTheMenuFirstButTheAboutPanel)
{
    for (int i = 0; i < TLeftMenuState::meCount; ++i) {
        const auto entry = TLeftMenuState::TEntry(i);
        TLeftMenuState menu;
        QList<bool> openWhenChosen;
        // Records Open() at the moment Chosen fires, which captures whether closing came before
        // the signal.
        QObject::connect(&menu, &TLeftMenuState::Chosen, [&] { openWhenChosen << menu.Open(); });
        menu.Show();
        menu.Choose(entry);
        SCOPED_TRACE(TLeftMenuState::Caption(entry).toStdString());
        if (entry == TLeftMenuState::meAbout) {
            EXPECT_TRUE(menu.Open());
            EXPECT_TRUE(menu.AboutShown());
            EXPECT_TRUE(openWhenChosen.isEmpty());
        } else {
            EXPECT_FALSE(menu.Open());
            EXPECT_EQ(openWhenChosen, QList<bool>{false}) << "the action comes after the menu closed";
        }
    }
}

TEST(LeftMenuState, ClosingBringsTheEntriesBackAndAClosedMenuChoosesNothing)
{
    TLeftMenuState menu;
    QSignalSpy chosen(&menu, &TLeftMenuState::Chosen);
    // The menu was never shown, so choosing must emit nothing.
    menu.Choose(TLeftMenuState::meSettings);
    EXPECT_EQ(chosen.size(), 0) << "an entry of a closed menu";
    menu.Show();
    menu.Choose(TLeftMenuState::meAbout);
    menu.BackFromAbout();
    EXPECT_FALSE(menu.AboutShown());
    EXPECT_TRUE(menu.Open());
    menu.Choose(TLeftMenuState::meAbout);
    // Close returns true only when it actually closed an open menu, and closing also leaves the
    // about panel.
    EXPECT_TRUE(menu.Close());
    EXPECT_FALSE(menu.AboutShown());
    EXPECT_FALSE(menu.Close()) << "closed already";
    menu.Show();
    EXPECT_FALSE(menu.AboutShown()) << "opens on its entries";
}

// VersionText joins four numbers with dots after the label. The built-in text must start with
// TUNELARK_VERSION followed by one more part, three dots in all.
TEST(AboutInfo, VersionHasFourParts)
{
    TAboutInfo about;
    about.Version = {1, 12, 0, 407};
    EXPECT_EQ(about.VersionText(), "Версия: 1.12.0.407");
    const QString built = TAboutInfo::BuiltIn().VersionText();
    EXPECT_TRUE(built.startsWith(QStringLiteral("Версия: ") + TUNELARK_VERSION + u'.')) << built.toStdString();
    EXPECT_EQ(built.count(u'.'), 3);
}
