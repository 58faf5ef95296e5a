// INI reading and writing on the whole file: small files, read afresh for every value so that an edit by hand
// between two reads is seen, and replaced atomically on every write.
#include "USettingsFile.h"

#include "UAtomicFile.h"
#include "UCaseFolding.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {

using TLines = std::vector<std::string>;

bool SameName(std::string_view a, std::string_view b)
{
    return EqualsNoCase(a, b);
}

std::string_view Trim(std::string_view text)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

/// The section name of a "[name]" line, or nothing for any other line.
std::optional<std::string_view> SectionOf(std::string_view line)
{
    line = Trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    const auto close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

bool IsComment(std::string_view line)
{
    line = Trim(line);
    return !line.empty() && (line.front() == ';' || line.front() == '#');
}

/// The key of a "key=value" line (and where its value starts), or nothing.
std::optional<std::string_view> KeyOf(std::string_view line, std::size_t* valueStart = nullptr)
{
    if (IsComment(line) || SectionOf(line)) return std::nullopt;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    if (valueStart) *valueStart = equals + 1;
    return Trim(line.substr(0, equals));
}

TLines SplitLines(const std::string& bytes)
{
    TLines lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        auto end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::string JoinLines(const TLines& lines)
{
    std::string bytes;
    for (const auto& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

/// Lines [first, last) of the first section with this name: first is the header line.
struct TSpan
{
    std::size_t First = 0;
    std::size_t Last = 0;
};

std::optional<TSpan> FindSection(const TLines& lines, std::string_view section, std::size_t from = 0)
{
    for (std::size_t i = from; i < lines.size(); ++i) {
        const auto name = SectionOf(lines[i]);
        if (!name || !SameName(*name, section)) continue;
        std::size_t end = i + 1;
        while (end < lines.size() && !SectionOf(lines[end]))
            ++end;
        return TSpan{i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> FindKey(const TLines& lines, const TSpan& span, std::string_view key)
{
    for (std::size_t i = span.First + 1; i < span.Last; ++i) {
        const auto name = KeyOf(lines[i]);
        if (name && SameName(*name, key)) return i;
    }
    return std::nullopt;
}

/// A line break inside a value would split the line and could plant other keys: it becomes a blank.
std::string OneLine(std::string_view value)
{
    std::string text(value);
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return text;
}

} // namespace

bool ParseSettingsInteger(std::string_view text, std::int32_t& value)
{
    text = Trim(text);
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

namespace {

TLines ReadLines(const std::filesystem::path& path)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes).Ok) return {};
    return SplitLines(bytes);
}

void Store(const std::filesystem::path& path, const TLines& before, const TLines& after)
{
    if (before == after) return;
    const TFileResult result = WriteFileAtomically(path, JoinLines(after));
    if (!result.Ok) throw TSettingsWriteError(result.Message);
}

} // namespace

TSettingsFile::TSettingsFile(std::filesystem::path path) : m_path(std::move(path)) {}

std::string TSettingsFile::ReadString(std::string_view section, std::string_view key,
                                      std::string_view defaultValue) const
{
    const TLines lines = ReadLines(m_path);
    const auto span = FindSection(lines, section);
    if (!span) return std::string(defaultValue);
    const auto line = FindKey(lines, *span, key);
    if (!line) return std::string(defaultValue);
    std::size_t valueStart = 0;
    KeyOf(lines[*line], &valueStart);
    return std::string(Trim(std::string_view(lines[*line]).substr(valueStart)));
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
    return FindSection(ReadLines(m_path), section).has_value();
}

std::vector<std::string> TSettingsFile::ReadSectionKeys(std::string_view section) const
{
    const TLines lines = ReadLines(m_path);
    std::vector<std::string> keys;
    const auto span = FindSection(lines, section);
    if (!span) return keys;
    for (std::size_t i = span->First + 1; i < span->Last; ++i)
        if (const auto key = KeyOf(lines[i]); key && !key->empty()) keys.emplace_back(*key);
    return keys;
}

void TSettingsFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    const TLines before = ReadLines(m_path);
    TLines lines = before;
    const std::string entry = std::string(key) + "=" + OneLine(value);

    const auto span = FindSection(lines, section);
    if (!span) {
        lines.push_back("[" + std::string(section) + "]");
        lines.push_back(entry);
    } else if (const auto line = FindKey(lines, *span, key)) {
        // Keep the key as it is spelled in the file; only the value changes.
        std::size_t valueStart = 0;
        KeyOf(lines[*line], &valueStart);
        lines[*line] = lines[*line].substr(0, valueStart) + OneLine(value);
    } else {
        std::size_t at = span->Last;
        while (at > span->First + 1 && Trim(lines[at - 1]).empty())
            --at;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
    }
    Store(m_path, before, lines);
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
    const TLines before = ReadLines(m_path);
    TLines lines = before;
    while (const auto span = FindSection(lines, section))
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(span->First),
                    lines.begin() + static_cast<std::ptrdiff_t>(span->Last));
    Store(m_path, before, lines);
}
