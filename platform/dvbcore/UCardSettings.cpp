// DVBCore.ini keys of the card section: "Record".
#include "UCardSettings.h"

#include "USettingsFile.h"

#include <algorithm>

namespace {

// Turns the configured recording name into a path and withholds it when a replay entry plays that
// same file.
constexpr const char* CARD_SECTION = "Card";

bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code error;
    // Compares the files themselves, so a link or another spelling of the path matches; a file
    // that does not exist yet counts as different.
    return std::filesystem::equivalent(a, b, error) && !error;
}

} // namespace

TCardSettings ReadCardSettings(const std::string& programFolder, const TReplaySettings& replay)
{
    TCardSettings settings;
    if (programFolder.empty()) return settings;

    const std::filesystem::path folder(programFolder);
    const TSettingsFile file(folder / "DVBCore.ini");
    const std::filesystem::path named(file.ReadString(CARD_SECTION, "Record", ""));
    if (named.empty()) return settings;
    // With folder /opt/dvb, "card.ts" becomes /opt/dvb/card.ts, whatever the working directory is.
    const std::filesystem::path record = named.is_absolute() ? named : folder / named;
    const bool replayed = std::any_of(replay.Recordings.begin(), replay.Recordings.end(),
                                      [&](const auto& entry) { return IsSameFile(entry.second, record); });
    if (!replayed) settings.Record = record;
    return settings;
}
