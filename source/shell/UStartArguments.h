// The window program's command line, read before the application object is made so that --help and --version work
// without a display: --folder DIR, --help, --version, and Qt's own single-dash options passed on to Qt.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct TStartArguments
{
    std::string Folder;   ///< --folder DIR; empty: the folder rule chooses
    bool Help = false;    ///< the usage, the options and the folders in use on standard output
    bool Version = false; ///< "Orbilista VERSION" on standard output
    /// The arguments left to Qt (its own options such as "-platform NAME" or "-style NAME"), in their order.
    std::vector<std::string> Passed;

    bool operator==(const TStartArguments&) const = default;
};

constexpr int START_OK = 0;
constexpr int START_USAGE = 2;

/// The arguments after the program's name, or nothing with `error` set to the message for standard error (one line
/// naming what was wrong, then the usage).
std::optional<TStartArguments> ParseStartArguments(const std::vector<std::string>& arguments, std::string& error);

std::string StartUsage();
/// What --help prints before the folders in use.
std::string StartHelp();
/// What --version prints.
std::string StartVersion();
