// The provider's time zone: the guide's stored start times are local date-times of the provider; the outputs
// other programs read (XMLTV, VDR event data) need the true instant and the offset in force at it. The zone rules
// come from the platform's time-zone database through the date library, so a week that spans a change of summer
// time gets each side right.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace date {
class time_zone;
}

/// An instant: seconds since 1 January 1970 UTC, and the zone's offset from UTC at that instant, in seconds.
struct TZoneInstant
{
    std::int64_t UtcSeconds = 0;
    std::int32_t OffsetSeconds = 0;
};

class TZone
{
public:
    /// The zone of an IANA name ("Europe/Madrid"); for "" the system's zone: the variable TZ when it names a
    /// zone of the database (a leading ":" allowed, or a path into the zoneinfo folder), else the machine's
    /// configured zone (a POSIX rule string in TZ is not read). nullopt for a name the
    /// database does not hold, with problem saying so.
    static std::optional<TZone> Find(std::string_view name, std::string& problem);

    /// The zone's name in the database.
    std::string Name() const;

    /// The instant of a local date-time of the zone (days since 30 December 1899, rounded to the second). A time
    /// the clocks skip (the hour of the spring change) counts with the offset before the change; a time they
    /// pass twice (the autumn change) is the first of the two. nullopt for no number or a date outside the years
    /// 1 to 9999.
    std::optional<TZoneInstant> FromLocal(double localDays) const;

    /// The offset in force at an instant (seconds since 1970 UTC), in seconds.
    std::int32_t OffsetAt(std::int64_t utcSeconds) const;

private:
    explicit TZone(const date::time_zone* zone) noexcept : m_zone(zone) {}
    const date::time_zone* m_zone;
};

/// "+0200", "-0330", "+0000": an offset in seconds as XMLTV and RFC 2822 write it (seconds dropped).
std::string OffsetText(std::int32_t offsetSeconds);
