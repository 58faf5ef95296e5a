// The installed capture filters: which callback gets the payloads of which PID, under which handle.
// Not synchronised: the library instance guards it with its lock.
#pragma once

#include "DVBCore.h"

#include <cstdint>
#include <vector>

struct TFilter
{
    std::uint32_t Handle = 0;
    std::uint16_t Pid = 0;
    TDVBCallback Callback = nullptr;
    std::intptr_t Argument = 0;
};

class TFilterTable
{
public:
    /// A new filter's handle; 0 when the PID is outside 0-8191 or there is no callback. The handle is never 0,
    /// never one installed, and never `busyHandle` (the filter whose callback is running).
    std::uint32_t Add(std::int32_t pid, TDVBCallback callback, std::intptr_t argument, std::uint32_t busyHandle);
    /// False when no filter has this handle.
    bool Remove(std::uint32_t handle);
    void Clear() { m_filters.clear(); }

    bool Empty() const { return m_filters.empty(); }
    bool HasPid(std::uint16_t pid) const;
    /// The PIDs that have a filter, sorted and distinct.
    void Pids(std::vector<std::uint16_t>& pids) const;
    /// The handles of the PID's filters, in the order they were added.
    void HandlesOf(std::uint16_t pid, std::vector<std::uint32_t>& handles) const;
    /// The filter of a handle, or nullptr; valid until the table changes.
    const TFilter* Find(std::uint32_t handle) const;
    /// Grows with every filter added.
    std::uint64_t Generation() const { return m_generation; }

private:
    bool InUse(std::uint32_t handle, std::uint32_t busyHandle) const;

    std::vector<TFilter> m_filters;
    std::uint32_t m_lastHandle = 0;
    std::uint64_t m_generation = 0;
};
