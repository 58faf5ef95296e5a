// The id list keeps, beside the entries themselves, an open-addressing table (linear probing, a multiplicative
// hash, at most half full) from each distinct id to its first position. Only the last entry is ever taken back,
// so a first position, once recorded, stays right until that entry goes or the list is cleared.
#include "UEpgStoreIdList.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <stdexcept>
#include <utility>

namespace {

constexpr std::size_t FIRST_SLOT_COUNT = 1024;
constexpr std::uint64_t HASH_FACTOR = 0x9E3779B97F4A7C15ULL; ///< 2^64 / golden ratio

} // namespace

std::size_t TIdList::Home(std::uint32_t id) const noexcept
{
    return static_cast<std::size_t>((std::uint64_t{id} * HASH_FACTOR) >> m_shift);
}

std::size_t TIdList::Probe(std::uint32_t id) const noexcept
{
    const std::size_t mask = m_slots.size() - 1;
    std::size_t at = Home(id);
    while (m_slots[at].Position != 0 && m_slots[at].Id != id)
        at = (at + 1) & mask;
    return at;
}

void TIdList::Rehash(std::size_t slotCount)
{
    std::vector<TSlot> slots(slotCount); // the only step that may throw; nothing has changed before it
    std::swap(m_slots, slots);
    m_shift = static_cast<unsigned>(64 - std::countr_zero(slotCount));
    for (const TSlot& slot : slots)
        if (slot.Position != 0) m_slots[Probe(slot.Id)] = slot;
}

void TIdList::MakeRoom()
{
    if (m_ids.size() >= std::numeric_limits<std::uint32_t>::max()) throw std::length_error("id list full");
    if (m_slots.empty())
        Rehash(FIRST_SLOT_COUNT);
    else if ((m_distinct + 1) * 2 > m_slots.size())
        Rehash(m_slots.size() * 2);
    // Doubling, as push_back would: reserving one more each time would copy the whole list on every append.
    if (m_ids.size() == m_ids.capacity()) m_ids.reserve(std::max<std::size_t>(FIRST_SLOT_COUNT, m_ids.capacity() * 2));
}

void TIdList::Append(std::uint32_t id)
{
    MakeRoom();
    const std::size_t at = Probe(id);
    m_ids.push_back(id); // cannot throw: the room was made
    if (m_slots[at].Position == 0) {
        m_slots[at] = {id, static_cast<std::uint32_t>(m_ids.size())};
        ++m_distinct;
    }
}

bool TIdList::AppendIfNew(std::uint32_t id)
{
    if (!m_slots.empty()) {
        const std::size_t at = Probe(id);
        if (m_slots[at].Position != 0) return false;
        // The free slot found is the one the id goes to, unless the table must grow first.
        if ((m_distinct + 1) * 2 <= m_slots.size() && m_ids.size() < std::numeric_limits<std::uint32_t>::max()) {
            m_ids.push_back(id); // may throw; the table is then as it was
            m_slots[at] = {id, static_cast<std::uint32_t>(m_ids.size())};
            ++m_distinct;
            return true;
        }
    }
    Append(id);
    return true;
}

void TIdList::DropLast() noexcept
{
    if (m_ids.empty()) return;
    const std::uint32_t id = m_ids.back();
    m_ids.pop_back();
    std::size_t hole = Probe(id);
    if (m_slots[hole].Position != m_ids.size() + 1) return; // an earlier entry holds the id's first position

    // Backward-shift deletion: later slots of the same run move into the hole when their home lies at or before
    // it (cyclically), so that every remaining id is still found from its home without a gap. (A growth puts the
    // ids back in slot order, so the last entry need not be the last id placed.)
    m_slots[hole] = {};
    --m_distinct;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t next = (hole + 1) & mask; m_slots[next].Position != 0; next = (next + 1) & mask) {
        const std::size_t home = Home(m_slots[next].Id);
        if (((next - home) & mask) >= ((next - hole) & mask)) {
            m_slots[hole] = m_slots[next];
            m_slots[next] = {};
            hole = next;
        }
    }
}

void TIdList::Clear()
{
    m_ids.clear();
    m_slots.clear();
    m_distinct = 0;
    m_shift = 64;
}

std::ptrdiff_t TIdList::IndexOf(std::uint32_t id) const
{
    if (m_slots.empty()) return -1;
    const TSlot& slot = m_slots[Probe(id)];
    return slot.Position == 0 ? -1 : static_cast<std::ptrdiff_t>(slot.Position) - 1;
}
