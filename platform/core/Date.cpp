/*
 * Reads the local clock into a Date, unless a test has fixed it, and works out the weekday for a
 * fixed Date that lacks one.
 */
#include "platform/core/Date.h"

#include <ctime>

namespace tv {

namespace {
std::optional<Date>& fixedClock()
{
    static std::optional<Date> fixed;
    return fixed;
}
} // namespace

Date Date::now()
{
    // A fixed clock is returned as stored, so every call gives the same Date until it is cleared.
    if (fixedClock())
        return *fixedClock();
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    Date d;
    d.Year = local.tm_year + 1900;
    d.Month = local.tm_mon + 1;
    d.Day = local.tm_mday;
    d.Hour = local.tm_hour;
    d.Minute = local.tm_min;
    d.Second = local.tm_sec;
    // tm_wday counts 0 for Sunday, so adding one gives the 1 to 7 range of DayOfWeek.
    d.DayOfWeek = local.tm_wday + 1;
    return d;
}

void Date::setFixedClock(std::optional<Date> fixed)
{
    // A DayOfWeek of 0 means it was left unset; filling it here lets a test give only the calendar
    // date.
    if (fixed && fixed->DayOfWeek == 0)
        fixed->DayOfWeek = dayOfWeekFor(fixed->Year, fixed->Month, fixed->Day);
    fixedClock() = fixed;
}

int Date::dayOfWeekFor(int year, int month, int day)
{
    // Sakamoto's method: 0 is Sunday.
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count as months of the year before, which the offsets table assumes;
    // month must be 1 to 12 to index it.
    if (month < 3)
        year -= 1;
    int w = (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
    return w + 1;
}

} // namespace tv
