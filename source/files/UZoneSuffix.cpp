// The zone suffix from a bias, and the current bias from the operating system.
#include "UZoneSuffix.h"

#include "UWindowsApi.h"

#include <cstdlib>
#include <ctime>

namespace {

void AppendTwoDigits(std::string& out, long long value)
{
    // Hours beyond 99 cannot occur in a real zone; they are written in full rather than cut.
    const std::string digits = std::to_string(value);
    if (digits.size() < 2) out += '0';
    out += digits;
}

/// The current total bias in minutes, UTC = local time + bias.
long CurrentBiasMinutes()
{
#ifdef _WIN32
    TIME_ZONE_INFORMATION zone{};
    switch (GetTimeZoneInformation(&zone)) {
    case TIME_ZONE_ID_UNKNOWN: // the zone has no daylight-saving rules
        return zone.Bias;
    case TIME_ZONE_ID_STANDARD:
        return zone.StandardDate.wMonth != 0 ? zone.Bias + zone.StandardBias : zone.Bias;
    case TIME_ZONE_ID_DAYLIGHT:
        return zone.DaylightDate.wMonth != 0 ? zone.Bias + zone.DaylightBias : zone.Bias;
    default:
        return 0;
    }
#else
    // tzset picks up a zone changed since start-up; localtime_r alone may keep the first one it saw.
    tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) return 0;
    return -(local.tm_gmtoff / 60); // tm_gmtoff counts seconds east of UTC
#endif
}

} // namespace

std::string ZoneSuffixFromBias(int biasMinutes)
{
    const long long magnitude = std::llabs(static_cast<long long>(biasMinutes));
    std::string suffix = biasMinutes > 0 ? " -" : " +";
    AppendTwoDigits(suffix, magnitude / 60);
    AppendTwoDigits(suffix, magnitude % 60);
    return suffix;
}

std::string CurrentZoneSuffix()
{
    return ZoneSuffixFromBias(static_cast<int>(CurrentBiasMinutes()));
}
