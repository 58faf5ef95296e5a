// The program's INI settings file: every read goes to the file, every write replaces it at once.
// Section and key names match without regard to case; text is single-byte, lines end in CR LF.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

/// A write the file system refused. The message names the settings file; the operation that wrote ends.
class TSettingsWriteError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TSettingsFile
{
public:
    explicit TSettingsFile(std::filesystem::path path);

    const std::filesystem::path& Path() const { return m_path; }

    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    /// Decimal, or hexadecimal after "0x", "0X" or "$"; anything else gives the default.
    std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const;
    /// Read as an integer: any non-zero number is true.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
    bool SectionExists(std::string_view section) const;
    /// The key names of a section in file order (empty when the section is missing).
    std::vector<std::string> ReadSectionKeys(std::string_view section) const;

    // Each write reaches the file before it returns; throws TSettingsWriteError when refused.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);
    void EraseSection(std::string_view section);

private:
    std::filesystem::path m_path;
};

/// Parses an integer the way the settings file reads one; false when the text is no number.
bool ParseSettingsInteger(std::string_view text, std::int32_t& value);
