// The program folder (the executable's folder, with a trailing separator) and the paths built on it.
#pragma once

#include <string>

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
