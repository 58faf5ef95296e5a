// The grabber's run: the informational options, --configure, and a grab that serves the days asked for of the
// XMLTV guide the last scan of the configured provider wrote, scanning first when asked or when there is none.
#pragma once

#include "UTvGrabArguments.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>

/// One scan of section `section` in program folder `folder`, as orbilista-grab runs it; progress (unless quiet)
/// and the reason of a failure on `err`. Returns 0 when the guide files were written.
using TTvGrabScan = std::function<int(const std::string& folder, int section, bool quiet, std::ostream& err)>;

/// What a run takes from the machine, so that tests can give it their own.
struct TTvGrabEnvironment
{
    std::filesystem::path DefaultConfigFile; ///< empty: no home folder to keep it in
    std::string DefaultFolder;               ///< the program folder orbilista-grab beside the grabber would use
    bool InIsTerminal = false;               ///< --configure asks its questions only on a terminal
    std::int64_t NowUtc = 0;                 ///< seconds since 1970: the day "today" is in the machine's zone
    std::istream* In = nullptr;
    std::ostream* Out = nullptr;
    std::ostream* Err = nullptr;
    TTvGrabScan Scan;
};

/// Runs what the options ask for; returns the exit code. Without --quiet a grab notes on stderr what it serves;
/// with it stderr gets only the reason of a failure.
int RunTvGrab(const TTvGrabOptions& options, const TTvGrabEnvironment& environment);
