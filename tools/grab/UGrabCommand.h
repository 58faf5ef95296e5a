// The headless scan: the same scan control, decoders, finalisation and writer as the window, driven by a
// plain loop instead of the window's timer, for servers and scheduled jobs.
#pragma once

#include "DVBCore.h"
#include "UClock.h"
#include "UGrabExport.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

struct TGrabOptions
{
    std::string Folder;       ///< the program folder given; empty = the folder rule chooses
    int TimeoutSeconds = 900; ///< the scan gives up when the tables are not all in by then
    bool Quiet = false;
    /// "--verbose": the processor and wall time of the scan, of finalising and saving, and of the whole grab,
    /// on standard error at the end. Not with "--quiet".
    bool Verbose = false;
    int Section = 0;      ///< N of the scan section "prov" + N
    bool Help = false;    ///< "--help": the usage, the options and the folders in use on standard output
    bool Version = false; ///< "--version": the program's name and version
    /// Present for "--export": no scan then, the stored guide is written in that format instead.
    std::optional<TGrabExportOptions> Export;
};

constexpr int GRAB_OK = 0;
constexpr int GRAB_FAILED = 1;
constexpr int GRAB_USAGE = 2;

/// The options, or nothing with `error` set to a usage message (the usage of both forms, or one line).
std::optional<TGrabOptions> ParseGrabArguments(const std::vector<std::string>& arguments, std::string& error);
std::string GrabUsage();
/// What --help prints before the folders in use: the usage and every option.
std::string GrabHelp();
/// What --version prints: "orbilista-grab VERSION".
std::string GrabVersion();

/// Whether standard input / standard error is a terminal (questions are asked, progress is redrawn in place).
bool StandardInputIsTerminal();
bool StandardErrorIsTerminal();

/// Runs one scan of `options.Section` with the settings and data folders of `folders` through `capture`, which also
/// writes the XMLTV file beside the guide file (a failed XMLTV write gives GRAB_FAILED, the guide file named all the
/// same). Prints the written guide file's path on `out` (also when "Provider" could not be stored, which then exits
/// GRAB_FAILED); progress (unless quiet) and the one-line failure message on `err`; with `options.Verbose` the times
/// after them. Returns the exit code.
int RunGrab(const TGrabOptions& options, const TFolders& folders, const TDVBCoreTable& capture, IClock& clock,
            std::ostream& out, std::ostream& err, bool errIsTerminal);
