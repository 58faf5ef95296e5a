// Millisecond times of programmes.
#include "UProgramTimes.h"

#include "UEpgStore.h"

#include <cmath>

std::int64_t ToMilliseconds(double dateTime) noexcept
{
    // Beyond 31 December 9999 no date decodes; the bound also keeps the product far inside 64 bits.
    constexpr double LIMIT = 1.0e7;
    if (!std::isfinite(dateTime) || std::fabs(dateTime) > LIMIT) return 0;
    return std::llround(dateTime * 86'400'000.0);
}

TProgramTimes TimesOf(const Tprogram& program) noexcept
{
    const std::int64_t start = ToMilliseconds(program.StartTime);
    return {start, start + std::int64_t{program.Duration} * MS_PER_MINUTE};
}
