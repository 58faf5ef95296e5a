// The grabber's run: the informational options, --configure, and a grab that serves the days asked for of the
// XMLTV guide the last scan of the configured provider wrote, scanning first when asked or when there is none.
#pragma once

#include "UFolders.h"
#include "UTvGrabArguments.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>

/// One scan of section `section` with `folders`, as orbilista-grab runs it; progress (unless quiet) and the reason of
/// a failure on `err`. Returns 0 when the guide files were written.
using TTvGrabScan = std::function<int(const TFolders& folders, int section, bool quiet, std::ostream& err)>;

/// What a run takes from the machine, so that tests can give it their own.
struct TTvGrabEnvironment
{
    std::filesystem::path DefaultConfigFile; ///< empty: no home folder to keep it in
    std::string DefaultFolder;               ///< the program folder orbilista-grab beside the grabber would use
    /// The data folder that goes with DefaultFolder (the per-user layout's); empty: DefaultFolder's "orbilista".
    std::string DefaultDataFolder;
    bool InIsTerminal = false; ///< --configure asks its questions only on a terminal
    std::int64_t NowUtc = 0;   ///< seconds since 1970: the day "today" is in the machine's zone
    std::istream* In = nullptr;
    std::ostream* Out = nullptr;
    std::ostream* Err = nullptr;
    TTvGrabScan Scan;
};

/// The folders of a configuration's folder: the default folders when it names the default folder, else that folder
/// as a program folder of its own.
TFolders TvGrabFolders(const std::string& folder, const TTvGrabEnvironment& environment);

/// Runs what the options ask for; returns the exit code. Without --quiet a grab notes on stderr what it serves;
/// with it stderr gets only the reason of a failure.
int RunTvGrab(const TTvGrabOptions& options, const TTvGrabEnvironment& environment);
