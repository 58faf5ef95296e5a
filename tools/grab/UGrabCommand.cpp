// Argument parsing and the scan loop of the headless grab.
#include "UGrabCommand.h"

#include "UEpgStore.h"
#include "UFolders.h"
#include "UGrabTimes.h"
#include "UHourBias.h"
#include "UProgramVersion.h"
#include "UScanControl.h"
#include "UScanSections.h"
#include "USettingsFile.h"
#include "USettingsNames.h"
#include "UXmlGuideWriter.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <utility>

#ifdef _WIN32
#include <io.h>
#define ISATTY _isatty
#define FILENO _fileno
#else
#include <unistd.h>
#define ISATTY isatty
#define FILENO fileno
#endif

namespace {

constexpr int POLL_MS = 500;
constexpr int PROGRESS_LINE_SECONDS = 5;
constexpr int MAX_SECTION = 10;

bool ParseNumber(const std::string& text, int& value)
{
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && at == end;
}

/// Why the settings file cannot be scanned from, or empty: a missing file or a folder in its place would otherwise
/// read as a file without scan sections.
std::string SettingsFileProblem(const std::filesystem::path& file)
{
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(file, ec);
    if (std::filesystem::is_directory(status)) return file.string() + " is a folder";
    if (!std::filesystem::exists(status)) return "no settings file " + file.string();
    return {};
}

} // namespace

std::string GrabUsage()
{
    return "usage: orbilista-grab [--folder DIR] [--timeout SECONDS] [--quiet | --verbose] N\n"
           "       orbilista-grab [--folder DIR] --export vdr|mv|vdr2|html|csv|xml|xmltv --out PATH [--provider FILE]\n"
           "       (vdr2 and xmltv with --out - write onto standard output)";
}

std::string GrabHelp()
{
    return GrabUsage() +
           "\n\n"
           "Scans scan section N ([provN] of Orbilista.ini) without a window and writes its guide files, or exports\n"
           "the stored guide of the selected provider.\n\n"
           "  --folder DIR        the program folder: its Orbilista.ini, DVBCore.ini and modules/, the guides in\n"
           "                      DIR/orbilista (default: ORBILISTA_HOME, else the executable's folder when it holds\n"
           "                      Orbilista.ini or \"portable\", else the per-user folders)\n"
           "  --timeout SECONDS   give up when the tables are not all in by then (default 900)\n"
           "  --quiet             no progress lines\n"
           "  --verbose           the processor and wall times at the end\n"
           "  --export FORMAT     write the stored guide in FORMAT to --out PATH instead of scanning\n"
           "  --provider FILE     the guide file to export (default: \"Provider\" of [Main])\n"
           "  --help              this text\n"
           "  --version           the version\n\n"
           "Exit codes: 0 done, 1 failed, 2 usage error.\n";
}

std::string GrabVersion()
{
    return "orbilista-grab " + std::string(PROGRAM_VERSION) + "\n";
}

std::optional<TGrabOptions> ParseGrabArguments(const std::vector<std::string>& arguments, std::string& error)
{
    TGrabOptions options;
    bool haveSection = false;
    bool haveTimeout = false;
    std::optional<std::string> out;
    std::optional<std::string> provider;
    std::optional<TExportFormat> format;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--help") {
            options.Help = true;
        } else if (argument == "--version") {
            options.Version = true;
        } else if (argument == "--quiet") {
            options.Quiet = true;
        } else if (argument == "--verbose") {
            options.Verbose = true;
        } else if (argument == "--folder" && hasValue && !arguments[i + 1].empty()) {
            // An empty folder (an unset variable in a script) is refused rather than read as no --folder at all.
            options.Folder = arguments[++i];
        } else if (argument == "--timeout" && hasValue) {
            if (!ParseNumber(arguments[++i], options.TimeoutSeconds) || options.TimeoutSeconds <= 0) {
                error = "orbilista-grab: --timeout takes a number of seconds above 0";
                return std::nullopt;
            }
            haveTimeout = true;
        } else if (argument == "--export" && hasValue && !format) {
            format = ParseExportFormat(arguments[++i]);
            if (!format) {
                error = "orbilista-grab: --export takes vdr, mv, vdr2, html, csv, xml or xmltv";
                return std::nullopt;
            }
        } else if (argument == "--out" && hasValue && !out) {
            out = arguments[++i];
        } else if (argument == "--provider" && hasValue && !provider) {
            provider = arguments[++i];
        } else if (!argument.empty() && argument[0] != '-' && !haveSection) {
            if (!ParseNumber(argument, options.Section) || options.Section < 1 || options.Section > MAX_SECTION) {
                error = "orbilista-grab: N is the number of a scan section, 1 to 10";
                return std::nullopt;
            }
            haveSection = true;
        } else {
            error = GrabUsage();
            return std::nullopt;
        }
    }
    // --help and --version do nothing else, whatever comes with them.
    if (options.Help || options.Version) return options;
    // Either a scan of section N or an export to a file, never both, and each with its own options only.
    const bool exporting = format.has_value();
    if (exporting ? haveSection || haveTimeout || options.Verbose || !out || out->empty()
                  : !haveSection || out || provider || (options.Quiet && options.Verbose)) {
        error = GrabUsage();
        return std::nullopt;
    }
    if (exporting) options.Export = TGrabExportOptions{*format, *out, provider.value_or("")};
    return options;
}

bool StandardInputIsTerminal()
{
    return ISATTY(FILENO(stdin)) != 0;
}

bool StandardErrorIsTerminal()
{
    return ISATTY(FILENO(stderr)) != 0;
}

namespace {

/// The grab without its times; `scanned` is set when every table was in, before the guide is finalised and saved.
int ScanAndSave(const TGrabOptions& options, const TFolders& folders, const TDVBCoreTable& capture, IClock& clock,
                std::ostream& out, std::ostream& err, bool errIsTerminal, std::optional<TGrabTimes>& scanned)
{
    TSettingsFile settings(folders.SettingsFile());

    if (!capture.DVBGetCoreVer || capture.DVBGetCoreVer(0) != DVBCORE_VERSION) {
        err << "Wrong version of DVBCore, scan disabled\n";
        return GRAB_FAILED;
    }
    if (const std::string problem = SettingsFileProblem(folders.SettingsFile()); !problem.empty()) {
        err << problem << "\n";
        return GRAB_FAILED;
    }
    std::string problem;
    const std::string name = ScanProviderName(settings, options.Section, problem);
    if (name.empty()) {
        err << problem << "\n";
        return GRAB_FAILED;
    }
    const int hourBias = ReadHourBias(settings, name);
    folders.EnsureDataFolder();

    TEpgStore store;
    TScanControl scan(capture, store, settings, folders, clock);
    if (scan.BeginScan(options.Section, hourBias) == TBeginResult::CardFailed) {
        err << TScanControl::CARD_FAILED_MESSAGE << "\n";
        return GRAB_FAILED;
    }

    using TSteady = std::chrono::steady_clock;
    const auto started = TSteady::now();
    auto lastLine = started;
    TScanProgress progress;
    for (;;) {
        clock.SleepMs(POLL_MS);
        progress = scan.Poll();
        const auto now = TSteady::now();
        if (!options.Quiet) {
            const std::string line = name + ": " + ScanCounts(progress) + ", level " + std::to_string(progress.Level) +
                                     ", " + PhaseName(progress.Phase);
            if (errIsTerminal) {
                err << "\r" << line << "\x1b[K" << std::flush;
            } else if (now - lastLine >= std::chrono::seconds(PROGRESS_LINE_SECONDS) || progress.Complete) {
                err << line << "\n";
                lastLine = now;
            }
        }
        if (progress.Complete) break;
        if (!progress.Failure.empty()) {
            // Scan control has ended the scan already: nothing more would come.
            if (!options.Quiet && errIsTerminal) err << "\n";
            err << progress.Failure << "\n";
            return GRAB_FAILED;
        }
        if (now - started >= std::chrono::seconds(options.TimeoutSeconds)) {
            scan.Shutdown();
            if (!options.Quiet && errIsTerminal) err << "\n";
            err << "Timeout after " << options.TimeoutSeconds << " s before every table arrived ("
                << ScanCounts(progress) << "); nothing written\n";
            return GRAB_FAILED;
        }
    }
    if (!options.Quiet && errIsTerminal) err << "\n";

    scanned = ReadGrabTimes();
    const TScanEnd end = scan.EndScan();
    scan.FinishScan();
    if (!end.Save.Ok) {
        err << end.Save.Message << "\n";
        return GRAB_FAILED;
    }
    // A guide that was written is named even when "Provider" could not be stored: the file is there to use.
    if (end.Written) out << end.GuidePath << "\n";
    // The guide stands without the channel ids beside it; that they are missing is said, the grab still succeeds.
    if (!end.Save.Warning.empty()) err << end.Save.Warning << "\n";
    if (end.Written && end.LeftOut != 0) err << LeftOutNotice(end.LeftOut, end.GuidePath) << "\n";
    // A full store is a loss the user must hear of, --quiet or not; the guide it holds stands and the grab succeeds.
    if (const std::string notice = RefusedNotice(end.RefusedPrograms, end.RefusedSummaries);
        end.Written && !notice.empty())
        err << notice << "\n";
    // stdout keeps naming the guide file alone (the XMLTV file lies beside it as ProviderName.xmltv); a failed
    // XMLTV write fails the grab like the guide file's, though the guide file stays written and named.
    if (!end.Xmltv.Ok) err << end.Xmltv.Message << "\n";
    if (end.XmltvWritten) {
        if (const std::string notice = XmltvLeftOutNotice(end.XmltvCounts, end.XmltvPath); !notice.empty())
            err << notice << "\n";
        // What was changed rather than lost is progress information: --quiet keeps it back.
        if (const std::string notice = XmltvAdjustedNotice(end.XmltvCounts, end.XmltvPath);
            !notice.empty() && !options.Quiet)
            err << notice << "\n";
    }
    if (!end.Settings.Ok) err << "\"Provider\" could not be stored: " << end.Settings.Message << "\n";
    if (!end.Written) err << "No channel received; no guide written\n";
    return end.Written && end.Xmltv.Ok && end.Settings.Ok ? GRAB_OK : GRAB_FAILED;
}

} // namespace

int RunGrab(const TGrabOptions& options, const TFolders& folders, const TDVBCoreTable& capture, IClock& clock,
            std::ostream& out, std::ostream& err, bool errIsTerminal)
{
    const TGrabTimes started = ReadGrabTimes();
    std::optional<TGrabTimes> scanned;
    const int code = ScanAndSave(options, folders, capture, clock, out, err, errIsTerminal, scanned);
    if (options.Verbose) {
        const TGrabTimes ended = ReadGrabTimes();
        if (scanned) {
            err << "Scan: " << GrabTimesText(TimesBetween(started, *scanned)) << "\n";
            err << "Finalise and save: " << GrabTimesText(TimesBetween(*scanned, ended)) << "\n";
        }
        err << "Grab: " << GrabTimesText(TimesBetween(started, ended)) << "\n";
    }
    return code;
}
