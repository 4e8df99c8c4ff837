/*
 * Keeps one source's switch, last-run date and panel fields, and stores the switch and date as
 * settings through the data module. SynchClick and SynchSuccess derive the status line from the
 * last-run date through NextRunText. SynchBegin, SynchSuccess and SynchEnd are called in that
 * order for each run. FClaimed, set by TryClaim and cleared by SynchEnd or ReleaseClaim, marks a
 * run in progress. The date is the only non-atomic field read from other threads, so it goes
 * through FMutex.
 */
#include "sync/SourceSynchState.h"

#include "storage/DB.h"
#include "storage/SettingsKeys.h"
#include "support/Clock.h"
#include "support/TimeUtils.h"

#include <QLocale>

namespace {
// The one interval used by Due, by NextRunText and by the default stored date.
constexpr int IntervalDays = 7;
}

TSourceSynchState::TSourceSynchState(TDB &db, QString name, QString logName, bool switchDefault, QObject *parent)
    : QObject(parent), FDB(db), FName(std::move(name)), FLogName(std::move(logName)), FSwitchDefault(switchDefault)
{
}

void TSourceSynchState::Load()
{
    // Goes through SynchClick, which also writes the value back and sets the status.
    SynchClick(FDB.GetSettingBool(FName, FSwitchDefault));
}

QDate TSourceSynchState::LastCheck() const
{
    std::lock_guard lock(FMutex);
    return FLastCheck;
}

bool TSourceSynchState::TryClaim()
{
    bool expected = false;
    // Only one caller can turn false into true; every other caller sees true and gets false.
    return FClaimed.compare_exchange_strong(expected, true);
}

bool TSourceSynchState::Due(const QDateTime &now) const
{
    const QDate last = LastCheck();
    // With a last run on day D the source is due from midnight at the start of D plus 7; no stored
    // date means due at once.
    return !last.isValid() || now >= QDateTime(last.addDays(IntervalDays), QTime(0, 0));
}

QString TSourceSynchState::NextRunText() const
{
    const QDate last = LastCheck();
    const QDate today = Clock().Now().date();
    // A source that has never run, or whose run is already due, runs within the hour.
    if (!last.isValid() || today.addDays(-IntervalDays) >= last)
        return QStringLiteral("Следующая синхронизация: Сегодня в течении часа");
    return QStringLiteral("Следующая синхронизация: ") + QLocale().toString(last.addDays(IntervalDays), QLocale::ShortFormat);
}

void TSourceSynchState::SetStatus(const QString &status)
{
    FStatus = status;
    emit Changed();
}

void TSourceSynchState::SynchClick(bool on)
{
    FSwitch = on;
    FDB.SetSetting(FName, on);
    // During a run only the switch is stored; SynchSuccess recomputes the status when the run
    // ends.
    if (Running())
        return;
    if (on) {
        const QString key = SettingsKeys::LastCheckKey(FName.toLatin1().constData());
        // With no stored date the default is today minus 7 days, so a newly switched-on source is
        // due on the next pass. A string that does not parse gives an invalid date, which Due also
        // treats as due.
        const QString stored = FDB.GetSettingStr(key, DateText(Clock().Now().date().addDays(-IntervalDays)));
        {
            std::lock_guard lock(FMutex);
            FLastCheck = QDate::fromString(stored, QStringLiteral("yyyy-MM-dd"));
        }
        SetStatus(NextRunText());
    } else {
        SetStatus(QStringLiteral("Следующая синхронизация: Никогда"));
    }
}

void TSourceSynchState::StopButtonClick()
{
    FStopEnabled = false;
    // The worker sees this through StopRequested; the button stays disabled until the next
    // SynchBegin.
    FStop = true;
    emit Changed();
}

void TSourceSynchState::SynchBegin()
{
    FRunShown = true;
    FStopEnabled = true;
    // Cleared here so a stop of the previous run does not end this one.
    FStop = false;
    SetStatus(QStringLiteral("Начало синхронизации"));
}

void TSourceSynchState::StatusShow(const QString &message)
{
    SetStatus(message);
}

void TSourceSynchState::SynchSuccess()
{
    // A stopped run keeps the old date.
    if (FStop) {
        SetStatus(QStringLiteral("Синхронизация прервана"));
        return;
    }
    if (FSynchSuccessSave) {
        const QDate today = Clock().Now().date();
        {
            std::lock_guard lock(FMutex);
            FLastCheck = today;
        }
        FDB.SetSetting(SettingsKeys::LastCheckKey(FName.toLatin1().constData()), DateText(today));
    }
    // A run that skipped items keeps the old date and is due again: say so rather
    // than show a day that has passed.
    SetStatus(Switch() ? NextRunText() : QStringLiteral("Синхронизации завершина"));
}

void TSourceSynchState::SynchEnd()
{
    FRunShown = false;
    // Releases the claim last, after the panel is back to its idle state.
    FClaimed = false;
    emit Changed();
}
