// Start, end and "now" as whole milliseconds, the resolution the date helpers decode to, so that an end computed
// as start plus the duration equals a "now" read as the same wall-clock time.
#pragma once

#include <cstdint>

struct Tprogram;

/// A date-time rounded to milliseconds since 30 December 1899; 0 for a value that is not finite or lies beyond
/// any calendar date.
std::int64_t ToMilliseconds(double dateTime) noexcept;

struct TProgramTimes
{
    std::int64_t Start = 0;
    std::int64_t End = 0; ///< Start plus Duration minutes

    /// start <= t < end
    bool IsRunningAt(std::int64_t t) const noexcept { return Start <= t && t < End; }
};

TProgramTimes TimesOf(const Tprogram& program) noexcept;

inline constexpr std::int64_t MS_PER_MINUTE = 60'000;
inline constexpr std::int64_t MS_PER_HOUR = 3'600'000;
