// The replay section of DVBCore.ini in the program folder: which recording stands for which frequency, and how
// it is played.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

struct TReplaySettings
{
    /// Frequency in MHz → recording that opened when the settings were read.
    std::map<std::int32_t, std::filesystem::path> Recordings;
    /// Bits per second of the whole stream; 0 = as fast as the callbacks take it.
    std::int64_t Rate = 0;
    /// Start again at the end of a recording.
    bool Loop = true;
    /// The signal level reported while a recording plays, 0-100.
    std::uint16_t Level = 100;
};

/// Reads "[Replay]" of DVBCore.ini in `programFolder`. A recording that cannot be opened is left out, so a wrong
/// path reads as no replay at all; an empty `programFolder` reads nothing.
TReplaySettings ReadReplaySettings(const std::string& programFolder);
