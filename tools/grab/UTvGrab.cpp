// The grabber's run: which guide file a configuration names, when to scan, the days cut out and where they go.
#include "UTvGrab.h"

#include "UAtomicFile.h"
#include "UFolders.h"
#include "UProgramVersion.h"
#include "URegularFile.h"
#include "UScanSections.h"
#include "USettingsFile.h"
#include "USettingsNames.h"
#include "UTvGrabConfig.h"
#include "UTvGrabDays.h"
#include "UZoneTimes.h"

#include <fstream>
#include <ostream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

/// Far above a week of any satellite guide in XMLTV, low enough to read and parse in memory.
constexpr std::size_t MAX_GUIDE_BYTES = std::size_t{512} * 1024 * 1024;

/// The XMLTV guide file the configured provider's scans write, or empty with `error` set.
fs::path GuideFileOf(const TTvGrabConfig& config, const TTvGrabEnvironment& environment, std::string& error)
{
    // Grab passes the scan the folders from this same call, so the guide is looked for in the data
    // folder the scan was given.
    const TFolders folders = TvGrabFolders(config.Folder, environment);
    const fs::path settingsFile = folders.SettingsFile();
    // The error_code form keeps a missing or unreachable path from throwing. Such a status counts
    // as not existing and gives the "No settings file" text, while a directory of that name gives
    // "is not a file".
    std::error_code ec;
    const fs::file_status status = fs::status(settingsFile, ec);
    if (!fs::is_regular_file(status)) {
        error = (fs::exists(status) ? settingsFile.string() + " is not a file"
                                    : "No settings file " + settingsFile.string()) +
                " (the folder of the configuration is " + config.Folder + ")";
        return {};
    }
    const TSettingsFile settings(settingsFile);
    const std::string name = ScanProviderName(settings, config.Section, error);
    // An empty name means the section gave no provider; ScanProviderName was handed error for the
    // reason.
    if (name.empty()) return {};
    return folders.DataFile(name + ".xmltv");
}

/// The served guide to the output file (replaced in one step; a FIFO or device written as it is) or to stdout.
bool WriteOutput(const TTvGrabOptions& options, const std::string& xml, std::ostream& out, std::string& error)
{
    // The flush comes before the stream test, so that a write refused by the system is seen here
    // and not lost at exit.
    if (options.Output.empty()) {
        out.write(xml.data(), static_cast<std::streamsize>(xml.size()));
        out.flush();
        if (!out) error = "Unable to write the guide to standard output";
        return static_cast<bool>(out);
    }
    std::error_code ec;
    const fs::file_status status = fs::status(options.Output, ec);
    // An atomic replacement would put a regular file in the place of a named pipe or a device such
    // as /dev/null, so these are opened and written in place. Regular files, directories and paths
    // that do not exist yet take the atomic route below.
    if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status)) {
        std::ofstream stream(options.Output, std::ios::binary);
        stream.write(xml.data(), static_cast<std::streamsize>(xml.size()));
        // Closing writes out what is still buffered and sets the fail state if that goes wrong.
        // The single test after it therefore covers a failed open, write and close.
        stream.close();
        if (!stream) error = "Unable to write the guide to " + options.Output;
        return static_cast<bool>(stream);
    }
    const TFileResult written = WriteFileAtomically(options.Output, xml);
    if (!written.Ok) error = written.Message;
    return written.Ok;
}

// Asks for the values, stores them, and only then looks whether they lead to a guide. A problem
// found by that last look is a note and leaves the exit code at TV_GRAB_OK.
int Configure(const TTvGrabOptions& options, const fs::path& file, const TTvGrabEnvironment& environment)
{
    std::ostream& err = *environment.Err;
    TTvGrabConfig defaults;
    defaults.Folder = environment.DefaultFolder;
    // A configuration there already gives the defaults of the questions.
    std::string problem;
    // The file is read into a separate object, so a failed read cannot leave half its values in
    // the defaults. A missing or unreadable file is not an error here: the questions then start
    // from the default folder.
    if (TTvGrabConfig current; ReadTvGrabConfig(file, current, problem) == TConfigRead::Read) defaults = current;
    // The questions go to err, which keeps standard output free.
    const TTvGrabConfig config = AskTvGrabConfig(defaults, environment.InIsTerminal, *environment.In, err);
    if (!WriteTvGrabConfig(file, config, problem)) {
        err << problem << "\n";
        return TV_GRAB_FAILED;
    }
    if (!options.Quiet) {
        err << "Configuration written to " << file.string() << "\n";
        // Written all the same: the folder may get its settings after the grabber is configured.
        if (std::string guideProblem; GuideFileOf(config, environment, guideProblem).empty())
            err << "Note: " << guideProblem << "\n";
    }
    return TV_GRAB_OK;
}

// Runs in a fixed order: configuration, guide path, scan if needed, read, cut, write. The first
// step that fails ends the run with TV_GRAB_FAILED, and nothing is written to the output before
// the days have been cut successfully.
int Grab(const TTvGrabOptions& options, const fs::path& file, const TTvGrabEnvironment& environment)
{
    std::ostream& err = *environment.Err;
    TTvGrabConfig config;
    std::string problem;
    switch (ReadTvGrabConfig(file, config, problem)) {
    case TConfigRead::Read:
        break;
    case TConfigRead::Missing:
        err << TV_GRAB_NOT_CONFIGURED << "\n";
        return TV_GRAB_FAILED;
    case TConfigRead::Failed:
        err << problem << "\n";
        return TV_GRAB_FAILED;
    }
    const fs::path guide = GuideFileOf(config, environment, problem);
    if (guide.empty()) {
        err << problem << "\n";
        return TV_GRAB_FAILED;
    }
    std::error_code ec;
    // symlink_status does not follow links, so a guide path that is a dangling link counts as
    // present and does not start a scan by itself.
    if (options.Scan || config.Scan || !fs::exists(fs::symlink_status(guide, ec))) {
        // Quiet, the scan's words reach stderr only when it fails.
        std::ostringstream held;
        const int scanned = environment.Scan(TvGrabFolders(config.Folder, environment), config.Section, options.Quiet,
                                             options.Quiet ? static_cast<std::ostream&>(held) : err);
        if (scanned != 0) {
            // Without quiet the scan wrote straight to err and held is empty, so nothing is
            // printed twice.
            err << held.str();
            err << "The scan failed; no guide served\n";
            return TV_GRAB_FAILED;
        }
        // An exit code of 0 is not taken as proof: the file is looked for again, which gives a
        // clearer message than a failed read.
        if (!fs::exists(fs::symlink_status(guide, ec))) {
            err << "The scan wrote no XMLTV guide " << guide.string() << "\n";
            return TV_GRAB_FAILED;
        }
    }
    // The days cut out never replace the guide they are cut from: the other days would be gone until a scan.
    if (!options.Output.empty() && fs::equivalent(options.Output, guide, ec)) {
        // equivalent compares the files themselves and not the spelling, so a relative path or a
        // link to the guide is caught as well. An output that does not exist yet compares as false
        // and passes.
        err << options.Output << " is the guide served, not replaced by the days cut from it\n";
        return TV_GRAB_FAILED;
    }
    const TFileRead read = ReadRegularFile(guide, MAX_GUIDE_BYTES);
    if (!read.Ok()) {
        err << read.Message << "\n";
        return TV_GRAB_FAILED;
    }
    // Days begin at local midnight, so the window cannot be computed without the zone; the empty
    // name asks for the machine's own.
    const auto zone = TZone::Find("", problem);
    if (!zone) {
        err << "No local time zone: " << problem << "\n";
        return TV_GRAB_FAILED;
    }
    // Programmes are chosen by their start. With an offset of 1 and 2 days, those starting
    // tomorrow or the day after are served.
    const TServedGuide served =
        SelectGuideDays(read.Bytes, DayWindow(*zone, environment.NowUtc, options.Offset, options.Days));
    if (!served.Ok) {
        err << guide.string() << " is not a readable XMLTV guide: " << served.Error << "\n";
        return TV_GRAB_FAILED;
    }
    if (!WriteOutput(options, served.Xml, *environment.Out, problem)) {
        err << problem << "\n";
        return TV_GRAB_FAILED;
    }
    if (!options.Quiet) {
        // These counts go to stderr because standard output may be carrying the guide.
        err << served.Programmes << " programmes served from " << guide.string() << "\n";
        if (served.UnreadableStarts != 0)
            err << served.UnreadableStarts << " programmes left out: their start time could not be read\n";
    }
    return TV_GRAB_OK;
}

} // namespace

TFolders TvGrabFolders(const std::string& folder, const TTvGrabEnvironment& environment)
{
    TFolders given(folder);
    // Without both default folders there is no pair to compare with, so the given folder stands as
    // it is.
    if (environment.DefaultDataFolder.empty() || environment.DefaultFolder.empty()) return given;
    const TFolders defaults(environment.DefaultFolder, environment.DefaultDataFolder);
    // Compares spelling only, without touching the disk: "/opt/a/../b" equals "/opt/b", but a
    // symbolic link is not resolved and the folder need not exist.
    const auto normal = [](const std::string& path) { return fs::path(path).lexically_normal(); };
    return normal(given.Program()) == normal(defaults.Program()) ? defaults : given;
}

int RunTvGrab(const TTvGrabOptions& options, const TTvGrabEnvironment& environment)
{
    std::ostream& out = *environment.Out;
    // The informational actions return from inside the switch, so they work without a home folder
    // or a configuration file. Only Configure and Grab go on to the file below.
    switch (options.Action) {
    case TTvGrabAction::Help:
        out << TvGrabUsage();
        return TV_GRAB_OK;
    case TTvGrabAction::Version:
        out << "tv_grab_zz_orbilista " << PROGRAM_VERSION << "\n";
        return TV_GRAB_OK;
    case TTvGrabAction::Description:
        out << TvGrabDescription() << "\n";
        return TV_GRAB_OK;
    case TTvGrabAction::Capabilities:
        out << TvGrabCapabilities();
        return TV_GRAB_OK;
    case TTvGrabAction::PreferredMethod:
        out << "allatonce\n";
        return TV_GRAB_OK;
    case TTvGrabAction::Configure:
    case TTvGrabAction::Grab:
        break;
    }
    const fs::path file = options.ConfigFile.empty() ? environment.DefaultConfigFile : fs::path(options.ConfigFile);
    if (file.empty()) {
        *environment.Err << "No home folder for the configuration file: name one with --config-file\n";
        return TV_GRAB_FAILED;
    }
    return options.Action == TTvGrabAction::Configure ? Configure(options, file, environment)
                                                      : Grab(options, file, environment);
}
