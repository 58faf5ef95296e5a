// Calendar arithmetic on the day-count date-time: proleptic Gregorian, millisecond resolution.
#include "UEpgDates.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace {

// Encoding checks the fields and joins a whole day number with a fraction of a day; decoding goes
// back through Split, which rounds to whole milliseconds before anything is taken apart.
constexpr std::int64_t MS_PER_DAY = 86'400'000;
constexpr std::int64_t MIN_DAY = -693'593;  // 1 January 0001
constexpr std::int64_t MAX_DAY = 2'958'465; // 31 December 9999
// The day count of 1 January 1970, which converts between this count and the Unix-based days of
// the two civil-date functions.
constexpr std::int64_t DAY_OF_UNIX_EPOCH = 25'569;

// Rounds towards minus infinity where C++ division truncates towards zero: FloorDiv(-1, 4) is -1,
// not 0. Days and years before the epoch depend on it. b must not be zero.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

/// Days since 1 January 1970 of a Gregorian date (any year, months 1-12).
std::int64_t DaysFromCivil(std::int64_t year, int month, int day)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = FloorDiv(year, 400);
    const std::int64_t yearOfEra = year - era * 400;
    // March is month 0 here, and the 153/5 formula yields the days before each month: 0 for March,
    // 31 for April, 337 for February.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era is 400 years, always 146,097 days. 1 March 2000 is era 5, day 0: 730,485 - 719,468 =
    // 11,017.
    return era * 146'097 + dayOfEra - 719'468;
}

// The inverse of DaysFromCivil, using the same March-based years.
TDateParts CivilFromDays(std::int64_t days)
{
    days += 719'468;
    const std::int64_t era = FloorDiv(days, 146'097);
    const std::int64_t dayOfEra = days - era * 146'097;
    // Takes out the leap days before dividing by 365. The last term matters only on the era's
    // final day, 146,096, where it keeps the year at 399 instead of 400.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {static_cast<int>(year), month, day};
}

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

/// The value as whole days and milliseconds of the day, rounded to the millisecond; nullopt outside years 1-9999.
struct TSplit
{
    std::int64_t Day;
    // From 0 to 86,399,999, counted forward from midnight even when Day is negative.
    std::int64_t MsOfDay;
};

std::optional<TSplit> Split(double dateTime)
{
    // The bound keeps the multiplication far inside the 64-bit range before the exact day check.
    if (!std::isfinite(dateTime) || std::fabs(dateTime) > 4.0e6) return std::nullopt;
    // Rounding before the split lets a value just short of midnight carry into the next day,
    // instead of giving a millisecond count of 86,400,000.
    const std::int64_t ms = std::llround(dateTime * static_cast<double>(MS_PER_DAY));
    // With the floor, -0.25 becomes day -1 at 18:00, since time runs forward on days before day 0
    // too.
    const std::int64_t day = FloorDiv(ms, MS_PER_DAY);
    if (day < MIN_DAY || day > MAX_DAY) return std::nullopt;
    return TSplit{day, ms - day * MS_PER_DAY};
}

double Join(std::int64_t day, std::int64_t msOfDay)
{
    return static_cast<double>(day) + static_cast<double>(msOfDay) / static_cast<double>(MS_PER_DAY);
}

std::string Describe(std::initializer_list<int> values)
{
    std::string text;
    for (const int value : values) {
        if (!text.empty()) text += ", ";
        text += std::to_string(value);
    }
    return text;
}

} // namespace

bool IsValidDate(int year, int month, int day)
{
    static constexpr int DAYS_IN_MONTH[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    const int last = DAYS_IN_MONTH[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
    return day <= last;
}

bool IsValidTime(int hour, int minute, int second, int millisecond)
{
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 && millisecond >= 0 &&
           millisecond < 1000;
}

std::optional<double> TryEncodeDate(int year, int month, int day)
{
    if (!IsValidDate(year, month, day)) return std::nullopt;
    return static_cast<double>(DaysFromCivil(year, month, day) + DAY_OF_UNIX_EPOCH);
}

std::optional<double> TryEncodeTime(int hour, int minute, int second, int millisecond)
{
    if (!IsValidTime(hour, minute, second, millisecond)) return std::nullopt;
    const std::int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
    return Join(0, ms);
}

std::optional<double> TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    const auto date = TryEncodeDate(year, month, day);
    const auto time = TryEncodeTime(hour, minute, second, millisecond);
    if (!date || !time) return std::nullopt;
    // A plain sum is right before day 0 as well: day -1 at 18:00 is -1 + 0.75 = -0.25, which Split
    // reads back the same way.
    return *date + *time;
}

double EncodeDate(int year, int month, int day)
{
    const auto value = TryEncodeDate(year, month, day);
    if (!value) throw std::invalid_argument("invalid date (year, month, day): " + Describe({year, month, day}));
    return *value;
}

double EncodeTime(int hour, int minute, int second, int millisecond)
{
    const auto value = TryEncodeTime(hour, minute, second, millisecond);
    if (!value) {
        throw std::invalid_argument("invalid time (hour, minute, second, millisecond): " +
                                    Describe({hour, minute, second, millisecond}));
    }
    return *value;
}

double EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    return EncodeDate(year, month, day) + EncodeTime(hour, minute, second, millisecond);
}

TDateParts DecodeDate(double dateTime)
{
    return DecodeDateTime(dateTime).Date;
}

TTimeParts DecodeTime(double dateTime)
{
    return DecodeDateTime(dateTime).Time;
}

int IsoDayOfWeek(double dateTime)
{
    return DecodeDateTime(dateTime).IsoWeekday;
}

TDateTimeParts DecodeDateTime(double dateTime)
{
    const auto split = Split(dateTime);
    // Non-finite values and those outside years 1 to 9999 give default parts rather than an
    // exception.
    if (!split) return {};
    const std::int64_t ms = split->MsOfDay;
    // Weekday example: day 2 gives (2 + 5) mod 7 + 1 = 1, a Monday. FloorDiv keeps the remainder
    // from 0 to 6 for negative days.
    return {CivilFromDays(split->Day - DAY_OF_UNIX_EPOCH),
            {static_cast<int>(ms / 3'600'000), static_cast<int>(ms / 60'000 % 60), static_cast<int>(ms / 1000 % 60),
             static_cast<int>(ms % 1000)},
            // Day 0, 30 December 1899, was a Saturday (ISO day 6).
            static_cast<int>(split->Day + 5 - FloorDiv(split->Day + 5, 7) * 7) + 1};
}

double DateOfMjd(int mjd)
{
    return static_cast<double>(mjd - MJD_OF_DATE_ZERO);
}

double IncDay(double dateTime, int days)
{
    return dateTime + days;
}

double IncHour(double dateTime, std::int64_t hours)
{
    // The fraction is inexact, but the error disappears when Split rounds to the millisecond.
    return dateTime + static_cast<double>(hours) / 24.0;
}

double IncMinute(double dateTime, int minutes)
{
    return dateTime + minutes / 1440.0;
}

double ReplaceTime(double dateTime, double time)
{
    // Only the time of day of the second argument counts: 2.75 with 5.25 gives 2.25. An unusable
    // date comes back unchanged, and an unusable time becomes midnight.
    const auto date = Split(dateTime);
    if (!date) return dateTime;
    const auto timeOfDay = Split(time);
    return Join(date->Day, timeOfDay ? timeOfDay->MsOfDay : 0);
}

std::int64_t ToUnixSeconds(double dateTime)
{
    // No time zone is applied. The result 0 stands for an unusable value as well as for 1 January
    // 1970.
    const auto split = Split(dateTime);
    if (!split) return 0;
    const std::int64_t ms = (split->Day - DAY_OF_UNIX_EPOCH) * MS_PER_DAY + split->MsOfDay;
    // Rounds to the nearest second, halves upwards: 1,500 ms gives 2 and -1,500 ms gives -1.
    return FloorDiv(ms + 500, 1000);
}

double FromUnixSeconds(std::int64_t seconds)
{
    // Quotient and remainder taken apart so that no step can overflow, even for the most negative count.
    std::int64_t day = seconds / 86'400;
    std::int64_t secondOfDay = seconds % 86'400;
    // Division truncates, so -1 gives day 0 and second -1; the correction makes it second 86,399
    // of day -1.
    if (secondOfDay < 0) {
        secondOfDay += 86'400;
        --day;
    }
    return Join(day + DAY_OF_UNIX_EPOCH, secondOfDay * 1000);
}

double NowLocal()
{
    using namespace std::chrono;
    const auto sinceEpoch = system_clock::now().time_since_epoch();
    // Floor rather than a cast, so the milliseconds stay from 0 to 999 even for a clock set before
    // 1970.
    const auto wholeSeconds = floor<seconds>(sinceEpoch);
    const auto ms = duration_cast<milliseconds>(sinceEpoch - wholeSeconds).count();
    const auto now = static_cast<std::time_t>(wholeSeconds.count());
    std::tm local{};
#ifdef _WIN32
    // The two platforms take the arguments in opposite order and report success differently; both
    // fill the caller's own buffer.
    const bool ok = localtime_s(&local, &now) == 0;
#else
    const bool ok = localtime_r(&now, &local) != nullptr;
#endif
    // Without a local conversion the result falls back to UTC.
    if (!ok) return FromUnixSeconds(now) + static_cast<double>(ms) / MS_PER_DAY;
    // A leap second (tm_sec 60) is shown as the last second of its minute.
    const auto value = TryEncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                         local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec, static_cast<int>(ms));
    return value ? *value : FromUnixSeconds(now);
}
