// The program folder (the executable's folder, with a trailing separator), the paths built on it, and finding a
// folder's entry by a name in any letter case.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

class TFolders
{
public:
    /// `programFolder` gets a trailing separator if it has none.
    explicit TFolders(std::string programFolder);

    /// The folder of the running executable.
    static TFolders OfExecutable();

    const std::string& Program() const { return m_program; }
    std::string Data() const { return m_program + "orbilista"; }
    std::string DataFile(const std::string& name) const { return Data() + "/" + name; }
    std::string SettingsFile() const { return m_program + "Orbilista.ini"; }

    /// Creates the data folder (one level) when it is missing; false when that fails.
    bool EnsureDataFolder() const;

private:
    std::string m_program;
};

/// The entry of folder whose name equals name without regard to case (the exact spelling first, then the first in
/// byte order), or folder / name when the folder has none.
std::filesystem::path FolderEntryNoCase(const std::filesystem::path& folder, std::string_view name);
