// Date-time values as the guide files and formats hold them: a double counting days since 30 December 1899,
// the fraction being the time of day, always local wall-clock time. Every calendar conversion lives here.
#pragma once

#include <cstdint>
#include <optional>

struct TDateParts
{
    int Year = 0;
    int Month = 0;
    int Day = 0;
    bool operator==(const TDateParts&) const = default;
};

struct TTimeParts
{
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;
    bool operator==(const TTimeParts&) const = default;
};

/// Value of 1 January 1970, the origin of seconds since 1970.
inline constexpr double UNIX_EPOCH_DATE = 25569.0;
/// Offset between a Modified Julian Date and a date-time: MJD 15018 is 30 December 1899.
inline constexpr int MJD_OF_DATE_ZERO = 15018;

/// Years 1 to 9999 of the Gregorian calendar (extended backwards).
bool IsValidDate(int year, int month, int day);
bool IsValidTime(int hour, int minute, int second, int millisecond);

/// nullopt when the date or time does not exist (31 April, 29 February 2100, 24:00).
std::optional<double> TryEncodeDate(int year, int month, int day);
std::optional<double> TryEncodeTime(int hour, int minute, int second, int millisecond);
std::optional<double> TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                                        int millisecond);

// The same, throwing std::invalid_argument (naming the values) when the date or time does not exist.
double EncodeDate(int year, int month, int day);
double EncodeTime(int hour, int minute, int second, int millisecond);
double EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond);

// Decoding rounds to the nearest millisecond first, so date, time and weekday agree and 20:30 stays 20:30.
// A value outside 1 January 0001 to 31 December 9999 (or not finite) decodes to all zeros and weekday 0.
TDateParts DecodeDate(double dateTime);
TTimeParts DecodeTime(double dateTime);
/// Monday = 1 to Sunday = 7.
int IsoDayOfWeek(double dateTime);

/// Date, time and weekday of one value, rounded once: what the three calls above give, for a caller that needs
/// all of them for every record it reads.
struct TDateTimeParts
{
    TDateParts Date;
    TTimeParts Time;
    int IsoWeekday = 0;
};
TDateTimeParts DecodeDateTime(double dateTime);

/// Midnight of the day with that Modified Julian Date (MJD 0 is 17 November 1858).
double DateOfMjd(int mjd);

double IncDay(double dateTime, int days);
/// Takes a 64-bit count so that a caller can add two int hour counts (an hour and a bias) without overflow.
double IncHour(double dateTime, std::int64_t hours);
double IncMinute(double dateTime, int minutes);
/// The date of dateTime with the time of day of time; dateTime comes back unchanged when it cannot be decoded.
double ReplaceTime(double dateTime, double time);

// Seconds since 1970 read as a wall-clock reading: plain calendar arithmetic, no time-zone conversion.
/// Rounded to the nearest second; 0 for a value that cannot be decoded.
std::int64_t ToUnixSeconds(double dateTime);
double FromUnixSeconds(std::int64_t seconds);

/// The current local date and time, to the millisecond.
double NowLocal();
