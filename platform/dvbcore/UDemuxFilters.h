// The PIDs the demux passes to the DVR device: one demux handle per PID, so that closing the handle removes
// exactly that PID. Several capture filters of one PID share its handle.
#pragma once

#include "UDeviceCalls.h"

#include <cstdint>
#include <string>
#include <vector>

class TDemuxFilters
{
public:
    TDemuxFilters(IDeviceCalls& calls, std::string demuxPath) : m_calls(calls), m_path(std::move(demuxPath)) {}

    /// Makes the demux pass exactly `pids` (sorted, distinct). A PID the demux refused is not asked for again
    /// until Clear(): a driver out of filters must not be asked many times a second.
    void Set(const std::vector<std::uint16_t>& pids);
    /// Removes every PID.
    void Clear();

    /// The PIDs the demux passes now, sorted.
    std::vector<std::uint16_t> Pids() const;

private:
    struct TPidHandle
    {
        std::uint16_t Pid = 0;
        TDeviceFd Fd; // closed: the demux refused this PID
    };

    TDeviceFd OpenPid(std::uint16_t pid);

    IDeviceCalls& m_calls;
    std::string m_path;
    std::vector<TPidHandle> m_handles; // sorted by PID
};
