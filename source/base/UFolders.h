// The folder that plays the program folder's part (with a trailing separator: the settings file, the capture
// settings, modules/ and relative paths in the settings), the data folder the guide files go to, the paths built on
// them, and finding a folder's entry by a name in any letter case.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

class TFolders
{
public:
    /// The program folder's own layout: the data folder is "orbilista" inside it. `programFolder` gets a trailing
    /// separator if it has none.
    explicit TFolders(std::string programFolder);
    /// A data folder of its own (the per-user layout); a trailing separator of `dataFolder` is dropped.
    TFolders(std::string programFolder, std::string dataFolder);

    /// The folder of the running executable.
    static TFolders OfExecutable();

    const std::string& Program() const { return m_program; }
    /// The data folder, without a trailing separator.
    const std::string& Data() const { return m_data; }
    std::string DataFile(const std::string& name) const { return m_data + "/" + name; }
    std::string SettingsFile() const { return m_program + "Orbilista.ini"; }

    /// Creates the data folder (one level) when it is missing; false when that fails.
    bool EnsureDataFolder() const;

private:
    std::string m_program;
    std::string m_data;
};

/// The folder in a form to show: without the trailing separator (a root stays as it is).
std::string FolderText(std::string folder);

/// The entry of folder whose name equals name without regard to case (the exact spelling first, then the first in
/// byte order), or folder / name when the folder has none.
std::filesystem::path FolderEntryNoCase(const std::filesystem::path& folder, std::string_view name);
