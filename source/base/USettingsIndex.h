// The parsed settings file: the first section of each name and the first key of each name in it, found without
// regard to case in constant time, so that reading many values from a large file costs one parse.
#pragma once

#include "USettingsLines.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// An open-addressing table of lines by the hash of a name; the name itself is read back from the line, so the
/// table holds no text and needs one allocation. A slot's line is NONE while it is free.
class TSettingsLineTable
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
        if ((m_used + 1) * 2 > m_slots.size()) Grow();
        for (std::size_t at = hash & (m_slots.size() - 1);; at = (at + 1) & (m_slots.size() - 1)) {
            TSlot& slot = m_slots[at];
            if (slot.Hash == hash && slot.Entry.first != NONE && same(slot.Entry.first, slot.Entry.second))
                return false;
            if (slot.Entry.first == NONE) {
                slot = {hash, {line, section}};
                ++m_used;
                return true;
            }
        }
    }

private:
    struct TSlot
    {
        std::uint64_t Hash = 0;
        std::pair<std::uint32_t, std::uint32_t> Entry{NONE, 0}; ///< line, section ordinal
    };

    void Place(const TSlot& entry);
    /// Doubles the slots (at least 16), keeping the table at most half full.
    void Grow();

    std::vector<TSlot> m_slots;
    std::size_t m_used = 0;
};

class TSettingsIndex
{
public:
    /// Parses the file's bytes, which the index keeps; its lines are views into them.
    explicit TSettingsIndex(std::string bytes);

    const std::vector<std::string_view>& Lines() const { return m_lines; }
    /// The first section with this name, or nullptr.
    const TSectionSpan* Section(std::string_view name) const;
    /// The line of the first key with this name in that section, or nothing.
    std::optional<std::size_t> Key(std::string_view section, std::string_view key) const;

private:
    std::string m_bytes;
    std::vector<std::string_view> m_lines;
    std::vector<TSectionSpan> m_spans; ///< of each indexed section, by ordinal
    TSettingsLineTable m_sections;     ///< header lines by folded section name
    TSettingsLineTable m_keys;         ///< key lines by section ordinal and folded key name
};
