// Argument parsing and the scan loop of the headless grab.
#include "UGrabCommand.h"

#include "UEpgStore.h"
#include "UFolders.h"
#include "UScanControl.h"
#include "USettingsFile.h"
#include "USettingsNames.h"

#include <charconv>
#include <chrono>
#include <ostream>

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

std::string Counts(const TScanProgress& progress)
{
    return "channels " + std::to_string(progress.Channels) + ", events " + std::to_string(progress.Events) +
           ", descriptions " + std::to_string(progress.Descriptions);
}

} // namespace

std::string GrabUsage()
{
    return "usage: orbilista-grab [--folder DIR] [--timeout SECONDS] [--quiet] N";
}

std::optional<TGrabOptions> ParseGrabArguments(const std::vector<std::string>& arguments, std::string& error)
{
    TGrabOptions options;
    bool haveSection = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--quiet") {
            options.Quiet = true;
        } else if (argument == "--folder" && hasValue) {
            options.Folder = arguments[++i];
        } else if (argument == "--timeout" && hasValue) {
            if (!ParseNumber(arguments[++i], options.TimeoutSeconds) || options.TimeoutSeconds <= 0) {
                error = "orbilista-grab: --timeout takes a number of seconds above 0";
                return std::nullopt;
            }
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
    if (!haveSection) {
        error = GrabUsage();
        return std::nullopt;
    }
    return options;
}

int RunGrab(const TGrabOptions& options, const std::string& programFolder, const TDVBCoreTable& capture, IClock& clock,
            std::ostream& out, std::ostream& err, bool errIsTerminal)
{
    const TFolders folders(programFolder);
    TSettingsFile settings(folders.SettingsFile());

    if (!capture.DVBGetCoreVer || capture.DVBGetCoreVer(0) != DVBCORE_VERSION) {
        err << "Wrong version of DVBCore, scan disabled\n";
        return GRAB_FAILED;
    }
    const std::string section = ScanSection(options.Section);
    const std::string name = settings.ReadString(section, "Name", "");
    if (const std::string problem = settings.LastReadProblem(); !problem.empty()) {
        err << problem << "\n";
        return GRAB_FAILED;
    }
    if (name.empty()) {
        err << "No scan section " << options.Section << " (no \"Name\" in [" << section << "] of "
            << folders.SettingsFile() << ")\n";
        return GRAB_FAILED;
    }
    const int hourBias = settings.ReadInteger(name, "hoffset", 0);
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
            const std::string line = name + ": " + Counts(progress) + ", level " + std::to_string(progress.Level) +
                                     ", " + PhaseName(progress.Phase);
            if (errIsTerminal) {
                err << "\r" << line << "\x1b[K" << std::flush;
            } else if (now - lastLine >= std::chrono::seconds(PROGRESS_LINE_SECONDS) || progress.Complete) {
                err << line << "\n";
                lastLine = now;
            }
        }
        if (progress.Complete) break;
        if (now - started >= std::chrono::seconds(options.TimeoutSeconds)) {
            scan.Shutdown();
            if (!options.Quiet && errIsTerminal) err << "\n";
            err << "Timeout after " << options.TimeoutSeconds << " s before every table arrived (" << Counts(progress)
                << "); nothing written\n";
            return GRAB_FAILED;
        }
    }
    if (!options.Quiet && errIsTerminal) err << "\n";

    const TScanEnd end = scan.EndScan(hourBias);
    scan.FinishScan();
    if (!end.Save.Ok) {
        err << end.Save.Message << "\n";
        return GRAB_FAILED;
    }
    if (!end.Settings.Ok) {
        err << end.Settings.Message << "\n";
        return GRAB_FAILED;
    }
    if (!end.Written) {
        err << "No channel received; no guide written\n";
        return GRAB_FAILED;
    }
    out << end.GuidePath << "\n";
    return GRAB_OK;
}
