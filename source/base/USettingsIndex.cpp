// Two open-addressing tables of line numbers, by the folded hash of a section name and of a key name (with the
// section's ordinal mixed in); a hash match is confirmed by comparing the name in the line itself.
#include "USettingsIndex.h"

#include "UCaseFolding.h"

#include <algorithm>

namespace {

/// FNV-1a over the case-folded bytes, so names that differ only in case hash alike.
std::uint64_t FoldedHash(std::string_view text, std::uint64_t section = 0)
{
    std::uint64_t hash = 14695981039346656037ull ^ (section * 0x9E3779B97F4A7C15ull);
    for (const char c : text)
        hash = (hash ^ FoldLatin1(static_cast<unsigned char>(c))) * 1099511628211ull;
    return hash ^ (hash >> 29);
}

/// Whether the header at a line names this section.
auto SameSection(const std::vector<std::string_view>& lines, std::string_view name)
{
    return [&lines, name](std::uint32_t line, std::uint32_t) { return EqualsNoCase(*SectionOf(lines[line]), name); };
}

/// Whether the key line at a line, in the section with this ordinal, names this key.
auto SameKey(const std::vector<std::string_view>& lines, std::uint32_t ordinal, std::string_view key)
{
    return [&lines, ordinal, key](std::uint32_t line, std::uint32_t section) {
        return section == ordinal && EqualsNoCase(*KeyOf(lines[line]), key);
    };
}

} // namespace

void TSettingsLineTable::Place(const TSlot& entry)
{
    std::size_t at = entry.Hash & (m_slots.size() - 1);
    while (m_slots[at].Entry.first != NONE)
        at = (at + 1) & (m_slots.size() - 1);
    m_slots[at] = entry;
}

void TSettingsLineTable::Grow()
{
    std::vector<TSlot> old(std::max<std::size_t>(16, m_slots.size() * 2));
    old.swap(m_slots);
    for (const TSlot& slot : old)
        if (slot.Entry.first != NONE) Place(slot);
}

TSettingsIndex::TSettingsIndex(std::string bytes) : m_bytes(std::move(bytes))
{
    for (std::size_t start = 0; start < m_bytes.size();) {
        auto end = m_bytes.find('\n', start);
        if (end == std::string::npos) end = m_bytes.size();
        std::string_view line(m_bytes.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        m_lines.push_back(line);
        start = end + 1;
    }
    // The section being gathered: its span ends at the next section header of any name. Keys before the first
    // section, and those of a repeated section, are found by no read.
    std::uint32_t current = TSettingsLineTable::NONE;
    for (std::uint32_t i = 0; i < m_lines.size(); ++i) {
        if (const auto name = SectionOf(m_lines[i])) {
            if (current != TSettingsLineTable::NONE) m_spans[current].Last = i;
            const auto ordinal = static_cast<std::uint32_t>(m_spans.size());
            current = TSettingsLineTable::NONE;
            if (m_sections.Add(FoldedHash(*name), i, ordinal, SameSection(m_lines, *name))) {
                m_spans.push_back({i, m_lines.size()});
                current = ordinal;
            }
        } else if (const auto key = KeyOf(m_lines[i]); key && current != TSettingsLineTable::NONE) {
            m_keys.Add(FoldedHash(*key, current + 1), i, current, SameKey(m_lines, current, *key));
        }
    }
}

const TSectionSpan* TSettingsIndex::Section(std::string_view name) const
{
    const auto* found = m_sections.Find(FoldedHash(name), SameSection(m_lines, name));
    return found ? &m_spans[found->second] : nullptr;
}

std::optional<std::size_t> TSettingsIndex::Key(std::string_view section, std::string_view key) const
{
    const auto* found = m_sections.Find(FoldedHash(section), SameSection(m_lines, section));
    if (!found) return std::nullopt;
    const std::uint32_t ordinal = found->second;
    const auto* line = m_keys.Find(FoldedHash(key, ordinal + 1), SameKey(m_lines, ordinal, key));
    if (!line) return std::nullopt;
    return line->first;
}
