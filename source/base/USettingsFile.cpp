// INI reading and writing on the whole file. Reads go through an index of the parsed file that is built again
// whenever the file's identity (device, inode, size, times) has changed, so an edit by hand between two reads is
// seen while an unchanged file is parsed once. Every write reads the file afresh under the writer's lock, changes
// its lines and replaces it atomically, so writers in several processes never lose each other's keys.
#include "USettingsFile.h"

#include "UAtomicFile.h"
#include "UCaseFolding.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>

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

/// FNV-1a over the case-folded bytes, so names that differ only in case hash alike.
std::uint64_t FoldedHash(std::string_view text, std::uint64_t section = 0)
{
    std::uint64_t hash = 14695981039346656037ull ^ (section * 0x9E3779B97F4A7C15ull);
    for (const char c : text)
        hash = (hash ^ FoldLatin1(static_cast<unsigned char>(c))) * 1099511628211ull;
    return hash ^ (hash >> 29);
}

/// An open-addressing table of lines by the hash of a name; the name itself is read back from the line, so the
/// table holds no text and needs one allocation. A slot's line is NONE while it is free.
class TLineTable
{
public:
    static constexpr std::uint32_t NONE = std::numeric_limits<std::uint32_t>::max();

    /// The slot of the first entry whose hash matches and for which `same(line, section)` holds, or nullptr.
    template <typename TSame> const std::pair<std::uint32_t, std::uint32_t>* Find(std::uint64_t hash, TSame same) const
    {
        if (m_slots.empty()) return nullptr;
        for (std::size_t at = hash & (m_slots.size() - 1);; at = (at + 1) & (m_slots.size() - 1)) {
            const TSlot& slot = m_slots[at];
            if (slot.Entry.first == NONE) return nullptr;
            if (slot.Hash == hash && same(slot.Entry.first, slot.Entry.second)) return &slot.Entry;
        }
    }

    /// Adds an entry unless one that `same` matches is there already; true when added.
    template <typename TSame> bool Add(std::uint64_t hash, std::uint32_t line, std::uint32_t section, TSame same)
    {
        if (Find(hash, same)) return false;
        if ((m_used + 1) * 2 > m_slots.size()) Grow();
        Place({hash, {line, section}});
        ++m_used;
        return true;
    }

private:
    struct TSlot
    {
        std::uint64_t Hash = 0;
        std::pair<std::uint32_t, std::uint32_t> Entry{NONE, 0}; ///< line, section ordinal
    };

    void Place(const TSlot& entry)
    {
        std::size_t at = entry.Hash & (m_slots.size() - 1);
        while (m_slots[at].Entry.first != NONE)
            at = (at + 1) & (m_slots.size() - 1);
        m_slots[at] = entry;
    }

    void Grow()
    {
        std::vector<TSlot> old(std::max<std::size_t>(16, m_slots.size() * 2));
        old.swap(m_slots);
        for (const TSlot& slot : old)
            if (slot.Entry.first != NONE) Place(slot);
    }

    std::vector<TSlot> m_slots;
    std::size_t m_used = 0;
};

} // namespace

/// The first section of each name and the first key of each name in it, found without regard to case. The index
/// keeps the file's bytes; its lines are views into them.
class TSettingsIndex
{
public:
    explicit TSettingsIndex(std::string bytes) : m_bytes(std::move(bytes))
    {
        for (std::size_t start = 0; start < m_bytes.size();) {
            auto end = m_bytes.find('\n', start);
            if (end == std::string::npos) end = m_bytes.size();
            std::string_view line(m_bytes.data() + start, end - start);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            m_lines.push_back(line);
            start = end + 1;
        }
        // The section being gathered: its span ends at the next section header of any name. Keys before the
        // first section, and those of a repeated section, are found by no read.
        std::uint32_t current = TLineTable::NONE;
        for (std::uint32_t i = 0; i < m_lines.size(); ++i) {
            if (const auto name = SectionOf(m_lines[i])) {
                if (current != TLineTable::NONE) m_spans[current].Last = i;
                const auto ordinal = static_cast<std::uint32_t>(m_spans.size());
                current = TLineTable::NONE;
                if (m_sections.Add(FoldedHash(*name), i, ordinal, SameSection(*name))) {
                    m_spans.push_back({i, m_lines.size()});
                    current = ordinal;
                }
            } else if (const auto key = KeyOf(m_lines[i]); key && current != TLineTable::NONE) {
                m_keys.Add(FoldedHash(*key, current + 1), i, current, SameKey(current, *key));
            }
        }
    }

    const std::vector<std::string_view>& Lines() const { return m_lines; }

    const TSpan* Section(std::string_view name) const
    {
        const auto* found = m_sections.Find(FoldedHash(name), SameSection(name));
        return found ? &m_spans[found->second] : nullptr;
    }

    /// The line of a key in the section (as found by Section), or nothing.
    std::optional<std::size_t> Key(std::string_view section, std::string_view key) const
    {
        const auto* found = m_sections.Find(FoldedHash(section), SameSection(section));
        if (!found) return std::nullopt;
        const std::uint32_t ordinal = found->second;
        const auto* line = m_keys.Find(FoldedHash(key, ordinal + 1), SameKey(ordinal, key));
        if (!line) return std::nullopt;
        return line->first;
    }

private:
    /// Whether the header at a line names this section.
    struct TSameSection
    {
        const std::vector<std::string_view>& Lines;
        std::string_view Name;
        bool operator()(std::uint32_t line, std::uint32_t) const { return EqualsNoCase(*SectionOf(Lines[line]), Name); }
    };
    /// Whether the key line at a line, in the section with this ordinal, names this key.
    struct TSameKey
    {
        const std::vector<std::string_view>& Lines;
        std::uint32_t Ordinal;
        std::string_view Key;
        bool operator()(std::uint32_t line, std::uint32_t section) const
        {
            return section == Ordinal && EqualsNoCase(*KeyOf(Lines[line]), Key);
        }
    };
    TSameSection SameSection(std::string_view name) const { return {m_lines, name}; }
    TSameKey SameKey(std::uint32_t ordinal, std::string_view key) const { return {m_lines, ordinal, key}; }

    std::string m_bytes;
    std::vector<std::string_view> m_lines;
    std::vector<TSpan> m_spans; ///< of each indexed section, by ordinal
    TLineTable m_sections;      ///< header lines by folded section name
    TLineTable m_keys;          ///< key lines by section ordinal and folded key name
};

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
    const TLines before = SplitLines(read.Bytes);
    TLines lines = before;
    change(lines);
    if (lines == before) return;
    m_index.reset();
    const TFileResult result = writer.Commit(JoinLines(lines));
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
    return std::string(Trim(text.substr(valueStart)));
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
    const TSpan* span = index->Section(section);
    if (!span) return keys;
    const auto& lines = index->Lines();
    for (std::size_t i = span->First + 1; i < span->Last; ++i)
        if (const auto key = KeyOf(lines[i]); key && !key->empty()) keys.emplace_back(*key);
    return keys;
}

void TSettingsFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    Modify([&](TLines& lines) {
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
    Modify([&](TLines& lines) {
        while (const auto span = FindSection(lines, section))
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(span->First),
                        lines.begin() + static_cast<std::ptrdiff_t>(span->Last));
    });
}
