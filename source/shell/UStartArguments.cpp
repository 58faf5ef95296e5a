// The window program's options; Qt's own options go on to the application object untouched.
#include "UStartArguments.h"

#include "UProgramVersion.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

/// Qt's options that take the next argument as their value (the others stand alone).
constexpr std::array<std::string_view, 13> QT_OPTIONS_WITH_VALUE = {
    "-platform",    "-platformpluginpath", "-platformtheme", "-plugin",  "-qmljsdebugger", "-qwindowgeometry",
    "-qwindowicon", "-qwindowtitle",       "-session",       "-display", "-geometry",      "-style",
    "-stylesheet"};

// The "=" belongs to the prefix, so "--folderx" does not match and ends up refused as unknown.
constexpr std::string_view FOLDER_EQUALS = "--folder=";

// One dash followed by something other than a dash. The size test keeps an empty text and a lone
// "-" out before argument[1] is read.
bool IsQtOption(const std::string& argument)
{
    return argument.size() > 1 && argument[0] == '-' && argument[1] != '-';
}

} // namespace

std::string StartUsage()
{
    return "usage: Orbilista [--folder DIR] [Qt options]\n"
           "       Orbilista --help | --version\n";
}

std::string StartHelp()
{
    return StartUsage() +
           "\n"
           "Shows the satellite programme guide that the scans keep, scans it, and saves and exports it.\n\n"
           "  --folder DIR   the program folder: its Orbilista.ini, DVBCore.ini and modules/, the guides in\n"
           "                 DIR/orbilista (default: ORBILISTA_HOME, else the executable's folder when it holds\n"
           "                 Orbilista.ini or \"portable\", else the per-user folders)\n"
           "  --help         this text\n"
           "  --version      the version\n"
           "Qt's own options (-platform NAME, -style NAME, ...) are passed on to Qt.\n\n"
           "Exit codes: 0 done, 1 failed, 2 usage error.\n";
}

std::string StartVersion()
{
    return "Orbilista " + std::string(PROGRAM_VERSION) + "\n";
}

// One pass from left to right. Help and Version only set flags, so a bad argument after "--help"
// is still refused; of several folders the last one wins. On success `error` is left as it was.
std::optional<TStartArguments> ParseStartArguments(const std::vector<std::string>& arguments, std::string& error)
{
    TStartArguments start;
    // Only fills in `error`; the caller has to return its result to end the parse.
    const auto refuse = [&](const std::string& problem) {
        error = "Orbilista: " + problem + "\n" + StartUsage();
        return std::nullopt;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--help" || argument == "-h") {
            start.Help = true;
        } else if (argument == "--version") {
            start.Version = true;
        } else if (argument == "--folder") {
            if (!hasValue || arguments[i + 1].empty()) return refuse("--folder takes a folder");
            // The increment steps over the value so that the loop does not read it as an option.
            // Any non-empty text is taken: "--folder --help" names a folder "--help".
            start.Folder = arguments[++i];
        } else if (argument.starts_with(FOLDER_EQUALS)) {
            start.Folder = argument.substr(FOLDER_EQUALS.size());
            if (start.Folder.empty()) return refuse("--folder takes a folder");
        } else if (IsQtOption(argument)) {
            start.Passed.push_back(argument);
            // The whole argument is compared, so "-style=NAME" does not match and travels alone,
            // while "-style" brings its value along.
            const bool takesValue = std::find(QT_OPTIONS_WITH_VALUE.begin(), QT_OPTIONS_WITH_VALUE.end(), argument) !=
                                    QT_OPTIONS_WITH_VALUE.end();
            // The value goes on right behind its option; left to the loop, the "NAME" of
            // "-platform NAME" would be refused as unknown. An option at the very end is passed
            // without one.
            if (takesValue && hasValue) start.Passed.push_back(arguments[++i]);
        } else {
            return refuse("unknown argument " + argument);
        }
    }
    return start;
}
