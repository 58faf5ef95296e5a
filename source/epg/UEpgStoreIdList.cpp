// The id list keeps a hash map from each id to its first position beside the entries themselves.
// Entries are never removed one by one, so a first position, once recorded, stays right until Clear.
#include "UEpgStoreIdList.h"

void TIdList::Append(std::uint32_t id)
{
    m_ids.push_back(id);
    try {
        m_firstPosition.try_emplace(id, m_ids.size() - 1);
    } catch (...) {
        m_ids.pop_back(); // keep the two halves in step when the map cannot grow
        throw;
    }
}

void TIdList::Clear()
{
    m_ids.clear();
    m_firstPosition.clear();
}

std::ptrdiff_t TIdList::IndexOf(std::uint32_t id) const
{
    const auto found = m_firstPosition.find(id);
    return found == m_firstPosition.end() ? -1 : static_cast<std::ptrdiff_t>(found->second);
}
