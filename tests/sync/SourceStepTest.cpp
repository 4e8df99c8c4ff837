/*
 * Tests RunSourceStep against a TSourceSynchState bound to the VKSynchAudios settings rows. The
 * tests cover which combinations of switch, stored last-check day and forcing let the body run,
 * and the status text and last-check value left behind. They also cover how a stop click, a
 * switch-off or a thrown error during a run end, and show that a second run of the same source is
 * refused while one is in progress. Each run goes through Step, which counts body runs in Runs and
 * can act while the run is in progress.
 */
#include "SyncTestSupport.h"

#include "sync/SourceStep.h"
#include "sync/SourceSynchState.h"
#include "support/Errors.h"

#include <QLocale>

namespace {

class SourceStepTest : public TSyncFixture {
protected:
    // The first name is the settings key prefix the state reads and writes; the second prefixes
    // its log entries, as the error test's log lines show.
    SourceStepTest() : State(*DB, "VKSynchAudios", "VK synchronization audios", true) {}

    // Formats with the current locale's short date format so expectations match whatever locale
    // the test machine uses.
    QString NextRun(const QDate &date) const
    {
        return "Следующая синхронизация: " + QLocale().toString(date, QLocale::ShortFormat);
    }
    // The body bumps Runs, calls `during` while the step is still running (so a test can click
    // stop or switch off mid-run) and itself returns false; Step returns RunSourceStep's result,
    // which the cases compare with whether the body ran.
    bool Step(bool forced, const std::function<void()> &during = {})
    {
        return RunSourceStep(State, forced, [&](TStatusReporter &) {
            ++Runs;
            if (during)
                during();
            return false;
        });
    }

    TSourceSynchState State;
    int Runs = 0;
};

} // namespace

TEST_F(SourceStepTest, TheIntervalDecidesUnlessForced)
{
    const QDate today = ManualClock.Now().date();
    // Each case seeds the switch and optional last-check, then checks the status before the step,
    // whether the body ran, the status after and the stored last-check.
    const struct {
        const char *Name;
        const char *Switch;
        const char *LastCheck; // nullptr: never ran
        bool Forced;
        QString StatusBefore;
        bool Ran;
        QString StatusAfter;
        QString StoredAfter;
    } cases[] = {
        {"first time on", "1", nullptr, false, "Следующая синхронизация: Сегодня в течении часа", true, NextRun(today.addDays(7)),
         "2026-01-15"},
        {"ran six days ago", "1", "2026-01-09", false, NextRun(QDate(2026, 1, 16)), false, NextRun(QDate(2026, 1, 16)),
         "2026-01-09"},
        {"ran seven days ago", "1", "2026-01-08", false, "Следующая синхронизация: Сегодня в течении часа", true,
         NextRun(today.addDays(7)), "2026-01-15"},
        {"switched off", "0", "2026-01-01", false, "Следующая синхронизация: Никогда", false,
         "Следующая синхронизация: Никогда", "2026-01-01"},
        {"switched off, pressed", "0", "2026-01-01", true, "Следующая синхронизация: Никогда", true,
         "Синхронизации завершина", "2026-01-15"},
        {"not due, pressed", "1", "2026-01-14", true, NextRun(QDate(2026, 1, 21)), true, NextRun(today.addDays(7)),
         "2026-01-15"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Deleting both rows keeps a previous case's last-check from leaking into a case that
        // never ran.
        Exec("DELETE FROM Settings WHERE key LIKE 'VKSynchAudios%'");
        Exec(QStringLiteral("INSERT INTO Settings (key, value) VALUES ('VKSynchAudios', %1)").arg(c.Switch));
        if (c.LastCheck)
            Exec(QStringLiteral("INSERT INTO Settings (key, value) VALUES ('VKSynchAudiosLastCheck', '%1')").arg(c.LastCheck));
        // Reloads so Status reflects the rows just seeded.
        State.Load();
        EXPECT_EQ(State.Status(), c.StatusBefore);
        Runs = 0;
        // Worked case "ran six days ago": last check plus seven days is tomorrow, so an unforced
        // step does nothing; at seven days the next run is today and it runs, storing today and
        // moving the next run to today plus seven.
        EXPECT_EQ(Step(c.Forced), c.Ran);
        EXPECT_EQ(Runs, c.Ran ? 1 : 0);
        EXPECT_EQ(State.Status(), c.StatusAfter);
        EXPECT_EQ(DB->GetSettingStr("VKSynchAudiosLastCheck"), c.StoredAfter);
        // Start-now stays visible in every case, including when switched off.
        EXPECT_TRUE(State.StartNowVisible());
    }
}

TEST_F(SourceStepTest, StopSwitchOffAndFailureDuringARun)
{
    // Switch the source on first so the unforced steps below are due.
    State.SynchClick(true);
    Step(false, [&] {
        EXPECT_TRUE(State.StopVisible());
        State.StopButtonClick();
    });
    EXPECT_EQ(State.Status(), "Синхронизация прервана");
    // A stopped run stores no last-check.
    EXPECT_EQ(DB->GetSettingStr("VKSynchAudiosLastCheck"), "");

    Step(false, [&] {
        State.SynchClick(false);
        EXPECT_EQ(State.Status(), "Начало синхронизации");
    });
    EXPECT_EQ(State.Status(), "Синхронизации завершина");
    // The default true proves a stored false rather than a missing row.
    EXPECT_FALSE(DB->GetSettingBool("VKSynchAudios", true));

    RunSourceStep(State, true, [](TStatusReporter &) -> bool { throw EError("no network"); });
    EXPECT_EQ(State.Status(), "Ошибка синхронизации");
    EXPECT_EQ(Log().mid(Log().size() - 2), (QStringList{"VK synchronization audios start forced", "VK synchronization audios error: no network"}));
    // Even a failed forced run stores the clock's day as its last check.
    EXPECT_EQ(DB->GetSettingStr("VKSynchAudiosLastCheck"), "2026-01-15");
}

TEST_F(SourceStepTest, ASourceNeverRunsTwiceAtOnce)
{
    // Starts true so the check below proves the nested call returned false.
    bool nestedRan = true;
    Step(true, [&] { nestedRan = Step(true); });
    EXPECT_FALSE(nestedRan);
    EXPECT_EQ(Runs, 1);
    // Once the outer run has ended the same source runs again.
    EXPECT_TRUE(Step(true));
}
