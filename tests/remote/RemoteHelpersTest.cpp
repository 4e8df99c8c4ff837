/*
 * Table-driven unit tests of the remote helpers that need no server: half-to-even rounding, minute
 * and hour time text, lookup of query parameters, and storing and matching passwords, including
 * the older stored form. Each row carries its input and expected output, and the row's input is
 * streamed on failure.
 */
#include "remote/RemoteJson.h"
#include "remote/RemoteParams.h"
#include "remote/RemotePassword.h"
#include "playback/TestMedia.h"

#include <gtest/gtest.h>

namespace {

TEST(RemoteJsonTest, RoundsHalfToEven)
{
    const struct {
        double Value;
        qint64 Rounded;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {2.4999, 2}, {2.5001, 3}, {-0.5, 0}, {-1.5, -2}, {100.0 / 6 * 3, 50}};
    for (const auto &c : cases)
        EXPECT_EQ(RoundHalfEven(c.Value), c.Rounded) << c.Value;
}

TEST(RemoteJsonTest, TimeTexts)
{
    const struct {
        qint64 Seconds;
        bool Hours;
        const char *Text;
    } cases[] = {{0, false, "00:00"}, {65, false, "01:05"}, {3599, false, "59:59"}, {3725, true, "01:02:05"},
                 {3725, false, "02:05"}, {-4, false, "00:00"}, {360000, true, "100:00:00"}};
    for (const auto &c : cases)
        EXPECT_EQ(RemoteTimeText(c.Seconds, c.Hours), QString::fromLatin1(c.Text)) << c.Seconds;
}

TEST(RemoteParamsTest, FirstMatchingKeyWithoutRegardToCase)
{
    const struct {
        const char *Query;
        const char *Key;
        int Value;
        const char *Text;
    } cases[] = {
        {"trackindex=2", "trackindex", 2, "2"},
        {"TrackIndex=3&trackindex=4", "trackindex", 3, "3"},
        {"trackindex&trackindex=5", "trackindex", 5, "5"},   // the first one has no "="
        {"trackindexes=6", "trackindex", 6, "6"},            // matched by its beginning
        {"value=", "value", -1, ""},
        {"value=12abc", "value", -1, "12abc"},
        {"value=99999999999", "value", -1, "99999999999"},
        {"other=1", "value", -1, ""},
        {"", "value", -1, ""},
        {"pass=a%26b%3Dc+d", "pass", -1, "a&b=c d"},         // decoded after splitting
        {"pass=%D0%BF%D0%B0%D1%80%D0%BE%D0%BB%D1%8C", "pass", -1, "пароль"},
    };
    for (const auto &c : cases) {
        const TRemoteParams params{QString::fromLatin1(c.Query)};
        EXPECT_EQ(params.Int(QString::fromLatin1(c.Key)), c.Value) << c.Query;
        EXPECT_EQ(params.Value(QString::fromLatin1(c.Key)), QString::fromUtf8(c.Text)) << c.Query;
    }
}

TEST(RemotePasswordTest, NewPasswordsAreKeptSlowAndSaltedAndTheOlderFormStillMatches)
{
    // Each call salts anew, so storing the same password twice gives different values.
    const QString stored = RemotePasswordStored(QStringLiteral("пароль"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$argon2id$"))) << stored.toStdString();
    EXPECT_FALSE(stored.contains(QStringLiteral("пароль")));
    EXPECT_FALSE(RemotePasswordOutdated(stored));
    // A salt of its own each time: equal passwords are not equal in a copied library.
    EXPECT_NE(RemotePasswordStored(QStringLiteral("пароль")), stored);

    // What older versions stored for "пароль" (fixed: it is in users' libraries).
    const QString olderForm = QStringLiteral("c9540e5bbbc3a65a7d1ae14e8ae8d3b6");
    EXPECT_EQ(RemotePasswordMd5Form(QStringLiteral("пароль")), olderForm);
    EXPECT_TRUE(RemotePasswordOutdated(olderForm));
    // Only this exact value counts as outdated. The upper-case copy and the one cut to 31
    // characters do not.
    EXPECT_FALSE(RemotePasswordOutdated(olderForm.toUpper()));
    EXPECT_FALSE(RemotePasswordOutdated(olderForm.left(31)));

    const struct {
        const char *What;
        QString Stored;
        const char *Password;
        bool Matches;
    } cases[] = {
        {"current form", stored, "пароль", true},
        {"current form, other letters of the same length", stored, "секрет", false},
        {"current form, a prefix", stored, "паро", false},
        {"older form", olderForm, "пароль", true},
        {"older form, other letters of the same length", olderForm, "секрет", false},
        {"older form given as the password", olderForm, nullptr, false},
        {"no password", QString(), "", false},
        {"a damaged value", stored.left(20), "пароль", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RemotePasswordMatches(c.Stored, c.Password ? QString::fromUtf8(c.Password) : olderForm), c.Matches) << c.What;
}

} // namespace
