// Scaling to the 0-100 level of the tuner info record.
#include "USignalLevel.h"

#include <algorithm>

namespace {

// Reduces whichever reading is present to a percentage by integer arithmetic, with the lock state
// as the last resort.
constexpr std::int64_t WEAKEST_MILLI_DBM = -90000;
constexpr std::int64_t STRONGEST_MILLI_DBM = -20000;

std::uint16_t Percent(std::uint16_t relative)
{
    // Adding half the divisor rounds to nearest: 32767 gives 50, 65535 gives 100.
    return static_cast<std::uint16_t>((std::uint32_t{relative} * 100 + 32767) / 65535);
}

} // namespace

std::uint16_t SignalLevel(const TSignalReadings& readings)
{
    if (readings.Relative) return Percent(*readings.Relative);
    if (readings.Strength) return Percent(*readings.Strength);
    if (readings.MilliDbm) {
        const std::int64_t clamped = std::clamp(*readings.MilliDbm, WEAKEST_MILLI_DBM, STRONGEST_MILLI_DBM);
        // Truncates rather than rounds: -55000 gives 35000 * 100 / 70000 = 50.
        return static_cast<std::uint16_t>((clamped - WEAKEST_MILLI_DBM) * 100 /
                                          (STRONGEST_MILLI_DBM - WEAKEST_MILLI_DBM));
    }
    return readings.Locked ? 100 : 0;
}
