// An ordered list of 32-bit identifiers that answers "where is the first entry with this id" in constant time,
// because the decoders ask it for every section of a full carousel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class TIdList
{
public:
    /// Adds at the end; an id seen before keeps its first position. Throws when there is no memory, and the list
    /// is then as it was.
    void Append(std::uint32_t id);
    /// Adds at the end unless the id is in the list already: true when it was added. One look-up for both.
    /// Throws when there is no memory, and the list is then as it was.
    bool AppendIfNew(std::uint32_t id);
    /// Takes back the last entry (nothing when the list is empty).
    void DropLast() noexcept;
    void Clear();

    std::size_t Size() const { return m_ids.size(); }
    bool IsEmpty() const { return m_ids.empty(); }
    /// The entry at position i (0-based); 0 when i is past the end.
    std::uint32_t At(std::size_t i) const { return i < m_ids.size() ? m_ids[i] : 0; }
    /// Position (0-based) of the first entry equal to id, or -1 when there is none.
    std::ptrdiff_t IndexOf(std::uint32_t id) const;
    bool Contains(std::uint32_t id) const { return IndexOf(id) >= 0; }
    std::span<const std::uint32_t> Ids() const { return m_ids; }

private:
    /// One slot of the open-addressing table from each distinct id to its first position; Position 0 is free.
    struct TSlot
    {
        std::uint32_t Id = 0;
        std::uint32_t Position = 0; ///< first position + 1
    };

    std::size_t Home(std::uint32_t id) const noexcept;
    /// The slot holding id, or the free slot where it would go.
    std::size_t Probe(std::uint32_t id) const noexcept;
    /// Room for one more distinct id; may move every slot. Throws when there is no memory.
    void MakeRoom();
    void Rehash(std::size_t slotCount);

    std::vector<std::uint32_t> m_ids;
    std::vector<TSlot> m_slots; ///< empty, or a power of two, at most half full
    std::size_t m_distinct = 0;
    unsigned m_shift = 64; ///< 64 - log2(slot count)
};
