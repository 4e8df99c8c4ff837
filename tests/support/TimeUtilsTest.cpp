/*
 * Checks the time helpers against the process time zone and locale. Each test installs a POSIX
 * zone through TTimeZoneScope, and NowUTC reads the clock installed by TClockScope, so a
 * TManualClock fixes the instant. Conversion to Unix seconds and the stored date texts must come
 * out the same whatever the zone or default locale.
 */
#include "support/TimeUtils.h"

#include "common/ManualClock.h"
#include "common/TimeZoneScope.h"

#include <QLocale>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <ctime>

namespace {

// These are POSIX zone strings, where the sign is inverted: XST-10 is ten hours east of UTC, YST+5
// five hours west and ZST+3:30 three and a half hours west.
const char *const Zones[] = {"UTC0", "XST-10", "YST+5", "ZST+3:30"};

TEST(NowUTC, SubtractsTheLocalOffsetInAnyZone)
{
    const struct {
        const char *Zone;
        int UtcHour;
        int UtcMinute;
    } cases[] = {{"UTC0", 12, 0}, {"XST-10", 2, 0}, {"YST+5", 17, 0}, {"ZST+3:30", 15, 30}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Zone);
        TTimeZoneScope zone(c.Zone);
        TManualClock clock;
        TClockScope scope(clock);
        clock.SetNow(QDateTime(QDate(2026, 1, 15), QTime(12, 0, 0)));
        const QDateTime now = NowUTC();
        EXPECT_EQ(now.date(), QDate(2026, 1, 15));
        EXPECT_EQ(now.time(), QTime(c.UtcHour, c.UtcMinute, 0));
        // The UTC wall time converted back must equal the clock's own instant.
        EXPECT_EQ(DateTimeToUnix(now), clock.Now().toSecsSinceEpoch());
    }
}

TEST(DateTimeToUnix, ReadsTheWallClockAsUtcAndRoundsToSeconds)
{
    const struct {
        QDate Date;
        QTime Time;
        qint64 Expected;
    } cases[] = {
        {QDate(1970, 1, 1), QTime(0, 0), 0},
        {QDate(2026, 1, 15), QTime(12, 0), 1768478400},
        {QDate(1969, 12, 31), QTime(23, 59, 59), -1},
        {QDate(1899, 12, 30), QTime(0, 0), -2209161600}, // day 0 of the day-number system
        {QDate(2026, 1, 15), QTime(12, 0, 0, 499), 1768478400},
        {QDate(2026, 1, 15), QTime(12, 0, 0, 500), 1768478401},
    };
    for (const char *tz : Zones) {
        TTimeZoneScope zone(tz);
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << tz << " " << c.Date.toString().toStdString() << " "
                                            << c.Time.toString("HH:mm:ss.zzz").toStdString());
            // A local-time QDateTime gives the same seconds as the UTC one, so the wall clock is
            // read as UTC in every zone. 499 ms rounds down and 500 ms rounds up to the next
            // second.
            EXPECT_EQ(DateTimeToUnix(QDateTime(c.Date, c.Time)), c.Expected);
            EXPECT_EQ(DateTimeToUnix(QDateTime(c.Date, c.Time, QTimeZone::utc())), c.Expected);
        }
    }
    // An invalid QDateTime gives 0.
    EXPECT_EQ(DateTimeToUnix(QDateTime()), 0);
}

TEST(DateText, WritesTheStoredFormsWhateverTheLocale)
{
    // A locale with its own digits and a 12-hour clock must not leak into stored texts.
    const QLocale saved;
    // The default locale is switched to one with its own digits and is restored at the end; a
    // failing EXPECT does not skip that restore.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    EXPECT_EQ(DateText(QDate(2026, 3, 5)), "2026-03-05");
    EXPECT_EQ(DateTimeText(QDateTime(QDate(2026, 3, 5), QTime(23, 5, 9))), "2026-03-05T23:05:09");
    EXPECT_EQ(DateTimeText(QDateTime(QDate(2026, 3, 5), QTime(0, 0, 0))), "2026-03-05T00:00:00");
    // Years below 1000 are padded to four digits, and invalid inputs give an empty text.
    EXPECT_EQ(DateTimeText(QDateTime(QDate(999, 1, 2), QTime(13, 0, 0))), "0999-01-02T13:00:00");
    EXPECT_EQ(DateText(QDate()), "");
    EXPECT_EQ(DateTimeText(QDateTime()), "");
    QLocale::setDefault(saved);
}

} // namespace
