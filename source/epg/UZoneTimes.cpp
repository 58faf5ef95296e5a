// Zone look-ups go to the date library's database, which reads the platform's zoneinfo files; it throws for an
// unknown name, which becomes a problem text here, so nothing above this file sees an exception from it.
#include "UZoneTimes.h"

#include <date/tz.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>

namespace {

/// 30 December 1899 to 1 January 1970, in days.
constexpr double EPOCH_DAYS = 25569.0;
/// Days since 30 December 1899 of 1 January of the year 1 and of 1 January 10000.
constexpr double FIRST_DAY = -693593.0;
constexpr double END_DAY = 2958466.0;

const date::time_zone* Locate(std::string_view name)
{
    try {
        return date::locate_zone(name);
    } catch (const std::exception&) {
        return nullptr;
    }
}

const date::time_zone* SystemZone()
{
    if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0') {
        std::string_view name(tz);
        if (name.front() == ':') name.remove_prefix(1);
        // A path into the zoneinfo folder ("/usr/share/zoneinfo/Europe/Madrid") names the zone after the folder.
        constexpr std::string_view ZONEINFO = "/zoneinfo/";
        if (const auto folder = name.rfind(ZONEINFO);
            !name.empty() && name.front() == '/' && folder != std::string_view::npos)
            name.remove_prefix(folder + ZONEINFO.size());
        if (const date::time_zone* zone = name.empty() ? nullptr : Locate(name)) return zone;
    }
    try {
        return date::current_zone();
    } catch (const std::exception&) {
        return Locate("Etc/UTC");
    }
}

} // namespace

std::optional<TZone> TZone::Find(std::string_view name, std::string& problem)
{
    const date::time_zone* zone = name.empty() ? SystemZone() : Locate(name);
    if (zone == nullptr) {
        problem = name.empty() ? std::string("The system's time zone is not in the time-zone database")
                               : "Unknown time zone \"" + std::string(name) + "\"";
        return std::nullopt;
    }
    return TZone(zone);
}

std::string TZone::Name() const
{
    return std::string(m_zone->name());
}

std::optional<TZoneInstant> TZone::FromLocal(double localDays) const
{
    if (!std::isfinite(localDays) || localDays < FIRST_DAY || localDays >= END_DAY) return std::nullopt;
    const auto seconds = static_cast<std::int64_t>(std::llround((localDays - EPOCH_DAYS) * 86400.0));
    const date::local_seconds local{std::chrono::seconds(seconds)};
    const date::local_info info = m_zone->get_info(local);
    // unique and ambiguous: the first offset; nonexistent: first is the offset before the skipped hour.
    const std::int64_t offset = info.first.offset.count();
    const std::int64_t utc = seconds - offset;
    return TZoneInstant{.UtcSeconds = utc, .OffsetSeconds = OffsetAt(utc)};
}

std::int32_t TZone::OffsetAt(std::int64_t utcSeconds) const
{
    const date::sys_seconds instant{std::chrono::seconds(utcSeconds)};
    return static_cast<std::int32_t>(m_zone->get_info(instant).offset.count());
}

std::string OffsetText(std::int32_t offsetSeconds)
{
    const char sign = offsetSeconds < 0 ? '-' : '+';
    const std::int32_t minutes = std::abs(offsetSeconds) / 60;
    const std::int32_t hours = minutes / 60;
    std::string text(1, sign);
    text += static_cast<char>('0' + hours / 10 % 10);
    text += static_cast<char>('0' + hours % 10);
    text += static_cast<char>('0' + minutes % 60 / 10);
    text += static_cast<char>('0' + minutes % 10);
    return text;
}
