// Every packet of a PID goes to the DVR device as it came (DMX_OUT_TS_TAP), header included, so the card
// source splits and checks packets exactly as a replay does.
#include "UDemuxFilters.h"

#include <fcntl.h>
#include <linux/dvb/dmx.h>
#include <sys/ioctl.h>

#include <algorithm>

void TDemuxFilters::Set(const std::vector<std::uint16_t>& pids)
{
    std::erase_if(m_handles,
                  [&](const TPidHandle& handle) { return !std::binary_search(pids.begin(), pids.end(), handle.Pid); });
    for (const std::uint16_t pid : pids) {
        const auto at =
            std::lower_bound(m_handles.begin(), m_handles.end(), pid,
                             [](const TPidHandle& handle, std::uint16_t value) { return handle.Pid < value; });
        if (at != m_handles.end() && at->Pid == pid) continue;
        m_handles.insert(at, TPidHandle{pid, OpenPid(pid)});
    }
}

void TDemuxFilters::Clear()
{
    m_handles.clear();
}

std::vector<std::uint16_t> TDemuxFilters::Pids() const
{
    std::vector<std::uint16_t> pids;
    for (const TPidHandle& handle : m_handles)
        if (handle.Fd.IsOpen()) pids.push_back(handle.Pid);
    return pids;
}

TDeviceFd TDemuxFilters::OpenPid(std::uint16_t pid)
{
    int error = 0;
    TDeviceFd fd = TDeviceFd::Open(m_calls, m_path, O_RDWR | O_NONBLOCK, error);
    if (!fd.IsOpen()) return fd;
    dmx_pes_filter_params filter{};
    filter.pid = pid;
    filter.input = DMX_IN_FRONTEND;
    filter.output = DMX_OUT_TS_TAP;
    filter.pes_type = DMX_PES_OTHER;
    filter.flags = DMX_IMMEDIATE_START;
    if (m_calls.Ioctl(fd.Get(), DMX_SET_PES_FILTER, &filter) != 0) fd.Reset();
    return fd;
}
