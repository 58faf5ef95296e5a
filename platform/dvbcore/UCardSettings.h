// The card section of DVBCore.ini in the program folder: what the card source does besides delivering.
#pragma once

#include "UReplaySettings.h"

#include <filesystem>
#include <string>

struct TCardSettings
{
    /// The TS file that every tuning of the card is recorded to; empty for none.
    std::filesystem::path Record;
};

/// Reads "[Card]" of DVBCore.ini in `programFolder`: "Record" is a path relative to the program folder or
/// absolute. A recording file that `replay` plays is left out, so a card tuning never overwrites a recording
/// another frequency replays.
TCardSettings ReadCardSettings(const std::string& programFolder, const TReplaySettings& replay);
