// The grabber's configuration file: "key=value" lines naming the program folder whose last scan is served, the
// scan section of the provider, and whether every grab scans first.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

struct TTvGrabConfig
{
    std::string Folder; ///< the program folder (holding Orbilista.ini)
    int Section = 1;    ///< N of the scan section "prov" + N
    bool Scan = false;  ///< scan before every grab

    bool operator==(const TTvGrabConfig&) const = default;
};

/// The standard words of a grab without a configuration file.
inline constexpr std::string_view TV_GRAB_NOT_CONFIGURED =
    "You need to configure the grabber by running it with --configure";

/// "<home>/.xmltv/tv_grab_zz_orbilista.conf"; empty when there is no home folder to put it in.
std::filesystem::path DefaultTvGrabConfigFile(const char* home);

/// The configuration a file's text holds; blank lines and lines starting with "#" are skipped. A folder given
/// relative is taken from `base` (the configuration file's folder). Nothing, with `error` naming the line, for a
/// line that is no "key=value", an unknown key or a value out of range.
std::optional<TTvGrabConfig> ParseTvGrabConfig(std::string_view text, const std::filesystem::path& base,
                                               std::string& error);
std::string TvGrabConfigText(const TTvGrabConfig& config);

enum class TConfigRead {
    Read,
    Missing, ///< there is no such file: the grabber is not configured
    Failed,  ///< unreadable or malformed; the error says why
};

/// Reads the file, bounded: a folder, FIFO or device in its place, or a file of more than a few KiB, is refused.
TConfigRead ReadTvGrabConfig(const std::filesystem::path& file, TTvGrabConfig& config, std::string& error);

/// The configuration asked for on a terminal: each question shows its default, an empty answer (or the end of
/// the input) takes it, an answer out of range asks again. Without a terminal (`ask` false) the defaults as they
/// are, without a question.
TTvGrabConfig AskTvGrabConfig(const TTvGrabConfig& defaults, bool ask, std::istream& in, std::ostream& prompts);

/// Writes the configuration (atomically), creating the file's folder when it is missing; false with `error` set.
bool WriteTvGrabConfig(const std::filesystem::path& file, const TTvGrabConfig& config, std::string& error);
