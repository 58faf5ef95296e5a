// Filters live in a small vector in the order they were added; a scan installs one or two at a time.
#include "UFilterTable.h"

#include "UPacketSplitter.h"

#include <algorithm>

std::uint32_t TFilterTable::Add(std::int32_t pid, TDVBCallback callback, std::intptr_t argument,
                                std::uint32_t busyHandle)
{
    if (pid < 0 || pid >= TS_PID_COUNT || !callback) return 0;
    // Handles count up; after 2^32 of them the count wraps and skips whatever is still in use.
    do {
        ++m_lastHandle;
    } while (InUse(m_lastHandle, busyHandle));
    m_filters.push_back({m_lastHandle, static_cast<std::uint16_t>(pid), callback, argument});
    ++m_generation;
    return m_lastHandle;
}

bool TFilterTable::Remove(std::uint32_t handle)
{
    const auto removed = std::erase_if(m_filters, [&](const TFilter& filter) { return filter.Handle == handle; });
    return removed != 0;
}

bool TFilterTable::HasPid(std::uint16_t pid) const
{
    return std::any_of(m_filters.begin(), m_filters.end(), [&](const TFilter& filter) { return filter.Pid == pid; });
}

void TFilterTable::Pids(std::vector<std::uint16_t>& pids) const
{
    pids.clear();
    for (const TFilter& filter : m_filters)
        pids.push_back(filter.Pid);
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
}

void TFilterTable::HandlesOf(std::uint16_t pid, std::vector<std::uint32_t>& handles) const
{
    handles.clear();
    for (const TFilter& filter : m_filters)
        if (filter.Pid == pid) handles.push_back(filter.Handle);
}

const TFilter* TFilterTable::Find(std::uint32_t handle) const
{
    const auto found = std::find_if(m_filters.begin(), m_filters.end(),
                                    [&](const TFilter& filter) { return filter.Handle == handle; });
    return found == m_filters.end() ? nullptr : &*found;
}

bool TFilterTable::InUse(std::uint32_t handle, std::uint32_t busyHandle) const
{
    return handle == 0 || handle == busyHandle || Find(handle) != nullptr;
}
