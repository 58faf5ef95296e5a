// Date-time helpers: known dates, leap years, invalid dates, millisecond rounding, weekdays, MJD,
// day/hour/minute steps, seconds since 1970 and the local clock.
#include "UClock.h"
#include "UEpgDates.h"

#include "../support/UZoneOverride.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

// Date values count days, so this is one millisecond as a fraction of a day. Tests multiply it by
// less than 0.5 to land just short of a value that rounding must reach.
constexpr double MS = 1.0 / 86'400'000.0;

TEST(EpgDates, KnownDatesEncodeAndDecode)
{
    struct TRow
    {
        const char* Name;
        TDateParts Date;
        double Value;
        int Weekday;
    };
    // Values are whole days from 30 December 1899, and weekdays run from 1 for Monday to 7 for
    // Sunday. 1 January 1900 is 2 and 28 February is 60, so 1 March comes out as 61 only when 1900
    // gets no 29 February.
    const TRow rows[] = {
        {"day zero", {1899, 12, 30}, 0, 6},
        {"day one", {1899, 12, 31}, 1, 7},
        {"1900 is no leap year", {1900, 3, 1}, 61, 4},
        {"the day before day zero", {1899, 12, 29}, -1, 5},
        {"seconds since 1970 start", {1970, 1, 1}, 25'569, 4},
        {"2000 is a leap year", {2000, 2, 29}, 36'585, 2},
        {"after 29 February 2000", {2000, 3, 1}, 36'586, 3},
        {"2100 is no leap year", {2100, 3, 1}, 73'110, 1},
        {"last day of February 2100", {2100, 2, 28}, 73'109, 7},
        {"1 January 2008, a Tuesday", {2008, 1, 1}, 39'448, 2},
        {"6 January 2008, a Sunday", {2008, 1, 6}, 39'453, 7},
        {"7 January 2008, a Monday", {2008, 1, 7}, 39'454, 1},
        {"first supported day", {1, 1, 1}, -693'593, 1},
        {"last supported day", {9999, 12, 31}, 2'958'465, 5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(EncodeDate(row.Date.Year, row.Date.Month, row.Date.Day), row.Value);
        EXPECT_EQ(DecodeDate(row.Value), row.Date);
        EXPECT_EQ(IsoDayOfWeek(row.Value), row.Weekday);
        // Any time of the same day keeps the date and the weekday.
        EXPECT_EQ(DecodeDate(row.Value + 0.999), row.Date);
        // Negative values need the day rounded down, not cut toward zero: the row with -1 becomes
        // -0.001 here and must stay Friday 29 December, while cutting would give day 0, a
        // Saturday.
        EXPECT_EQ(IsoDayOfWeek(row.Value + 0.999), row.Weekday);
    }
}

TEST(EpgDates, DatesAndTimesThatDoNotExistAreRefused)
{
    struct TRow
    {
        const char* Name;
        int Year, Month, Day;
    };
    // 1900 and 2100 divide by 100 but not by 400, so neither has a 29 February. The other rows
    // step one past a bound of the day, month or year.
    const TRow dates[] = {
        {"29 February 2100", 2100, 2, 29},
        {"29 February 1900", 1900, 2, 29},
        {"31 April", 2008, 4, 31},
        {"month 0", 2008, 0, 1},
        {"month 13", 2008, 13, 1},
        {"day 0", 2008, 1, 0},
        {"year 0", 0, 1, 1},
        {"year 10000", 10'000, 1, 1},
        {"32 January", 2008, 1, 32},
    };
    for (const auto& row : dates) {
        SCOPED_TRACE(row.Name);
        EXPECT_FALSE(TryEncodeDate(row.Year, row.Month, row.Day).has_value());
        EXPECT_THROW(EncodeDate(row.Year, row.Month, row.Day), std::invalid_argument);
    }
    // An empty optional never equals a number, so this also proves that a value came back: 39'448
    // for 1 January plus 31 and 28 days is 39'507.
    EXPECT_EQ(TryEncodeDate(2008, 2, 29), 39'507.0) << "2008 is a leap year";

    // A row has one field just outside its range. 24:00:00 is refused too, not carried into the
    // next day.
    const TTimeParts times[] = {{24, 0, 0, 0}, {-1, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}};
    for (const auto& t : times) {
        SCOPED_TRACE(std::to_string(t.Hour) + ":" + std::to_string(t.Minute) + ":" + std::to_string(t.Second));
        EXPECT_FALSE(TryEncodeTime(t.Hour, t.Minute, t.Second, t.Millisecond).has_value());
        EXPECT_FALSE(TryEncodeDateTime(2008, 1, 1, t.Hour, t.Minute, t.Second, t.Millisecond).has_value());
    }
    try {
        EncodeDate(2100, 2, 29);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find("2100, 2, 29"), std::string::npos) << error.what();
    }
}

TEST(EpgDates, TimesComeBackToTheMillisecond)
{
    // Every minute of a day, as the guide stores them: a fault in the rounding shows as hh:mm-1:59.999.
    const double day = EncodeDate(2008, 1, 1);
    // Many minutes have no exact binary fraction of a day, so each one is decoded. ASSERT stops at
    // the first bad minute instead of reporting up to 1440 of them.
    for (int minute = 0; minute < 24 * 60; ++minute) {
        const double value = day + minute / 1440.0;
        ASSERT_EQ(DecodeTime(value), (TTimeParts{minute / 60, minute % 60, 0, 0})) << "minute " << minute;
        ASSERT_EQ(DecodeDate(value), (TDateParts{2008, 1, 1})) << "minute " << minute;
    }
    const TTimeParts times[] = {{0, 0, 0, 1}, {12, 34, 56, 789}, {23, 59, 59, 999}, {20, 30, 0, 0}};
    for (const auto& t : times) {
        SCOPED_TRACE(t.Millisecond);
        const double value = EncodeDateTime(2008, 1, 6, t.Hour, t.Minute, t.Second, t.Millisecond);
        EXPECT_EQ(DecodeTime(value), t);
        EXPECT_EQ(DecodeDate(value), (TDateParts{2008, 1, 6}));
    }
    // 20.5 / 24 is 20:30. A value 0.3 ms short of it must round up to it; cutting the fraction
    // would show 20:29:59.999.
    EXPECT_EQ(DecodeTime(day + 20.5 / 24 - 0.3 * MS), (TTimeParts{20, 30, 0, 0}));
}

TEST(EpgDates, ValuesJustBeforeMidnightRoundIntoTheNextDayEverywhere)
{
    // Regression: date, time and weekday taken from differently rounded values disagreed by a day.
    const double value = EncodeDate(2008, 1, 6) + 1.0 - 0.4 * MS; // Sunday 23:59:59.9996
    // Rounding to the nearest millisecond reaches midnight, so the value belongs to Monday 7
    // January for all four helpers. ReplaceTime must also round before it takes the day, or 06:00
    // would land on the 6th.
    EXPECT_EQ(DecodeDate(value), (TDateParts{2008, 1, 7}));
    EXPECT_EQ(DecodeTime(value), (TTimeParts{0, 0, 0, 0}));
    EXPECT_EQ(IsoDayOfWeek(value), 1);
    EXPECT_EQ(ReplaceTime(value, EncodeTime(6, 0, 0, 0)), EncodeDateTime(2008, 1, 7, 6, 0, 0, 0));
}

TEST(EpgDates, ValuesThatCannotBeDecodedGiveZerosNotACrash)
{
    // The last two are the first whole days beyond either end of the range: 2'958'465 is 31
    // December 9999 and -693'593 is 1 January of year 1.
    const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             1e300,
                             -1e300,
                             2'958'466.0,
                             -693'594.0};
    for (const double value : values) {
        SCOPED_TRACE(value);
        EXPECT_EQ(DecodeDate(value), TDateParts{});
        EXPECT_EQ(DecodeTime(value), TTimeParts{});
        // 0 lies outside the weekdays 1 to 7, so it cannot be taken for one. The 0 from
        // ToUnixSeconds is also the true count for the start of 1970.
        EXPECT_EQ(IsoDayOfWeek(value), 0);
        EXPECT_EQ(ToUnixSeconds(value), 0);
        EXPECT_TRUE(std::isnan(value) ? std::isnan(ReplaceTime(value, 0.5)) : ReplaceTime(value, 0.5) == value);
    }
}

TEST(EpgDates, ModifiedJulianDates)
{
    // MJD runs 15'018 ahead of the date value: 54'466 - 15'018 = 39'448, which is 1 January 2008.
    // MJD 0 therefore gives the negative value -15'018.
    EXPECT_EQ(DateOfMjd(54'466), EncodeDate(2008, 1, 1));
    EXPECT_EQ(DateOfMjd(15'018), 0.0);
    EXPECT_EQ(DateOfMjd(51'544), EncodeDate(2000, 1, 1));
    EXPECT_EQ(DecodeDate(DateOfMjd(0)), (TDateParts{1858, 11, 17}));
    EXPECT_EQ(DecodeDate(DateOfMjd(65'535)), (TDateParts{2038, 4, 22})) << "largest 16-bit MJD";
}

TEST(EpgDates, StepsAndTimeReplacement)
{
    const double start = EncodeDateTime(2008, 1, 1, 20, 30, 0, 0);
    struct TRow
    {
        const char* Name;
        double Value;
        TDateParts Date;
        TTimeParts Time;
    };
    // Steps carry into the date: 20:30 plus 240 minutes is 00:30 on the 2nd. In the row with
    // 39'000.25 the whole days are dropped, and 0.25 of a day is 06:00.
    const TRow rows[] = {
        {"a week on", IncDay(start, 7), {2008, 1, 8}, {20, 30, 0, 0}},
        {"back over the year's end", IncDay(start, -1), {2007, 12, 31}, {20, 30, 0, 0}},
        {"hours into the next day", IncHour(start, 5), {2008, 1, 2}, {1, 30, 0, 0}},
        {"hour bias back", IncHour(start, -12), {2008, 1, 1}, {8, 30, 0, 0}},
        {"minutes over midnight", IncMinute(start, 240), {2008, 1, 2}, {0, 30, 0, 0}},
        {"minutes back", IncMinute(start, -31), {2008, 1, 1}, {19, 59, 0, 0}},
        {"time replaced", ReplaceTime(start, EncodeTime(6, 15, 0, 0)), {2008, 1, 1}, {6, 15, 0, 0}},
        {"only the time of day is taken", ReplaceTime(start, 39'000.25), {2008, 1, 1}, {6, 0, 0, 0}},
        {"midnight", ReplaceTime(start, 0.0), {2008, 1, 1}, {0, 0, 0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(DecodeDate(row.Value), row.Date);
        EXPECT_EQ(DecodeTime(row.Value), row.Time);
    }
}

TEST(EpgDates, SecondsSince1970AreWallClockArithmetic)
{
    struct TRow
    {
        const char* Name;
        std::int64_t Seconds;
        double Value;
    };
    // The date value is the seconds divided by 86'400, plus 25'569: 1'199'145'600 / 86'400 =
    // 13'879 days, and 13'879 + 25'569 = 39'448. The count for 2100 no longer fits a signed 32-bit
    // integer.
    const TRow rows[] = {
        {"origin", 0, UNIX_EPOCH_DATE},
        {"1 January 2008", 1'199'145'600, EncodeDate(2008, 1, 1)},
        {"1 January 2008 20:30", 1'199'219'400, EncodeDateTime(2008, 1, 1, 20, 30, 0, 0)},
        {"a day before 1970", -86'400, UNIX_EPOCH_DATE - 1},
        {"a second before 1970", -1, EncodeDateTime(1969, 12, 31, 23, 59, 59, 0)},
        {"2038 and beyond", 4'102'444'800, EncodeDate(2100, 1, 1)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(ToUnixSeconds(row.Value), row.Seconds);
        EXPECT_EQ(DecodeDate(FromUnixSeconds(row.Seconds)), DecodeDate(row.Value));
        EXPECT_EQ(DecodeTime(FromUnixSeconds(row.Seconds)), DecodeTime(row.Value));
        EXPECT_EQ(ToUnixSeconds(FromUnixSeconds(row.Seconds)), row.Seconds);
    }
    EXPECT_EQ(ToUnixSeconds(UNIX_EPOCH_DATE + 0.4 / 86'400), 0) << "rounded to the nearest second";
    EXPECT_EQ(ToUnixSeconds(UNIX_EPOCH_DATE + 0.6 / 86'400), 1);
    // Counts from a damaged file must not overflow on the way in.
    EXPECT_EQ(DecodeDate(FromUnixSeconds(std::numeric_limits<std::int64_t>::min())), TDateParts{});
    // The largest count is about 1.07e14 days, far past the last supported day, so decoding gives
    // the empty result.
    EXPECT_EQ(DecodeDate(FromUnixSeconds(std::numeric_limits<std::int64_t>::max())), TDateParts{});
}

#ifndef _WIN32
// POSIX zone strings give the offset to add to local time to reach universal time, so -3 means
// three hours ahead.
TEST(EpgDates, NowIsLocalWallClockTime)
{
    // A zone without summer time, three hours ahead of universal time, spelled so that no zone data is needed.
    TZoneOverride zone("XYZ-3");
    const double universal = FromUnixSeconds(std::time(nullptr));
    const double local = NowLocal();
    const double clock = TSystemClock().Now();
    EXPECT_NEAR(local - universal, 3.0 / 24, 5.0 / 86'400);
    EXPECT_NEAR(clock - local, 0.0, 5.0 / 86'400);
}
#endif

// The steady clock cannot be set back during the wait, unlike the wall clock. There is no upper
// bound because a busy system may wake the thread late.
TEST(EpgDates, SystemClockSleepsAtLeastTheTimeAsked)
{
    TSystemClock clock;
    const auto before = std::chrono::steady_clock::now();
    clock.SleepMs(20);
    clock.SleepMs(-5); // returns at once
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(20));
}

} // namespace
