// The signal level the program shows (0 to 100) from whatever the card's driver can tell about its signal.
#pragma once

#include <cstdint>
#include <optional>

struct TSignalReadings
{
    /// The driver's statistics on a relative scale, 0-65535.
    std::optional<std::uint16_t> Relative = std::nullopt;
    /// The driver's statistics in 0.001 dBm.
    std::optional<std::int64_t> MilliDbm = std::nullopt;
    /// The older signal strength call, 0-65535.
    std::optional<std::uint16_t> Strength = std::nullopt;
    /// The demodulator has locked on the transponder.
    bool Locked = false;
};

/// The first reading there is, in this order: relative statistics, the older strength call, dBm statistics
/// (-90 dBm → 0 to -20 dBm → 100); a driver that tells none of them gives 100 when locked, else 0.
std::uint16_t SignalLevel(const TSignalReadings& readings);
