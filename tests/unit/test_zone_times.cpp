// The provider's zone: local date-times to instants on both sides of the summer-time changes, the skipped and
// the doubled hour, unknown names, and the system's zone taken from TZ.
#include "UEpgDates.h"
#include "UZoneTimes.h"

#include "../support/UZoneOverride.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

double Local(int year, int month, int day, int hour, int minute)
{
    return ReplaceTime(*TryEncodeDate(year, month, day), *TryEncodeTime(hour, minute, 0, 0));
}

TZone Zone(const char* name)
{
    std::string problem;
    const auto zone = TZone::Find(name, problem);
    EXPECT_TRUE(zone.has_value()) << problem;
    return *zone;
}

/// Seconds since 1970 of a UTC date-time.
std::int64_t Utc(int year, int month, int day, int hour, int minute)
{
    return static_cast<std::int64_t>((Local(year, month, day, hour, minute) - 25569.0) * 86400.0 + 0.5);
}

} // namespace

TEST(ZoneTimes, LocalTimesOfMadridAcrossBothChangesOf2026)
{
    const TZone madrid = Zone("Europe/Madrid");
    struct TCase
    {
        double Local;
        std::int64_t Utc;
        const char* Offset;
    };
    const TCase cases[] = {
        {Local(2026, 7, 15, 20, 0), Utc(2026, 7, 15, 18, 0), "+0200"},   // summer
        {Local(2026, 10, 24, 23, 0), Utc(2026, 10, 24, 21, 0), "+0200"}, // Saturday before the change
        {Local(2026, 10, 25, 2, 30), Utc(2026, 10, 25, 0, 30), "+0200"}, // passed twice: the first
        {Local(2026, 10, 25, 3, 0), Utc(2026, 10, 25, 2, 0), "+0100"},   // after the change
        {Local(2026, 10, 26, 20, 0), Utc(2026, 10, 26, 19, 0), "+0100"}, // winter
        {Local(2026, 3, 29, 2, 30), Utc(2026, 3, 29, 1, 30), "+0200"},   // skipped: the offset before, 03:30
        {Local(2026, 3, 29, 3, 0), Utc(2026, 3, 29, 1, 0), "+0200"},
    };
    for (const TCase& c : cases) {
        const auto instant = madrid.FromLocal(c.Local);
        ASSERT_TRUE(instant.has_value());
        EXPECT_EQ(instant->UtcSeconds, c.Utc) << c.Offset;
        EXPECT_EQ(OffsetText(instant->OffsetSeconds), c.Offset) << c.Utc;
    }
}

TEST(ZoneTimes, OffsetsAndNamesAsWritten)
{
    EXPECT_EQ(OffsetText(0), "+0000");
    EXPECT_EQ(OffsetText(-12'600), "-0330");
    EXPECT_EQ(OffsetText(20'700), "+0545");
    EXPECT_EQ(Zone("Asia/Kathmandu").Name(), "Asia/Kathmandu");
}

TEST(ZoneTimes, UnknownNamesAndDatesOutOfRangeAreRefused)
{
    std::string problem;
    EXPECT_FALSE(TZone::Find("Europe/Atlantis", problem).has_value());
    EXPECT_EQ(problem, "Unknown time zone \"Europe/Atlantis\"");
    EXPECT_FALSE(TZone::Find("../../etc/passwd", problem).has_value());

    const TZone utc = Zone("Etc/UTC");
    EXPECT_FALSE(utc.FromLocal(std::numeric_limits<double>::quiet_NaN()).has_value());
    EXPECT_FALSE(utc.FromLocal(1e12).has_value());
    EXPECT_EQ(utc.FromLocal(25569.0)->UtcSeconds, 0);
}

#ifndef _WIN32
TEST(ZoneTimes, TheSystemZoneFollowsTz)
{
    for (const char* value : {":Europe/Madrid", "Europe/Madrid", ":/usr/share/zoneinfo/Europe/Madrid"}) {
        const TZoneOverride tz(value);
        EXPECT_EQ(Zone("").Name(), "Europe/Madrid") << value;
    }
    {
        const TZoneOverride tz("America/New_York");
        const auto instant = Zone("").FromLocal(Local(2026, 7, 15, 20, 0));
        EXPECT_EQ(instant->UtcSeconds, Utc(2026, 7, 16, 0, 0));
        EXPECT_EQ(OffsetText(instant->OffsetSeconds), "-0400");
    }
    {
        // A zone the variable does not name in the database: the machine's configured zone, never a failure.
        const TZoneOverride tz("CET-1CEST");
        std::string problem;
        EXPECT_TRUE(TZone::Find("", problem).has_value()) << problem;
    }
}
#endif
