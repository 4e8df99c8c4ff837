/*
 * Tests the Settings key/value table through the library fixture's FDb. GetSetting converts a
 * stored value to the kind of the default it is given, and returns that default when the row is
 * missing, NULL, empty or not convertible. SetSetting stores integers and booleans as SQL integers
 * and strings and doubles as text, and updates every existing row of a key instead of adding one.
 * Typed keys carry their own defaults. LoadMyLocation fills the process-wide MyLocation from the
 * location settings, parsing decimals with a dot whatever the locale.
 */
#include "StorageTestSupport.h"

#include "storage/SqlQuery.h"
#include "support/Errors.h"
#include "support/Geo.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

class SettingsTest : public TLibraryFixture, public ::testing::Test {
protected:
    // sqlValue is pasted into the SQL as a literal, so text must carry its own quotes; nullptr
    // leaves the key with no row at all.
    void Store(const char *sqlValue)
    {
        Main().ExecDirect(QStringLiteral("DELETE FROM Settings WHERE key='k'"));
        if (sqlValue)
            Main().ExecDirect(QStringLiteral("INSERT INTO Settings (key, value) VALUES ('k', %1)").arg(QString::fromUtf8(sqlValue)));
    }
};

TEST_F(SettingsTest, ReadsConvertToTheKindOfTheDefault)
{
    const struct {
        const char *Stored; // SQL literal; nullptr: no row
        QVariant Default;
        QVariant Expected;
    } cases[] = {
        {nullptr, 900, 900},
        {"NULL", 900, 900},
        {"''", 900, 900},
        {"''", QStringLiteral("def"), QStringLiteral("def")},
        {"0", 900, 0},
        {"0", true, false},
        {"1", false, true},
        {"'true'", false, true},
        {"'False'", true, false},
        {"'1'", false, true},
        {"'1200'", 900, 1200},
        {"'true'", 0, 1},
        {"'wide'", 900, 900}, // not a number: the default
        {"1200", QStringLiteral(""), QStringLiteral("1200")},
        {"'Москва, Россия'", QStringLiteral(""), QStringLiteral("Москва, Россия")},
        {"'55.755826'", 0.0, 55.755826},
        {"55.5", 0.0, 55.5},
    };
    for (const auto &c : cases) {
        Store(c.Stored);
        const QVariant value = FDb.GetSetting(QStringLiteral("k"), c.Default);
        EXPECT_EQ(value, c.Expected) << (c.Stored ? c.Stored : "no row") << " / " << c.Default.toString().toStdString();
        // The result must take the default's type, not the type SQLite stored.
        EXPECT_EQ(value.typeId(), c.Default.typeId()) << (c.Stored ? c.Stored : "no row");
    }
}

TEST_F(SettingsTest, WrittenValuesKeepTheirKindAndReadBack)
{
    const struct {
        const char *Key;
        QVariant Value;
        const char *StoredType;
        QVariant Default;
    } cases[] = {
        {"MainFormWidth", 1280, "integer", 900},
        {"MainFormState", 0, "integer", 2},
        {"RemoteControlServerActive", true, "integer", false},
        {"LastFMScrobble", false, "integer", true},
        {"VKAccessToken", QStringLiteral("токен-1"), "text", QStringLiteral("токен-0")},
        {"MyLocationLat", 59.9386, "text", 0.0},
    };
    for (const auto &c : cases) {
        const QString key = QString::fromLatin1(c.Key);
        // Each key is written, its SQL storage type checked, read back with a different default,
        // then overwritten with the default to show the row is updated in place.
        FDb.SetSetting(key, c.Value);
        EXPECT_EQ(Scalar(Main(), QStringLiteral("SELECT typeof(value) FROM Settings WHERE key='%1'").arg(key)),
                  QString::fromLatin1(c.StoredType))
            << c.Key;
        EXPECT_EQ(FDb.GetSetting(key, c.Default), c.Value) << c.Key;
        FDb.SetSetting(key, c.Default);
        EXPECT_EQ(Count(Main(), QStringLiteral("Settings"), QStringLiteral("key='%1'").arg(key)), 1) << c.Key;
        EXPECT_EQ(FDb.GetSetting(key, c.Value), c.Default) << c.Key;
    }
    // The typed key reads the stored 0.0 back as the text "0".
    EXPECT_EQ(FDb.GetSetting(SettingsKeys::MyLocationLat), QStringLiteral("0"));
}

TEST_F(SettingsTest, DuplicateRowsOfAnOldLibraryAreAllUpdatedAndNoneIsAdded)
{
    // Older libraries had no unique key on Settings.
    Main().ExecDirect(QStringLiteral("DROP TABLE Settings; CREATE TABLE Settings (key TEXT, value);"
                                     "INSERT INTO Settings VALUES ('DB_REV', '4'), ('MainFormWidth', 1000), ('MainFormWidth', 1100)"));
    // Every duplicate row takes the new value, and no third row is added.
    FDb.SetSetting(QStringLiteral("MainFormWidth"), 1300);
    EXPECT_EQ(Count(Main(), QStringLiteral("Settings"), QStringLiteral("key='MainFormWidth'")), 2);
    EXPECT_EQ(Count(Main(), QStringLiteral("Settings"), QStringLiteral("key='MainFormWidth' AND value=1300")), 2);
    EXPECT_EQ(FDb.GetSetting(SettingsKeys::MainFormWidth), 1300);
}

TEST_F(SettingsTest, TypedKeysGiveTheirDefaults)
{
    using namespace SettingsKeys;
    EXPECT_EQ(FDb.GetSetting(MainFormHeight), 700);
    EXPECT_TRUE(FDb.GetSetting(FileAssocCheck));
    EXPECT_FALSE(FDb.GetSetting(LocalFilesSynch));
    EXPECT_EQ(FDb.GetSetting(RemoteControlServerPort), 34568);
    EXPECT_EQ(FDb.GetSetting(MyLocationName), QStringLiteral("Москва, Россия"));
    EXPECT_EQ(FDb.GetSetting(UpdateLastCheck), QStringLiteral("2026-01-08")); // today minus 7 days
    EXPECT_EQ(FDb.GetSetting(VKSynchAudiosLastCheck), QStringLiteral("2026-01-08"));
    // LastCheckKey derives a last-check key's name from the key it tracks.
    EXPECT_EQ(LastCheckKey(VKSynchAudios.Key), QString::fromLatin1(VKSynchAudiosLastCheck.Key));
}

TEST_F(SettingsTest, LoadMyLocationReadsDecimalsWithADotWhateverTheLocale)
{
    const QLocale previous;
    // The German locale uses a comma as decimal separator, so a locale-dependent parse would
    // misread the stored values.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    FDb.LoadMyLocation();
    EXPECT_EQ(MyLocation().Name, QStringLiteral("Москва, Россия"));
    EXPECT_DOUBLE_EQ(MyLocation().Lat, 55.755826);
    EXPECT_DOUBLE_EQ(MyLocation().Lng, 37.6173);
    EXPECT_EQ(MyLocation().Radius, 100);

    FDb.SetSetting(QStringLiteral("MyLocationName"), QStringLiteral("Санкт-Петербург, Россия"));
    FDb.SetSetting(QStringLiteral("MyLocationLat"), QStringLiteral("59.9386"));
    // Latitude is stored as a string and longitude as a double; both must load.
    FDb.SetSetting(QStringLiteral("MyLocationLng"), 30.3141);
    FDb.SetSetting(QStringLiteral("MyLocationRadius"), 250);
    FDb.LoadMyLocation();
    EXPECT_EQ(MyLocation().Name, QStringLiteral("Санкт-Петербург, Россия"));
    EXPECT_DOUBLE_EQ(MyLocation().Lat, 59.9386);
    EXPECT_DOUBLE_EQ(MyLocation().Lng, 30.3141);
    EXPECT_EQ(MyLocation().Radius, 250);

    // A comma in a stored coordinate makes LoadMyLocation throw an EError instead of reading it
    // through the locale.
    FDb.SetSetting(QStringLiteral("MyLocationLat"), QStringLiteral("55,755826"));
    try {
        FDb.LoadMyLocation();
        ADD_FAILURE() << "a comma was read as a decimal separator";
    } catch (const EError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'55,755826' is not a valid floating point value"));
    }
    EXPECT_DOUBLE_EQ(MyLocation().Lat, 59.9386); // the region in use stays
    // Restores the default locale and clears MyLocation, since both are process-wide and would
    // otherwise leak into later tests.
    QLocale::setDefault(previous);
    SetMyLocation(TMyLocation());
}

} // namespace
