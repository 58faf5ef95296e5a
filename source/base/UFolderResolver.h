// Which folders a start of the program uses: a folder given on the command line or in ORBILISTA_HOME, the
// executable's own folder when it is a portable program folder, or else the user's own settings and data folders
// (XDG_CONFIG_HOME / XDG_DATA_HOME, by default under HOME), which a first start fills with the default settings.
#pragma once

#include "UFolders.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// A variable of the process environment by name; nothing when it is not set. Tests hand in their own.
using TEnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

/// The real environment of the process.
TEnvironmentLookup ProcessEnvironment();

/// The variable that names the folder when no --folder is given.
inline constexpr std::string_view HOME_VARIABLE = "ORBILISTA_HOME";
/// The file whose presence in the executable's folder keeps that folder the program folder.
inline constexpr std::string_view PORTABLE_MARKER = "portable";
/// The settings files a first per-user start copies from the share folder.
inline constexpr std::string_view DEFAULT_SETTINGS_FILES[] = {"Orbilista.ini", "DVBCore.ini"};

enum class TFolderLayout {
    Given,    ///< --folder DIR or ORBILISTA_HOME: DIR is the program folder, the guides in DIR/orbilista
    Portable, ///< the executable's folder is the program folder
    PerUser,  ///< the user's settings folder plays the program folder's part, the guides in the user's data folder
};

struct TFolderChoice
{
    TFolderLayout Layout = TFolderLayout::Portable;
    std::string Settings; ///< the folder in the program folder's part, with a trailing separator
    std::string Data;     ///< the folder of the guide files, without one
    std::string Problem;  ///< why no folder could be chosen (the two folders are empty then)

    bool Ok() const { return Problem.empty(); }
    TFolders Folders() const { return TFolders(Settings, Data); }
};

/// The program folder a folder value names, in the form the window computes for itself (absolute, links resolved,
/// with a trailing separator), so that the "Provider" a scan stores names the file the way the window's Provider
/// menu compares it; absolute only, or as given, when it cannot be resolved further.
std::string ProgramFolderOf(const std::string& folder);

/// Chooses the folders: `givenFolder` (from --folder; empty: none) or else ORBILISTA_HOME, made absolute; else
/// `executableFolder` when it holds "Orbilista.ini" or "portable" and may be written to; else the per-user folders.
/// Relative XDG values are ignored; without HOME and an absolute XDG value there is no per-user folder: a Problem.
TFolderChoice ChooseFolders(const std::string& givenFolder, const std::string& executableFolder,
                            const TEnvironmentLookup& environment);

/// The installed share folder (the default settings) as seen from the executable's folder.
std::filesystem::path ShareFolderOf(const std::string& executableFolder);

/// What a per-user start needs before it reads its settings: both folders (made 0700 where new) and the default
/// settings files copied from `shareFolder` where the settings folder has none (never replacing one). Other
/// layouts are left as they are. One line per part that could not be done; empty when all is there.
std::vector<std::string> PrepareFolders(const TFolderChoice& choice, const std::filesystem::path& shareFolder);

/// PrepareFolders with the share folder of `executableFolder`; each problem as one line "PROGRAM: problem" on err.
void PrepareFoldersSaying(const TFolderChoice& choice, const std::string& executableFolder, std::string_view program,
                          std::ostream& err);

/// "portable", "per-user" or "given".
std::string_view LayoutName(TFolderLayout layout);

/// The closing lines of a --help: "Settings: FOLDER (layout)" and "Guides: FOLDER", or why there are none.
std::string FolderHelpLines(const TFolderChoice& choice);
