// Reading, asking for and writing the grabber's configuration file.
#include "UTvGrabConfig.h"

#include "UAtomicFile.h"
#include "URegularFile.h"
#include "USettingsNames.h"

#include <charconv>
#include <istream>
#include <ostream>

namespace fs = std::filesystem;

namespace {

// The limit handed to ReadRegularFile: 64 * 1024 = 65536 bytes, far above the few lines a
// configuration needs.
constexpr std::size_t MAX_CONFIG_BYTES = std::size_t{64} * 1024;
// The same limit is spelled out as "1 to 10" in the error of ParseTvGrabConfig and in the question
// of AskTvGrabConfig, so the three change together.
constexpr int MAX_SECTION = 10;

// Returns a view into the caller's text, valid only as long as that text lives. Dropping "\r" as
// well lets files with CR LF line ends be read like those with LF.
std::string_view Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The whole text has to be the number: "3x" stops before the end and is refused, as are "0", "11"
// and an empty text. Blanks are not skipped here, so callers pass trimmed text.
std::optional<int> SectionOf(std::string_view text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || at != end || value < 1 || value > MAX_SECTION) return std::nullopt;
    return value;
}

// The comparison is exact, so "Yes" or "TRUE" counts as no answer, not as false.
std::optional<bool> SwitchOf(std::string_view text)
{
    if (text == "1" || text == "yes" || text == "true") return true;
    if (text == "0" || text == "no" || text == "false") return false;
    return std::nullopt;
}

/// One answer: the default on an empty line or the end of the input.
std::string Ask(std::istream& in, std::ostream& prompts, const std::string& question, const std::string& shown)
{
    prompts << question << " [" << shown << "]: " << std::flush;
    std::string line;
    // The end of the input looks like an empty answer to the caller. That is what ends the loops
    // in AskTvGrabConfig, which would otherwise ask forever. The line break stands in for the one
    // nobody typed.
    if (!std::getline(in, line)) {
        prompts << "\n";
        return {};
    }
    return std::string(Trimmed(line));
}

} // namespace

fs::path DefaultTvGrabConfigFile(const char* home)
{
    // Without this check an empty home would give the relative path ".xmltv/...", which depends on
    // the current directory.
    if (home == nullptr || *home == '\0') return {};
    return fs::path(home) / ".xmltv" / "tv_grab_zz_orbilista.conf";
}

// Only "folder" is required; "section" and "scan" keep the defaults of TTvGrabConfig when absent.
// A key given twice takes its last value. The first bad line ends the parse, so no half-read
// configuration is returned.
std::optional<TTvGrabConfig> ParseTvGrabConfig(std::string_view text, const fs::path& base, std::string& error)
{
    TTvGrabConfig config;
    bool haveFolder = false;
    int lineNumber = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        // The last line may lack a line break. The text is then emptied explicitly, because npos +
        // 1 wraps to 0 and would take the same line again without end.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        const std::string_view line = Trimmed(raw);
        // "#" opens a comment only at the start of a line; after a value it belongs to the value,
        // so "scan=1 # daily" is refused.
        if (line.empty() || line.front() == '#') continue;
        const auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return std::nullopt;
        };
        // Split at the first "=", so a folder may hold one itself: "folder=/srv/a=b" gives
        // "/srv/a=b".
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) return fail("no key=value");
        const std::string_view key = Trimmed(line.substr(0, equals));
        const std::string_view value = Trimmed(line.substr(equals + 1));
        if (key == "folder") {
            if (value.empty()) return fail("folder is empty");
            const fs::path folder(value);
            config.Folder = (folder.is_absolute() ? folder : base / folder).string();
            haveFolder = true;
        } else if (key == "section") {
            const auto section = SectionOf(value);
            if (!section) return fail("section is the number of a scan section, 1 to 10");
            config.Section = *section;
        } else if (key == "scan") {
            const auto scan = SwitchOf(value);
            if (!scan) return fail("scan is 1 or 0");
            config.Scan = *scan;
        } else {
            return fail("unknown key \"" + std::string(key) + "\"");
        }
    }
    if (!haveFolder) {
        error = "no folder=";
        return std::nullopt;
    }
    return config;
}

// Writes the form ParseTvGrabConfig reads: the explanations start with "#" and are skipped there,
// and the switch is written as 1 or 0, both known to SwitchOf.
std::string TvGrabConfigText(const TTvGrabConfig& config)
{
    return "# tv_grab_zz_orbilista: the program folder whose last scan is served, its scan section (\"" +
           ScanSection(config.Section) +
           "\" of Orbilista.ini),\n"
           "# and whether every grab scans first (1) or serves the last scan's guide (0).\n"
           "folder=" +
           config.Folder + "\nsection=" + std::to_string(config.Section) + "\nscan=" + (config.Scan ? "1" : "0") + "\n";
}

TConfigRead ReadTvGrabConfig(const fs::path& file, TTvGrabConfig& config, std::string& error)
{
    const TFileRead read = ReadRegularFile(file, MAX_CONFIG_BYTES);
    if (read.Status == TReadStatus::Missing) return TConfigRead::Missing;
    if (!read.Ok()) {
        error = read.Message;
        return TConfigRead::Failed;
    }
    std::string problem;
    // A relative folder is resolved against the configuration file's own folder, not the directory
    // the grabber was started in.
    const auto parsed = ParseTvGrabConfig(read.Bytes, file.parent_path(), problem);
    if (!parsed) {
        error = "The configuration file " + file.string() + " is not usable: " + problem;
        return TConfigRead::Failed;
    }
    // Assigned only after a complete parse, so on Missing or Failed the caller's configuration is
    // untouched.
    config = *parsed;
    return TConfigRead::Read;
}

TTvGrabConfig AskTvGrabConfig(const TTvGrabConfig& defaults, bool ask, std::istream& in, std::ostream& prompts)
{
    TTvGrabConfig config = defaults;
    if (!ask) return config;
    // A typed folder is relative to the current directory, while one in the file is relative to
    // the file. Storing it as an absolute path keeps its meaning once written.
    if (const std::string folder = Ask(in, prompts, "Program folder (holding Orbilista.ini)", defaults.Folder);
        !folder.empty())
        config.Folder = fs::absolute(folder).lexically_normal().string();
    for (;;) {
        const std::string answer = Ask(in, prompts, "Scan section, 1 to 10", std::to_string(defaults.Section));
        if (answer.empty()) break;
        if (const auto section = SectionOf(answer)) {
            config.Section = *section;
            break;
        }
    }
    for (;;) {
        const std::string answer = Ask(in, prompts, "Scan before every grab (yes or no)", defaults.Scan ? "yes" : "no");
        if (answer.empty()) break;
        if (const auto scan = SwitchOf(answer)) {
            config.Scan = *scan;
            break;
        }
    }
    return config;
}

bool WriteTvGrabConfig(const fs::path& file, const TTvGrabConfig& config, std::string& error)
{
    std::error_code ec;
    // A bare file name has no parent folder and needs none created. The error code from
    // is_directory is not looked at, since create_directories sets it anew.
    if (const fs::path folder = file.parent_path(); !folder.empty() && !fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) {
            error = "Unable to create the folder " + folder.string() + ": " + ec.message();
            return false;
        }
    }
    const TFileResult written = WriteFileAtomically(file, TvGrabConfigText(config));
    if (!written.Ok) error = written.Message;
    return written.Ok;
}
