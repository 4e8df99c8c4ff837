/*
 * Subtracts DaysBack days from Clock()'s current date, so a DaysBack of 7 gives the same weekday
 * one week earlier.
 */
#include "storage/SettingsKeys.h"

#include "support/Clock.h"
#include "support/TimeUtils.h"

QString DefaultDateText(const TDateSettingKey &key)
{
    return DateText(Clock().Now().date().addDays(-key.DaysBack));
}
