// INI reading and writing on the whole file. Reads go through an index of the parsed file that is built again
// whenever the file's identity (device, inode, size, times) has changed, so an edit by hand between two reads is
// seen while an unchanged file is parsed once. Every write reads the file afresh under the writer's lock, changes
// its lines and replaces it atomically, so writers in several processes never lose each other's keys.
#include "USettingsFile.h"

#include "UAtomicFile.h"
#include "UCaseFolding.h"
#include "ULineBreaks.h"
#include "USettingsIndex.h"
#include "USettingsLines.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {

/// The first section of that name from line `from` on: its header line and the line after its last.
std::optional<TSectionSpan> FindSection(const TSettingsLines& lines, std::string_view section, std::size_t from = 0)
{
    for (std::size_t i = from; i < lines.size(); ++i) {
        const auto name = SectionOf(lines[i]);
        if (!name || !EqualsNoCase(*name, section)) continue;
        std::size_t end = i + 1;
        while (end < lines.size() && !SectionOf(lines[end]))
            ++end;
        return TSectionSpan{i, end};
    }
    return std::nullopt;
}

/// The line after the section's last entry: blank lines that set it apart from the next section are not its own.
std::size_t EndOfEntries(const TSettingsLines& lines, const TSectionSpan& span)
{
    std::size_t end = span.Last;
    while (end > span.First + 1 && TrimBlanks(lines[end - 1]).empty())
        --end;
    return end;
}

std::optional<std::size_t> FindKey(const TSettingsLines& lines, const TSectionSpan& span, std::string_view key)
{
    for (std::size_t i = span.First + 1; i < span.Last; ++i) {
        const auto name = KeyOf(lines[i]);
        if (name && EqualsNoCase(*name, key)) return i;
    }
    return std::nullopt;
}

/// Gives the section exactly the lines of body: where it stood it stays, with its header's spelling and the blank
/// lines that set it apart from the next section; later sections of the name go; a missing one is appended.
void ReplaceSectionLines(TSettingsLines& lines, std::string_view section, const TSettingsLines& body)
{
    const auto span = FindSection(lines, section);
    if (!span) {
        lines.push_back("[" + std::string(section) + "]");
        lines.insert(lines.end(), body.begin(), body.end());
        return;
    }
    const auto at = static_cast<std::ptrdiff_t>(span->First + 1);
    lines.erase(lines.begin() + at, lines.begin() + static_cast<std::ptrdiff_t>(EndOfEntries(lines, *span)));
    lines.insert(lines.begin() + at, body.begin(), body.end());
    // Reads see only the first section of a name; a later one would come back once this one is gone.
    while (const auto later = FindSection(lines, section, span->First + 1 + body.size()))
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(later->First),
                    lines.begin() + static_cast<std::ptrdiff_t>(later->Last));
}

} // namespace

bool ParseSettingsInteger(std::string_view text, std::int32_t& value)
{
    text = TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return false;

    if (text.front() == '$' || (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))) {
        text.remove_prefix(text.front() == '$' ? 1 : 2);
        if (text.empty() || text.size() > 8) return false;
        std::uint32_t number = 0;
        for (const char c : text) {
            int digit = 0;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return false;
            number = number * 16 + static_cast<std::uint32_t>(digit);
        }
        // Eight hexadecimal digits cover the whole 32 bits: "$FFFFFFFF" is -1, as colour values need.
        const auto bits = negative ? 0u - number : number;
        value = static_cast<std::int32_t>(bits);
        return true;
    }

    std::int64_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
        if (number > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return false;
    }
    if (negative) number = -number;
    if (number > std::numeric_limits<std::int32_t>::max() || number < std::numeric_limits<std::int32_t>::min())
        return false;
    value = static_cast<std::int32_t>(number);
    return true;
}

TSettingsFile::TSettingsFile(std::filesystem::path path) : m_path(std::move(path)) {}

std::shared_ptr<const TSettingsIndex> TSettingsFile::Current() const
{
    if (m_index && IdentityOf(m_path).SameAs(m_identity)) return m_index;
    TFileRead read = ReadRegularFile(m_path, MAX_BYTES);
    // A file that cannot be read gives every default; it is tried again at the next read.
    m_problem = read.Ok() || read.Status == TReadStatus::Missing ? std::string() : read.Message;
    m_identity = read.Identity;
    m_index = std::make_shared<const TSettingsIndex>(read.Ok() ? std::move(read.Bytes) : std::string());
    return m_index;
}

std::string TSettingsFile::LastReadProblem() const
{
    return m_problem;
}

template <typename TChange> void TSettingsFile::Modify(TChange change)
{
    TAtomicWriter writer(m_path);
    const TFileRead read = ReadRegularFile(m_path, MAX_BYTES);
    // Writing back what could not be read would replace the user's file with the one key being written.
    if (!read.Ok() && read.Status != TReadStatus::Missing)
        throw TSettingsWriteError("Unable to write the file " + m_path.string() + ": " + read.Reason);
    const TSettingsLines before = SplitSettingsLines(read.Bytes);
    TSettingsLines lines = before;
    change(lines);
    if (lines == before) return;
    m_index.reset();
    const TFileResult result = writer.Commit(JoinSettingsLines(lines));
    if (!result.Ok) throw TSettingsWriteError(result.Message);
}

std::string TSettingsFile::ReadString(std::string_view section, std::string_view key,
                                      std::string_view defaultValue) const
{
    const auto index = Current();
    const auto line = index->Key(section, key);
    if (!line) return std::string(defaultValue);
    const std::string_view text = index->Lines()[*line];
    std::size_t valueStart = 0;
    KeyOf(text, &valueStart);
    return std::string(TrimBlanks(text.substr(valueStart)));
}

std::int32_t TSettingsFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const
{
    std::int32_t value = 0;
    return ParseSettingsInteger(ReadString(section, key, ""), value) ? value : defaultValue;
}

bool TSettingsFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TSettingsFile::SectionExists(std::string_view section) const
{
    return Current()->Section(section) != nullptr;
}

std::vector<std::string> TSettingsFile::ReadSectionKeys(std::string_view section) const
{
    const auto index = Current();
    std::vector<std::string> keys;
    const TSectionSpan* span = index->Section(section);
    if (!span) return keys;
    const auto& lines = index->Lines();
    for (std::size_t i = span->First + 1; i < span->Last; ++i)
        if (const auto key = KeyOf(lines[i]); key && !key->empty()) keys.emplace_back(*key);
    return keys;
}

void TSettingsFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    Modify([&](TSettingsLines& lines) {
        const std::string entry = std::string(key) + "=" + BlankLineBreaks(std::string(value));
        const auto span = FindSection(lines, section);
        if (!span) {
            lines.push_back("[" + std::string(section) + "]");
            lines.push_back(entry);
        } else if (const auto line = FindKey(lines, *span, key)) {
            // Keep the key as it is spelled in the file; only the value changes.
            std::size_t valueStart = 0;
            KeyOf(lines[*line], &valueStart);
            lines[*line] = lines[*line].substr(0, valueStart) + BlankLineBreaks(std::string(value));
        } else {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(EndOfEntries(lines, *span)), entry);
        }
    });
}

void TSettingsFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

void TSettingsFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

void TSettingsFile::EraseSection(std::string_view section)
{
    Modify([&](TSettingsLines& lines) {
        while (const auto span = FindSection(lines, section))
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(span->First),
                        lines.begin() + static_cast<std::ptrdiff_t>(span->Last));
    });
}

void TSettingsFile::ReplaceSection(std::string_view section, const std::vector<TSettingsEntry>& entries)
{
    const TSettingsSection one{std::string(section), entries};
    ReplaceSections(std::span(&one, 1));
}

void TSettingsFile::ReplaceSections(std::span<const TSettingsSection> sections)
{
    // Every name is judged before anything is written, so a bad name in the middle leaves the file as it was.
    std::vector<TSettingsLines> bodies;
    bodies.reserve(sections.size());
    for (const TSettingsSection& section : sections) {
        const std::string_view name = section.Name;
        if (name.empty() || name != TrimBlanks(name) || name.find_first_of("]\r\n") != std::string_view::npos)
            throw TSettingsWriteError("Unable to write the file " + m_path.string() + ": the section name \"" +
                                      BlankLineBreaks(section.Name) + "\" cannot be stored");
        TSettingsLines& body = bodies.emplace_back();
        body.reserve(section.Entries.size());
        for (const TSettingsEntry& entry : section.Entries)
            body.push_back(entry.Key + "=" + BlankLineBreaks(entry.Value));
    }
    Modify([&](TSettingsLines& lines) {
        for (std::size_t s = 0; s < sections.size(); ++s)
            ReplaceSectionLines(lines, sections[s].Name, bodies[s]);
    });
}
