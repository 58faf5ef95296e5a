// The tsgen command line: reads the arguments, builds a recording from a description file or from the demo
// guide, and writes it (and, when asked, the description it was made from).
#pragma once

#include "UClock.h"

#include <ostream>
#include <span>
#include <string>

struct TTsgenExit
{
    static constexpr int OK = 0;
    static constexpr int FAILED = 1; ///< a bad description, or a file that could not be written
    static constexpr int USAGE = 2;
};

/// Runs tsgen with its arguments (without the program name) and returns the exit code. A report of what was
/// written goes to `out`; a failure is one line on `err`. The scan date defaults to today on `clock`.
int RunTsgen(std::span<const std::string> arguments, const IClock& clock, std::ostream& out, std::ostream& err);

std::string TsgenUsage();
