// DVBCore.ini keys: numeric keys are frequencies; "Rate", "Loop" and "Level" say how to play.
#include "UReplaySettings.h"

#include "USettingsFile.h"

#include <algorithm>
#include <fstream>

namespace {

// Builds the replay settings from the ini file: an all-digit key of the section is taken as a
// frequency whose value names a recording, and it enters the map only if that file opens. The
// playing options are read afterwards and forced into range.
constexpr const char* REPLAY_SECTION = "Replay";

bool IsFrequency(const std::string& key, std::int32_t& megahertz)
{
    // Digits only, so "Rate" or "-5" is skipped before parsing; "0" passes here and fails the test
    // for a positive value.
    if (key.empty() || !std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    return ParseSettingsInteger(key, megahertz) && megahertz > 0;
}

bool CanOpen(const std::filesystem::path& recording)
{
    std::error_code error;
    // The error_code overload turns a missing path into false instead of an exception, and folders
    // are rejected before the stream is tried.
    if (!std::filesystem::is_regular_file(recording, error)) return false;
    return std::ifstream(recording, std::ios::binary).is_open();
}

} // namespace

TReplaySettings ReadReplaySettings(const std::string& programFolder)
{
    TReplaySettings settings;
    if (programFolder.empty()) return settings;

    const std::filesystem::path folder(programFolder);
    const TSettingsFile file(folder / "DVBCore.ini");
    for (const std::string& key : file.ReadSectionKeys(REPLAY_SECTION)) {
        std::int32_t megahertz = 0;
        if (!IsFrequency(key, megahertz) || settings.Recordings.contains(megahertz)) continue;
        const std::filesystem::path named(file.ReadString(REPLAY_SECTION, key, ""));
        if (named.empty()) continue;
        const std::filesystem::path recording = named.is_absolute() ? named : folder / named;
        if (CanOpen(recording)) settings.Recordings.emplace(megahertz, recording);
    }
    settings.Rate = std::max<std::int64_t>(0, file.ReadInteger(REPLAY_SECTION, "Rate", 0));
    settings.Loop = file.ReadBool(REPLAY_SECTION, "Loop", true);
    // A level of 150 becomes 100 and -5 becomes 0.
    settings.Level = static_cast<std::uint16_t>(std::clamp(file.ReadInteger(REPLAY_SECTION, "Level", 100), 0, 100));
    return settings;
}
