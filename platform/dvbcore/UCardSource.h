// A satellite card, /dev/dvb/adapterN: its frontend, the demux PIDs and the DVR device the packets of those
// PIDs are read from. Used by the reader thread only, once opened.
#pragma once

#include "UDemuxFilters.h"
#include "UDeviceCalls.h"
#include "UFrontendDevice.h"
#include "UPacketSplitter.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

enum class TDvrReadKind {
    Data,     ///< bytes came
    Nothing,  ///< nothing yet
    Overflow, ///< the DVR buffer overflowed: bytes were lost, whatever was read before may end mid-packet
    Failed,   ///< the device is gone or keeps failing: nothing more will come from it
};

struct TDvrRead
{
    TDvrReadKind Kind = TDvrReadKind::Nothing;
    std::span<const std::uint8_t> Bytes; ///< valid until the next Read() or StopStream()
};

/// What a read of the DVR device with this result means.
TDvrReadKind DvrReadKind(std::ptrdiff_t result);

class TCardSource
{
public:
    /// Bytes asked for in one read: a whole number of packets.
    static constexpr std::size_t READ_BYTES = TS_PACKET_SIZE * 348;
    /// The DVR buffer asked for, so that a slow callback does not lose packets.
    static constexpr unsigned long DVR_BUFFER_BYTES = TS_PACKET_SIZE * 20 * 1024;

    /// The card of adapter `adapter`; nullptr when it is missing, busy, or cannot receive DVB-S. `error` is the
    /// errno of the device that failed (ENODEV: not a satellite card).
    static std::unique_ptr<TCardSource> Open(IDeviceCalls& calls, int adapter, int& error);

    /// The parts of an opened card; Open() is the way to get them.
    TCardSource(TFrontendDevice frontend, TDeviceFd dvr, TDemuxFilters demux);

    TFrontendDevice& Frontend() { return m_frontend; }
    /// Makes the demux pass exactly `pids` (sorted, distinct).
    void SetPids(const std::vector<std::uint16_t>& pids) { m_demux.Set(pids); }
    std::vector<std::uint16_t> Pids() const { return m_demux.Pids(); }
    /// Removes every PID, then empties the DVR device, so that nothing of the last tuning comes after it.
    void StopStream();
    /// Waits up to `timeout` for packets and reads what there is.
    TDvrRead Read(std::chrono::milliseconds timeout);

private:
    TFrontendDevice m_frontend;
    TDeviceFd m_dvr;
    TDemuxFilters m_demux;
    std::vector<std::uint8_t> m_buffer;
};
