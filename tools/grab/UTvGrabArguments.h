// The command line of tv_grab_zz_orbilista, the grabber other programs (tvheadend, Kodi, Jellyfin) run to fetch
// the guide in XMLTV: the options every such grabber takes, and the texts of the informational ones.
#pragma once

#include <optional>
#include <string>
#include <vector>

enum class TTvGrabAction {
    Grab,            ///< serve the guide (after a scan when asked)
    Help,            ///< the usage on stdout
    Version,         ///< the version on stdout
    Description,     ///< one line naming what the grabber serves
    Capabilities,    ///< one capability a line
    PreferredMethod, ///< how callers should fetch: all days at once
    Configure,       ///< write the configuration file
};

/// The largest --days and the largest --offset either way: more than any guide holds, small enough for the sums.
constexpr int TV_GRAB_MAX_DAYS = 3660;

struct TTvGrabOptions
{
    TTvGrabAction Action = TTvGrabAction::Grab;
    std::string ConfigFile;  ///< empty: the default file in the user's ".xmltv" folder
    std::optional<int> Days; ///< nothing: every day from the offset on
    int Offset = 0;          ///< days from today of the first day served
    std::string Output;      ///< empty: standard output
    bool Quiet = false;      ///< nothing on stderr but the reason of a failure
    bool Scan = false;       ///< scan before serving, whatever the configuration says

    bool operator==(const TTvGrabOptions&) const = default;
};

constexpr int TV_GRAB_OK = 0;
constexpr int TV_GRAB_FAILED = 1;
constexpr int TV_GRAB_USAGE = 2;

/// The options ("--name value" or "--name=value"), or nothing with `error` set to one line for stderr.
std::optional<TTvGrabOptions> ParseTvGrabArguments(const std::vector<std::string>& arguments, std::string& error);

std::string TvGrabUsage();
std::string TvGrabDescription();
/// One capability a line, each line ending in a line break.
std::string TvGrabCapabilities();
