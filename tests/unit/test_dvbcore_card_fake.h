// Stand-in devices for the card source: a satellite card at /dev/dvb/adapterN whose frontend writes down every
// command it gets, whose demux keeps the PIDs it passes, and whose DVR device is a pipe the test writes the
// stream into. Faults are switched on by the test: busy or missing devices, no lock, read errors, a card pulled.
#pragma once

#include "UDeviceCalls.h"

#include <linux/dvb/dmx.h>
#include <linux/dvb/frontend.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// Answers the device calls of a satellite card from memory, so that a test can steer the card and
// look at what it was asked to do. Open hands out handles, the two ioctl calls take requests on
// them and keep the commands and PIDs, and Close gives the handles back. The stream is the real
// part: bytes written by Stream pass through a non-blocking pipe to Poll and Read, unchanged by
// the PIDs set on the demux, so the test decides what arrives. One mutex guards the state that the
// test and the code under test share, and it is released before Poll waits or Read goes to the
// pipe.
struct TFakeCardConfig
{
    int Adapter = 3;
    bool Present = true;
    bool FrontendBusy = false;
    bool DvrBusy = false;
    /// The delivery-system list; empty: a driver from before that list (answers FE_GET_INFO only).
    std::vector<std::uint8_t> DeliverySystems = {SYS_DVBS, SYS_DVBS2, SYS_DSS};
    fe_type InfoType = FE_QPSK;
    bool InfoCan2G = false;
    // Compared with the delivery system of the latest tuning. With this default a DVB-S tuning
    // locks and a DVB-S2 one does not.
    std::set<std::uint32_t> LocksOn = {SYS_DVBS};
    std::optional<std::uint16_t> Strength = 0xFFFF;        ///< FE_READ_SIGNAL_STRENGTH; nothing: not supported
    fecap_scale_params StatScale = FE_SCALE_NOT_AVAILABLE; ///< DTV_STAT_SIGNAL_STRENGTH
    // Handed out as signed for FE_SCALE_DECIBEL and as unsigned for every other scale.
    std::int64_t StatValue = 0;
    std::set<std::uint16_t> RefusedPids{}; ///< the demux has no filter left for these
};

class TFakeCard final : public IDeviceCalls
{
public:
    using TConfig = TFakeCardConfig;

    explicit TFakeCard(TConfig config = {}) : m_config(std::move(config))
    {
        int ends[2];
        // Both ends are non-blocking: reading an empty pipe gives -EAGAIN, and writing to a full
        // one returns to Stream, which keeps its own time limit.
        if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        m_pipeRead = ends[0];
        m_pipeWrite = ends[1];
    }
    ~TFakeCard() override
    {
        ::close(m_pipeRead);
        // EndStream may have closed this end already and left -1 behind.
        if (m_pipeWrite >= 0) ::close(m_pipeWrite);
    }
    // A copy would close the same two pipe ends a second time.
    TFakeCard(const TFakeCard&) = delete;
    TFakeCard& operator=(const TFakeCard&) = delete;

    std::string Path(const char* device) const
    {
        // Takes no lock, because Open calls it while holding m_mutex, which a thread cannot lock
        // twice. With adapter 3, "frontend0" becomes "/dev/dvb/adapter3/frontend0".
        return "/dev/dvb/adapter" + std::to_string(m_config.Adapter) + "/" + device;
    }

    // ---- what the test switches on
    void Configure(const std::function<void(TConfig&)>& change)
    {
        const std::lock_guard lock(m_mutex);
        // Runs under the lock, so a device call sees the whole change or nothing of it. `change`
        // must not call a method of this class that locks, or it would deadlock.
        change(m_config);
    }
    /// Every later read fails with `error` (-errno); 0 lets reads through again.
    void FailReads(int error)
    {
        const std::lock_guard lock(m_mutex);
        // Bytes already in the pipe stay there and can be read once the error is set back to 0.
        m_readError = error;
    }
    /// The next read only reports an overflow of the DVR buffer.
    void OverflowOnce()
    {
        const std::lock_guard lock(m_mutex);
        // Read clears this when it reports the overflow. It takes nothing out of the pipe: a test
        // that wants bytes lost leaves them out of what it streams.
        m_overflowOnce = true;
    }
    /// The card is gone: reads and requests fail with ENODEV, opening with ENOENT.
    void Unplug()
    {
        const std::lock_guard lock(m_mutex);
        m_config.Present = false;
        // Both settings are needed: Open and the ioctl calls look at Present, while Read and Poll
        // look at the read error. Handles already open stay counted until Close is called for
        // them.
        m_readError = -ENODEV;
    }
    /// The writing end of the DVR stream is closed: the reader sees the stream end.
    void EndStream()
    {
        const std::lock_guard lock(m_mutex);
        if (m_pipeWrite >= 0) ::close(m_pipeWrite);
        // Marks the end as closed, so that Stream returns false and the destructor does not close
        // it again. The reader still gets the bytes left in the pipe before it reads 0.
        m_pipeWrite = -1;
    }
    /// Writes the whole of `bytes` into the DVR stream; false when it could not within a second.
    bool Stream(const std::string& bytes)
    {
        if (m_pipeWrite < 0) return false;
        std::size_t done = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (done < bytes.size() && std::chrono::steady_clock::now() < deadline) {
            // The pipe may take just a part, so `done` moves on by what was accepted and the next
            // round sends the rest.
            const ssize_t written = ::write(m_pipeWrite, bytes.data() + done, bytes.size() - done);
            if (written > 0) {
                done += static_cast<std::size_t>(written);
            } else {
                // Usually the pipe is full here. Waiting at most 10 ms for room lets the loop look
                // at its deadline again even if nobody reads.
                pollfd entry{m_pipeWrite, POLLOUT, 0};
                ::poll(&entry, 1, 10);
            }
        }
        return done == bytes.size();
    }
    /// Adds a line to the log, for a test's own pauses.
    void Note(const std::string& line)
    {
        const std::lock_guard lock(m_mutex);
        m_log.push_back(line);
    }

    // ---- what the test looks at
    std::vector<std::string> Log() const
    {
        const std::lock_guard lock(m_mutex);
        return m_log;
    }
    void ClearLog()
    {
        const std::lock_guard lock(m_mutex);
        m_log.clear();
    }
    /// The PIDs the demux passes now, sorted.
    std::vector<std::uint16_t> DemuxPids() const
    {
        const std::lock_guard lock(m_mutex);
        std::vector<std::uint16_t> pids;
        // A handle that is open but has no filter yet passes nothing and is left out. Two handles
        // set to the same PID would list it twice.
        for (const auto& [fd, pid] : m_demux)
            if (pid) pids.push_back(*pid);
        // The map is ordered by handle, not by PID: 211 on the first handle and 210 on the second
        // come out as 210, 211.
        std::sort(pids.begin(), pids.end());
        return pids;
    }
    int DemuxOpens() const
    {
        const std::lock_guard lock(m_mutex);
        // Counts openings since construction; Close does not lower it.
        return m_demuxOpens;
    }
    /// Devices open now (frontend, DVR, demux handles).
    int OpenDevices() const
    {
        const std::lock_guard lock(m_mutex);
        // An opened card without filters counts 2, and each demux handle adds 1, whether its
        // filter is set or not.
        return (m_frontendOpen ? 1 : 0) + (m_dvrOpen ? 1 : 0) + static_cast<int>(m_demux.size());
    }
    unsigned long DvrBufferSize() const
    {
        const std::lock_guard lock(m_mutex);
        return m_dvrBuffer;
    }
    /// Reads of the DVR that returned bytes.
    int DataReads() const
    {
        const std::lock_guard lock(m_mutex);
        return m_dataReads;
    }

    // ---- the device calls
    int Open(const std::string& path, int flags) override
    {
        const std::lock_guard lock(m_mutex);
        if (!m_config.Present) return -ENOENT;
        if (path == Path("frontend0")) {
            // A second opening without a Close in between is refused, which shows a handle that
            // was left open.
            if (m_config.FrontendBusy || m_frontendOpen) return -EBUSY;
            m_frontendOpen = true;
            return FRONTEND_FD;
        }
        if (path == Path("dvr0")) {
            if (m_config.DvrBusy || m_dvrOpen) return -EBUSY;
            if ((flags & O_ACCMODE) != O_RDONLY) return -EINVAL;
            m_dvrOpen = true;
            // The pipe's real descriptor serves as the DVR handle, so Read and Poll can pass it on
            // to the system.
            return m_pipeRead;
        }
        if (path == Path("demux0")) {
            // Numbers are not reused, so a handle that was closed cannot be mistaken for a later
            // one.
            const int fd = m_nextDemuxFd++;
            m_demux[fd] = std::nullopt;
            ++m_demuxOpens;
            return fd;
        }
        return -ENOENT;
    }

    int Ioctl(int fd, unsigned long request, void* argument) override
    {
        const std::lock_guard lock(m_mutex);
        // Comes before the handle check: once the card is gone, even an unknown handle gets
        // -ENODEV.
        if (!m_config.Present) return -ENODEV;
        if (fd == FRONTEND_FD && m_frontendOpen) return FrontendIoctl(request, argument);
        if (m_demux.contains(fd)) return DemuxIoctl(fd, request, argument);
        return -EBADF;
    }

    int IoctlValue(int fd, unsigned long request, unsigned long value) override
    {
        const std::lock_guard lock(m_mutex);
        if (!m_config.Present) return -ENODEV;
        // The one request the DVR handle takes; the size is just kept for DvrBufferSize, and the
        // pipe stays as it is.
        if (fd == m_pipeRead && m_dvrOpen && request == DMX_SET_BUFFER_SIZE) {
            m_dvrBuffer = value;
            return 0;
        }
        if (fd != FRONTEND_FD || !m_frontendOpen) return -EBADF;
        switch (request) {
        case FE_SET_TONE:
            m_log.push_back(value == SEC_TONE_ON ? "tone on" : "tone off");
            return 0;
        case FE_SET_VOLTAGE:
            // Any value other than 18 V or 13 V, such as switching the voltage off, is logged as
            // "voltage ?".
            m_log.push_back(value == SEC_VOLTAGE_18 ? "18 V" : value == SEC_VOLTAGE_13 ? "13 V" : "voltage ?");
            return 0;
        case FE_DISEQC_SEND_BURST:
            m_log.push_back(value == SEC_MINI_B ? "burst B" : "burst A");
            return 0;
        default:
            return -ENOTTY;
        }
    }

    std::ptrdiff_t Read(int fd, std::span<std::uint8_t> buffer) override
    {
        {
            const std::lock_guard lock(m_mutex);
            if (fd != m_pipeRead || !m_dvrOpen) return -EBADF;
            // A lasting error goes first, so a pending overflow waits until reads are let through
            // again.
            if (m_readError != 0) return m_readError;
            if (m_overflowOnce) {
                m_overflowOnce = false;
                return -EOVERFLOW;
            }
        }
        // A result of 0 means that the stream has ended; it is passed on but not counted as a data
        // read.
        const ssize_t result = ::read(fd, buffer.data(), buffer.size());
        if (result < 0) return -errno;
        if (result > 0) {
            const std::lock_guard lock(m_mutex);
            // Raised after the bytes have left the pipe, so a test that sees the count grow knows
            // that they were taken.
            ++m_dataReads;
        }
        return result;
    }

    int Poll(int fd, short events, int timeoutMs) override
    {
        {
            // The lock covers just this check. Held during the wait, it would block the test's
            // calls for up to `timeoutMs`.
            const std::lock_guard lock(m_mutex);
            if (fd != m_pipeRead || !m_dvrOpen) return POLLNVAL;
            // As the kernel's DVR does: an error waiting to be read makes the device readable at once.
            if (m_readError != 0 || m_overflowOnce) return POLLIN | POLLERR;
        }
        pollfd entry{fd, events, 0};
        const int result = ::poll(&entry, 1, timeoutMs);
        // Negative for a failure, 0 for a timeout, otherwise the event bits.
        return result < 0 ? -errno : result == 0 ? 0 : entry.revents;
    }

    void Close(int fd) override
    {
        const std::lock_guard lock(m_mutex);
        if (fd == FRONTEND_FD) m_frontendOpen = false;
        // The pipe itself stays open, so the DVR can be opened again; the destructor closes this
        // end.
        if (fd == m_pipeRead) m_dvrOpen = false;
        m_demux.erase(fd);
    }

private:
    // A made-up number that is not passed to the system, as are the demux handles counting up from
    // 200000.
    static constexpr int FRONTEND_FD = 100000;

    static const char* SystemName(std::uint32_t system)
    {
        return system == SYS_DVBS ? "DVB-S" : system == SYS_DVBS2 ? "DVB-S2" : "other";
    }

    int FrontendIoctl(unsigned long request, void* argument)
    {
        // The caller holds m_mutex, here and in DemuxIoctl; locking it again would deadlock.
        switch (request) {
        case FE_GET_PROPERTY: {
            auto& properties = *static_cast<dtv_properties*>(argument);
            for (std::uint32_t i = 0; i < properties.num; ++i) {
                dtv_property& property = properties.props[i];
                if (property.cmd == DTV_ENUM_DELSYS) {
                    // Fails the whole request, which tells the caller to fall back on FE_GET_INFO.
                    if (m_config.DeliverySystems.empty()) return -EINVAL;
                    // One byte for each system: the three default systems give a length of 3.
                    property.u.buffer.len = static_cast<std::uint32_t>(m_config.DeliverySystems.size());
                    std::copy(m_config.DeliverySystems.begin(), m_config.DeliverySystems.end(), property.u.buffer.data);
                } else if (property.cmd == DTV_STAT_SIGNAL_STRENGTH) {
                    property.u.st.len = 1;
                    property.u.st.stat[0].scale = m_config.StatScale;
                    if (m_config.StatScale == FE_SCALE_DECIBEL) {
                        property.u.st.stat[0].svalue = m_config.StatValue;
                    } else {
                        property.u.st.stat[0].uvalue = static_cast<std::uint64_t>(m_config.StatValue);
                    }
                } else {
                    return -EINVAL;
                }
            }
            return 0;
        }
        case FE_GET_INFO: {
            auto& info = *static_cast<dvb_frontend_info*>(argument);
            info = {};
            info.type = m_config.InfoType;
            info.caps =
                static_cast<fe_caps>(FE_CAN_QPSK | (m_config.InfoCan2G ? static_cast<int>(FE_CAN_2G_MODULATION) : 0));
            return 0;
        }
        case FE_SET_PROPERTY: {
            const auto& properties = *static_cast<const dtv_properties*>(argument);
            // Looked up by command: a repeated command keeps its last value, and a missing one
            // reads as 0.
            std::map<std::uint32_t, std::uint32_t> values;
            for (std::uint32_t i = 0; i < properties.num; ++i)
                values[properties.props[i].cmd] = properties.props[i].u.data;
            // A tuning counts as framed when it starts with DTV_CLEAR and ends with DTV_TUNE.
            // Checking for two properties first keeps `num - 1` from wrapping round on an empty
            // list.
            const bool framed = properties.num >= 2 && properties.props[0].cmd == DTV_CLEAR &&
                                properties.props[properties.num - 1].cmd == DTV_TUNE;
            // Kept for FE_READ_STATUS, which decides by it whether there is a lock.
            m_system = values[DTV_DELIVERY_SYSTEM];
            // Tests compare whole lines, for example "tune DVB-S 1412000 kHz 27500000", so a
            // change of wording here breaks them.
            m_log.push_back(std::string(framed ? "" : "unframed ") + "tune " + SystemName(m_system) + " " +
                            std::to_string(values[DTV_FREQUENCY]) + " kHz " + std::to_string(values[DTV_SYMBOL_RATE]));
            return 0;
        }
        case FE_DISEQC_SEND_MASTER_CMD: {
            const auto& command = *static_cast<const dvb_diseqc_master_cmd*>(argument);
            std::string line = "command";
            for (std::size_t i = 0; i < command.msg_len && i < sizeof command.msg; ++i) {
                // Holds a space, two hex digits and the terminating zero. The bytes e0 10 38 f7
                // become "command e0 10 38 f7".
                char hex[4];
                std::snprintf(hex, sizeof hex, " %02x", command.msg[i]);
                line += hex;
            }
            m_log.push_back(line);
            return 0;
        }
        // Before the first tuning the system is SYS_UNDEFINED, which the default LocksOn does not
        // contain, so there is no lock.
        case FE_READ_STATUS:
            *static_cast<fe_status*>(argument) =
                m_config.LocksOn.contains(m_system) ? static_cast<fe_status>(FE_HAS_SIGNAL | FE_HAS_LOCK) : FE_NONE;
            return 0;
        case FE_READ_SIGNAL_STRENGTH:
            if (!m_config.Strength) return -ENOTTY;
            *static_cast<std::uint16_t*>(argument) = *m_config.Strength;
            return 0;
        default:
            return -ENOTTY;
        }
    }

    int DemuxIoctl(int fd, unsigned long request, void* argument)
    {
        if (request != DMX_SET_PES_FILTER) return -ENOTTY;
        const auto& filter = *static_cast<const dmx_pes_filter_params*>(argument);
        // Accepts just a filter that sends the frontend's packets to the DVR and starts at once.
        // PIDs have 13 bits, so 8191 passes and 8192, which Linux takes as the whole stream, is
        // refused.
        if (filter.input != DMX_IN_FRONTEND || filter.output != DMX_OUT_TS_TAP || filter.pes_type != DMX_PES_OTHER ||
            (filter.flags & DMX_IMMEDIATE_START) == 0 || filter.pid >= 8192) {
            return -EINVAL;
        }
        // A refused handle stays open and keeps the PID it had, if any.
        if (m_config.RefusedPids.contains(filter.pid)) return -EMFILE;
        // Setting a filter again on the same handle replaces its PID.
        m_demux[fd] = filter.pid;
        return 0;
    }

    // Mutable so that the const getters can lock it too.
    mutable std::mutex m_mutex;
    TConfig m_config;
    int m_pipeRead = -1;
    int m_pipeWrite = -1;
    bool m_frontendOpen = false;
    bool m_dvrOpen = false;
    std::map<int, std::optional<std::uint16_t>> m_demux; // demux handle → PID it passes
    int m_nextDemuxFd = 200000;
    int m_demuxOpens = 0;
    unsigned long m_dvrBuffer = 0;
    std::uint32_t m_system = SYS_UNDEFINED;
    int m_readError = 0;
    bool m_overflowOnce = false;
    int m_dataReads = 0;
    std::vector<std::string> m_log;
};
