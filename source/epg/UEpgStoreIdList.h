// An ordered list of 32-bit identifiers that answers "where is the first entry with this id" in constant time,
// because the decoders ask it for every section of a full carousel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

class TIdList
{
public:
    /// Adds at the end; an id seen before keeps its first position.
    void Append(std::uint32_t id);
    void Clear();

    std::size_t Size() const { return m_ids.size(); }
    bool IsEmpty() const { return m_ids.empty(); }
    /// The entry at position i (0-based); 0 when i is past the end.
    std::uint32_t At(std::size_t i) const { return i < m_ids.size() ? m_ids[i] : 0; }
    /// Position (0-based) of the first entry equal to id, or -1 when there is none.
    std::ptrdiff_t IndexOf(std::uint32_t id) const;
    bool Contains(std::uint32_t id) const { return m_firstPosition.contains(id); }
    std::span<const std::uint32_t> Ids() const { return m_ids; }

private:
    std::vector<std::uint32_t> m_ids;
    std::unordered_map<std::uint32_t, std::size_t> m_firstPosition;
};
