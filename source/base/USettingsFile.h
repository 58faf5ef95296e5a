// The program's INI settings file: every read sees the file as it is now, every write replaces it at once.
// Section and key names match without regard to case; text is single-byte, lines end in CR LF.
#pragma once

#include "URegularFile.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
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

class TSettingsIndex;

/// One "key=value" line of a section, as ReplaceSection writes it.
struct TSettingsEntry
{
    std::string Key;
    std::string Value;
    bool operator==(const TSettingsEntry&) const = default;
};

/// One whole section, as ReplaceSections writes it.
struct TSettingsSection
{
    std::string Name;
    std::vector<TSettingsEntry> Entries;
};

/// One object is used by one thread at a time; other objects and other processes may use the same file.
class TSettingsFile
{
public:
    /// A settings file larger than this is not read: its values read as their defaults, and writes are refused.
    static constexpr std::size_t MAX_BYTES = std::size_t{4} << 20;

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
    /// Gives the section exactly these entries, in this order, in one replacement of the file: where the section
    /// stood it stays (later sections of the same name go), a missing one is appended. Nothing else of the file
    /// changes. Throws TSettingsWriteError when refused, and for a name the file cannot hold as a section of its
    /// own (empty, with "]", a line break, or blanks at its ends), which no read would find again.
    void ReplaceSection(std::string_view section, const std::vector<TSettingsEntry>& entries);
    /// ReplaceSection for several sections, one after another in this order, in ONE replacement of the file:
    /// either every section is written or, when the write is refused or a name cannot be stored, none is.
    void ReplaceSections(std::span<const TSettingsSection> sections);

    /// Why the file could not be read at the last read ("Unable to read the file NAME: not a regular file"), so
    /// its values were the defaults; empty when it was read or is simply missing.
    std::string LastReadProblem() const;

private:
    /// The parsed file, read again only when the file's identity changed since it was parsed.
    std::shared_ptr<const TSettingsIndex> Current() const;
    /// Reads, changes and writes back the file under the writer's lock; throws TSettingsWriteError when refused.
    template <typename TChange> void Modify(TChange change);

    std::filesystem::path m_path;
    mutable std::shared_ptr<const TSettingsIndex> m_index; ///< shared by copies: it is never changed once built
    mutable TFileIdentity m_identity;
    mutable std::string m_problem;
};

/// Parses an integer the way the settings file reads one; false when the text is no number.
bool ParseSettingsInteger(std::string_view text, std::int32_t& value);
